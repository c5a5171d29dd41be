// Decodes every stream of the reference corpus and compares it with the reference PCM after
// alignment, against the full-accuracy limits of ISO/IEC 11172-4: RMS difference at most
// 2^-15/sqrt(12) of full scale (1/sqrt(12) LSB at 16 bits) and no sample off by more than 2 LSB.
#include "Mp3TestData.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>

namespace {

using mp3test::CorpusPath;
using mp3test::DecodeAll;
using mp3test::ReadFileBytes;

enum class TExpect {
  FullAccuracy,  // reference is a plain decode: must reach full accuracy at the given lag
  FrameLayout,   // as FullAccuracy, reference stores each frame in its own channel count
  Empty,         // no audio at all
  ReportOnly,    // reference is another decoder's error handling or disputed: figures only
  NoCrash,       // no reference: must decode without fault
};

struct TCorpusCase {
  const char* name;
  TExpect expect;
  int lag;  // samples per channel that the reference starts after our output
};

constexpr TCorpusCase kCases[] = {
    {"l3-compl", TExpect::FullAccuracy, 0},
    {"l3-he_44khz", TExpect::FullAccuracy, 0},
    {"l3-he_48khz", TExpect::FullAccuracy, 0},
    {"l3-he_free", TExpect::FullAccuracy, 0},
    {"l3-he_mode", TExpect::FrameLayout, 0},
    {"l3-si", TExpect::FullAccuracy, 0},
    {"l3-si_block", TExpect::FullAccuracy, 0},
    {"l3-sin1k0db", TExpect::FullAccuracy, 0},
    {"l3-test45", TExpect::FullAccuracy, 0},
    {"l3-test46", TExpect::FullAccuracy, 0},
    {"l3-nonstandard-apetag", TExpect::FullAccuracy, 0},
    {"l3-nonstandard-big-iscf", TExpect::NoCrash, 0},
    {"l3-nonstandard-compl-sideinfo-bigvalues", TExpect::ReportOnly, 0},
    {"l3-nonstandard-compl-sideinfo-blocktype", TExpect::ReportOnly, 0},
    {"l3-nonstandard-compl-sideinfo-size", TExpect::ReportOnly, 0},
    {"l3-nonstandard-he_44_48khz", TExpect::FullAccuracy, 0},
    {"l3-nonstandard-id3v1-apetag", TExpect::FullAccuracy, 0},
    {"l3-nonstandard-id3v1", TExpect::FullAccuracy, 0},
    {"l3-nonstandard-id3v2-only", TExpect::Empty, 0},
    {"l3-nonstandard-sideinfo-size", TExpect::Empty, 0},
    {"l3-nonstandard-sin1k0db_lame_vbrtag", TExpect::FullAccuracy, 0},
    {"l3-nonstandard-small", TExpect::Empty, 0},
    {"l3-nonstandard-vbrtag-corrupted", TExpect::Empty, 0},
    {"l3-nonstandard-vbrtag-empty", TExpect::Empty, 0},
    {"l3-nonstandard-vbrtag-noframes", TExpect::Empty, 0},
    {"l3-nonstandard-vbrtag-only", TExpect::Empty, 0},
    {"l3-nonstandard-vbrtag-oob-read", TExpect::FullAccuracy, 0},
    {"M2L3_bitrate_16_all", TExpect::FullAccuracy, 0},
    {"M2L3_bitrate_22_all", TExpect::FullAccuracy, 0},
    {"M2L3_compl24", TExpect::FullAccuracy, 0},
    {"M2L3_noise", TExpect::FullAccuracy, 0},
    {"ILL2_layer3", TExpect::FullAccuracy, 0},
};

struct TComparison {
  int lag = 0;
  size_t overlap = 0;  // samples per channel compared
  double rmsLsb = 0;
  int maxDiff = 0;
};

std::vector<int16_t> ReadReference(const std::string& name) {
  std::vector<uint8_t> bytes = ReadFileBytes(CorpusPath(name + ".pcm"));
  std::vector<int16_t> pcm(bytes.size() / 2);
  for (size_t i = 0; i < pcm.size(); ++i) pcm[i] = int16_t(bytes[2 * i] | bytes[2 * i + 1] << 8);
  return pcm;
}

// Finds the lag (ours[i + lag] matches reference[i]) with the least squared error over a probe
// window that starts where the reference first gets loud, then compares the whole overlap.
TComparison Compare(const std::vector<int16_t>& ours, const std::vector<int16_t>& reference, int channels,
                    bool searchLag) {
  const long n = long(ours.size() / channels), m = long(reference.size() / channels);
  long probe = 0;
  while (probe < m && std::abs(reference[probe * channels]) < 1000) ++probe;
  if (probe == m) probe = 0;
  const long probeLength = std::min<long>(4096, m - probe);
  TComparison best;
  double bestError = std::numeric_limits<double>::infinity();
  const int maxLag = searchLag ? 4 * 1152 : 0;
  for (int lag = -maxLag; lag <= maxLag; ++lag) {
    if (probe + lag < 0 || probe + lag + probeLength > n) continue;
    double error = 0;
    for (long i = probe; i < probe + probeLength && error < bestError; ++i)
      for (int c = 0; c < channels; ++c) {
        double d = double(ours[(i + lag) * channels + c]) - reference[i * channels + c];
        error += d * d;
      }
    if (error < bestError || (error == bestError && std::abs(lag) < std::abs(best.lag))) {
      bestError = error;
      best.lag = lag;
    }
  }
  double sum = 0;
  long first = std::max<long>(0, -best.lag), last = std::min<long>(m, n - best.lag);
  for (long i = first; i < last; ++i)
    for (int c = 0; c < channels; ++c) {
      int d = ours[(i + best.lag) * channels + c] - reference[i * channels + c];
      sum += double(d) * d;
      best.maxDiff = std::max(best.maxDiff, std::abs(d));
    }
  best.overlap = size_t(std::max<long>(0, last - first));
  best.rmsLsb = best.overlap ? std::sqrt(sum / double(best.overlap * channels)) : 0;
  return best;
}

const char* ExpectText(TExpect expect) {
  switch (expect) {
    case TExpect::FullAccuracy: return "full accuracy";
    case TExpect::FrameLayout: return "full accuracy (per-frame channels)";
    case TExpect::Empty: return "no audio";
    case TExpect::ReportOnly: return "figures only";
    case TExpect::NoCrash: return "robustness";
  }
  return "";
}

TEST(Mp3Corpus, EveryStreamAgainstItsReference) {
  const double kRmsLimitLsb = 1 / std::sqrt(12.0);
  std::printf("%-42s %9s %9s %6s %9s %8s %4s  %s\n", "stream", "ours", "reference", "lag", "rms LSB", "dBFS", "max",
              "expectation");
  for (const TCorpusCase& c : kCases) {
    SCOPED_TRACE(c.name);
    std::vector<uint8_t> bytes = ReadFileBytes(CorpusPath(std::string(c.name) + ".bit"));
    ASSERT_FALSE(bytes.empty()) << "corpus file missing: " << CorpusPath(std::string(c.name) + ".bit");
    mp3test::TDecoded decoded = DecodeAll(bytes);
    if (c.expect == TExpect::NoCrash || c.expect == TExpect::Empty) {
      std::printf("%-42s %9zu %9s %6s %9s %8s %4s  %s\n", c.name, decoded.SamplesPerChannel(), "-", "-", "-", "-", "-",
                  ExpectText(c.expect));
      if (c.expect == TExpect::Empty) {
        EXPECT_EQ(decoded.samples.size(), 0u);
      }
      continue;
    }
    std::vector<int16_t> reference = ReadReference(c.name);
    bool frameLayout = c.expect == TExpect::FrameLayout;
    int channels = frameLayout ? 1 : std::max(decoded.channels, 1);
    TComparison r = Compare(decoded.samples, reference, channels, !frameLayout);
    double dbfs = r.rmsLsb > 0 ? 20 * std::log10(r.rmsLsb / 32768) : -std::numeric_limits<double>::infinity();
    bool full = r.rmsLsb <= kRmsLimitLsb && r.maxDiff <= 2 && r.overlap == reference.size() / channels;
    std::printf("%-42s %9zu %9zu %6d %9.4f %8.1f %4d  %s: %s\n", c.name, decoded.samples.size() / channels,
                reference.size() / channels, r.lag, r.rmsLsb, dbfs, r.maxDiff, ExpectText(c.expect),
                full ? "full accuracy" : "NOT full accuracy");
    if (c.expect == TExpect::ReportOnly) continue;
    EXPECT_EQ(r.lag, c.lag);
    EXPECT_EQ(r.overlap, reference.size() / channels) << "reference not covered";
    EXPECT_LE(r.rmsLsb, kRmsLimitLsb);
    EXPECT_LE(r.maxDiff, 2);
  }
}

}  // namespace
