#pragma once
#include "Mp3BitReader.h"

namespace mp3 {

// Decodes one big-value pair with table 1..31 (linbits and sign bits included). False for the
// tables the standard leaves unused.
bool DecodePair(TBitReader& reader, int table, int& x, int& y);
// Decodes one count1 quadruple with table A (0) or B (1), sign bits included.
void DecodeQuad(TBitReader& reader, int table, int values[4]);

}  // namespace mp3
