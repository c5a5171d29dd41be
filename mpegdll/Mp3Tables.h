#pragma once
#include <cstdint>

namespace mp3 {

// One Huffman code table as the standard prints it: for pair tables the entry of (x, y) is at
// x * size + y; for the two quadruple tables the entry of v w x y is at v*8 + w*4 + x*2 + y.
struct THuffmanSource {
  const uint16_t* codes;
  const uint8_t* lengths;
  int size;
  int linbits;
};

extern const THuffmanSource kPairTables[32];
extern const THuffmanSource kQuadTables[2];

// Scale factor band boundaries of one sample rate: long bands (22, ends in 576) and short bands
// (13, per window, ends in 192).
struct TBandTable {
  int16_t longBands[23];
  int16_t shortBands[14];
};
// Indexed by version row (0 MPEG-1, 1 MPEG-2, 2 MPEG-2.5) * 3 + sample-rate index.
extern const TBandTable kBandTables[9];

// Synthesis window D[i] of the polyphase filter bank, as a multiple of 2^-16.
int32_t SynthesisWindow(int i);

}  // namespace mp3
