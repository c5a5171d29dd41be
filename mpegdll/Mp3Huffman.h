#pragma once
#include "Mp3BitReader.h"

namespace mp3 {

// Decodes count / 2 big-value pairs with table 1..31 into values (linbits and sign bits
// included). False for the tables the standard leaves unused.
bool DecodePairs(TBitReader& reader, int table, int* values, int count);
// Decodes count1 quadruples with table A (0) or B (1), sign bits included, while lines remain
// below maxLines and bits before endBit. Returns the lines written (a multiple of 4).
int DecodeQuads(TBitReader& reader, int table, int* values, int maxLines, size_t endBit);

}  // namespace mp3
