/*
 * Checks that a zlib stream inflates to the same bytes however it is cut into pieces, and that a
 * cut, damaged or limited stream still yields the right start of the data. The tests pack
 * generated bytes with zlib itself and compare the result with the original.
 */
#include "Inflater.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <algorithm>
#include <vector>

namespace {

std::vector<uint8_t> Compressed(const std::vector<uint8_t>& data) {
  // compressBound gives the worst case; compress2 then sets size to the bytes written, and the
  // resize drops the unused tail.
  uLongf size = compressBound(uLong(data.size()));
  std::vector<uint8_t> out(size);
  EXPECT_EQ(compress2(out.data(), &size, data.data(), uLong(data.size()), 9), Z_OK);
  out.resize(size);
  return out;
}

// Long runs and noise, so output comes in bursts larger than the input that makes it.
std::vector<uint8_t> Sample(size_t size) {
  std::vector<uint8_t> data(size);
  uint32_t seed = 7;
  for (size_t i = 0; i < size; ++i) {
    seed = seed * 1103515245 + 12345;
    // Bytes 0 to 3999 are 0, the next 4000 are noise, the next 4000 are 2, and so on; the fixed
    // seed makes each run alike.
    data[i] = (i / 4000) % 2 ? uint8_t(seed >> 24) : uint8_t(i / 4000);
  }
  return data;
}

}  // namespace

TEST(Inflater, PiecesOfAnySizeGiveTheWholeStream) {
  std::vector<uint8_t> data = Sample(300000), packed = Compressed(data);
  for (size_t piece : {size_t(1), size_t(7), size_t(4096), size_t(65536), packed.size()}) {
    TInflater inflater(data.size());
    for (size_t at = 0; at < packed.size(); at += piece)
      if (!inflater.Feed({packed.data() + at, std::min(piece, packed.size() - at)})) break;
    EXPECT_EQ(inflater.output, data) << "pieces of " << piece;
  }
}

TEST(Inflater, KeepsWhatCameBeforeDamageAndStopsAtTheLimit) {
  std::vector<uint8_t> data = Sample(200000), packed = Compressed(data);
  std::vector<uint8_t> cut(packed.begin(), packed.begin() + packed.size() / 2);
  std::vector<uint8_t> kept = Inflate(cut, data.size());
  ASSERT_GT(kept.size(), 0u);
  EXPECT_LT(kept.size(), data.size());
  EXPECT_TRUE(std::equal(kept.begin(), kept.end(), data.begin())) << "a cut-short stream keeps its start";

  std::vector<uint8_t> broken = packed;
  // The first half stays equal to the cut stream, so at least the same output must come back.
  for (size_t i = cut.size(); i < packed.size(); ++i) broken[i] ^= 0x5A;
  std::vector<uint8_t> damaged = Inflate(broken, data.size());
  ASSERT_GE(damaged.size(), kept.size());
  EXPECT_TRUE(std::equal(kept.begin(), kept.end(), damaged.begin())) << "damage keeps what came before it";

  EXPECT_EQ(Inflate(packed, 1000), std::vector<uint8_t>(data.begin(), data.begin() + 1000));
  EXPECT_TRUE(Inflate(std::vector<uint8_t>{1, 2, 3}, 100).empty()) << "no zlib stream";
}
