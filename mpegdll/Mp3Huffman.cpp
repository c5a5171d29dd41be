#include "Mp3Huffman.h"

#include "Mp3Tables.h"

#include <algorithm>
#include <deque>
#include <vector>

namespace mp3 {
namespace {

// A decoding table is a tree of lookup levels of at most kLevelBits bits each. An entry is either
// a leaf (value << 8 | bits used at this level) or, with kSubtable set, a link
// (offset << 8 | bits of the next level). A pair's value is x << 4 | y; a quadruple's is vwxy.
constexpr int kLevelBits = 8;
constexpr uint32_t kSubtable = 0x80000000u;

struct TCode {
  uint32_t code;
  int length;
  int value;
};

class TDecodeTable {
public:
  TDecodeTable(const THuffmanSource& source, bool pairs) {
    std::vector<TCode> codes;
    for (int i = 0; i < source.size * source.size; ++i)
      codes.push_back({source.codes[i], source.lengths[i], pairs ? i / source.size << 4 | i % source.size : i});
    rootBits = BuildLevel(codes, 0);
  }

  // Returns the value and leaves the reader after the code.
  int Decode(TBitReader& reader) const {
    uint32_t bits = reader.Peek32();
    int used = 0;
    uint32_t offset = 0;
    int levelBits = rootBits;
    for (;;) {
      uint32_t entry = entries[offset + ((bits << used) >> (32 - levelBits))];
      if (!(entry & kSubtable)) {
        used += entry & 0x1F;
        reader.Skip(used);
        return int(entry >> 8);
      }
      used += levelBits;
      offset = (entry & ~kSubtable) >> 8;
      levelBits = int(entry & 0x1F);
    }
  }

private:
  // Fills one level for the codes that share the first prefixLength bits; returns its width.
  int BuildLevel(const std::vector<TCode>& codes, int prefixLength, size_t* offsetOut = nullptr) {
    int longest = 0;
    for (const TCode& c : codes) longest = std::max(longest, c.length - prefixLength);
    int width = std::min(longest, kLevelBits);
    size_t base = entries.size();
    entries.resize(base + (size_t(1) << width), uint32_t(width));  // unreachable for complete codes
    std::vector<std::vector<TCode>> deeper(size_t(1) << width);
    for (const TCode& c : codes) {
      int rest = c.length - prefixLength;
      uint32_t restBits = c.code & ((1u << rest) - 1);
      if (rest <= width) {
        uint32_t first = restBits << (width - rest);
        for (uint32_t i = 0; i < (1u << (width - rest)); ++i) entries[base + first + i] = uint32_t(c.value) << 8 | uint32_t(rest);
      } else {
        deeper[restBits >> (rest - width)].push_back(c);
      }
    }
    for (size_t i = 0; i < deeper.size(); ++i) {
      if (deeper[i].empty()) continue;
      size_t subOffset = 0;
      int subWidth = BuildLevel(deeper[i], prefixLength + width, &subOffset);
      entries[base + i] = kSubtable | uint32_t(subOffset) << 8 | uint32_t(subWidth);
    }
    if (offsetOut) *offsetOut = base;
    return width;
  }

  std::vector<uint32_t> entries;
  int rootBits = 0;
};

// One decoding table per distinct code table; tables 16..23 and 24..31 share theirs.
struct TTables {
  TTables() {
    for (int t = 0; t < 32; ++t) {
      if (!kPairTables[t].codes) continue;
      int owner = t;
      for (int u = 1; u < t; ++u)
        if (kPairTables[u].codes == kPairTables[t].codes) {
          owner = u;
          break;
        }
      if (owner == t) {
        own.emplace_back(kPairTables[t], true);
        pairs[t] = &own.back();
      } else {
        pairs[t] = pairs[owner];
      }
    }
    own.emplace_back(kQuadTables[0], false);
    quads[0] = &own.back();
    own.emplace_back(kQuadTables[1], false);
    quads[1] = &own.back();
  }
  std::deque<TDecodeTable> own;  // stable addresses
  const TDecodeTable* pairs[32] = {};
  const TDecodeTable* quads[2] = {};
};

const TTables& Tables() {
  static const TTables tables;
  return tables;
}

// Reads count bits MSB first from a 32-bit window that starts used bits in.
uint32_t Take(uint32_t window, int& used, int count) {
  uint32_t value = (window << used) >> (32 - count);
  used += count;
  return value;
}

}  // namespace

bool DecodePairs(TBitReader& reader, int table, int* values, int count) {
  const TDecodeTable* decoder = Tables().pairs[table];
  if (!decoder) return false;
  const int linbits = kPairTables[table].linbits;
  for (int i = 0; i < count; i += 2) {
    int value = decoder->Decode(reader);
    int x = value >> 4, y = value & 15;
    // Linbits and signs of both take at most 2 * (13 + 1) bits: one window holds them.
    uint32_t window = reader.Peek32();
    int used = 0;
    if (linbits && x == 15) x += int(Take(window, used, linbits));
    if (x && Take(window, used, 1)) x = -x;
    if (linbits && y == 15) y += int(Take(window, used, linbits));
    if (y && Take(window, used, 1)) y = -y;
    reader.Skip(size_t(used));
    values[i] = x;
    values[i + 1] = y;
  }
  return true;
}

int DecodeQuads(TBitReader& reader, int table, int* values, int maxLines, size_t endBit) {
  const TDecodeTable& decoder = *Tables().quads[table];
  int i = 0;
  for (; i + 4 <= maxLines && reader.Position() < endBit; i += 4) {
    int value = decoder.Decode(reader);
    uint32_t window = reader.Peek32();
    int used = 0;
    for (int k = 0; k < 4; ++k) {
      int magnitude = (value >> (3 - k)) & 1;
      values[i + k] = magnitude && Take(window, used, 1) ? -1 : magnitude;
    }
    reader.Skip(size_t(used));
  }
  return i;
}

}  // namespace mp3
