/*
 * Turns the side information and main data of a Layer III frame into 16-bit PCM. ParseSideInfo
 * fills a TSideInfo; DecodeFrame then takes each granule through scale factors, Huffman values,
 * requantizing, joint stereo, the hybrid filter bank and polyphase synthesis. Both channels are
 * requantized before the stereo step, and short blocks stay in window-by-window order until Hybrid
 * reorders them, so these steps cannot be swapped. Overlap and synthesis history carry over in the
 * decoder, so frames must come in stream order, with Reset at a break. The computed tables are
 * shared by the decoders and read-only once built.
 */
#include "Mp3Layer3.h"

#include "Mp3Huffman.h"
#include "Mp3Tables.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>

namespace mp3 {
namespace {

constexpr double kPi = 3.14159265358979323846;
// Largest magnitude a pair code can give: 15 from the table plus 13 linbits, 15 + 8191 = 8206. It
// sizes signedPow43.
constexpr int kMaxQuantized = 15 + (1 << 13) - 1;

// Bit widths of the MPEG-1 scale factors by scalefacCompress: row 0 for the low bands, row 1 for
// the high ones. Value 15 gives 4 and 3 bits.
constexpr uint8_t kSlen[2][16] = {{0, 0, 0, 0, 3, 1, 1, 1, 2, 2, 2, 3, 3, 3, 4, 4},
                                  {0, 1, 2, 3, 0, 1, 2, 3, 1, 2, 3, 1, 2, 3, 2, 3}};
constexpr uint8_t kPretab[22] = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 2, 2, 3, 3, 3, 2, 0};
// MPEG-2 scale factor partitions: bands per slen group, by [row][long, short, mixed].
constexpr uint8_t kPartitions[6][3][4] = {
    {{6, 5, 5, 5}, {9, 9, 9, 9}, {6, 9, 9, 9}},     {{6, 5, 7, 3}, {9, 9, 12, 6}, {6, 9, 12, 6}},
    {{11, 10, 0, 0}, {18, 18, 0, 0}, {15, 18, 0, 0}}, {{7, 7, 7, 0}, {12, 12, 12, 0}, {6, 15, 12, 0}},
    {{6, 6, 6, 3}, {12, 9, 9, 6}, {6, 12, 9, 6}},   {{8, 8, 5, 0}, {15, 12, 9, 0}, {6, 18, 9, 0}},
};
// Four floats in one SSE2 register (or what the target has); both compilers we use support it.
using TFloat4 = float __attribute__((vector_size(16)));
// The copy allows any float address; dereferencing a vector pointer would demand 16-byte
// alignment, which the tables and ring offsets do not promise.
TFloat4 Load4(const float* p) {
  TFloat4 v;
  std::memcpy(&v, p, sizeof v);
  return v;
}

constexpr double kAliasCoefficients[8] = {-0.6, -0.535, -0.33, -0.185, -0.095, -0.041, -0.0142, -0.0037};

// Everything the filter banks need, computed once.
struct TDspTables {
  // Index 0 is written twice and ends as -0.0, which still compares equal to zero. Row 2 of window
  // stays zero because short blocks use shortWindow instead.
  TDspTables() {
    for (int i = 0; i <= kMaxQuantized; ++i) {
      float magnitude = float(std::pow(double(i), 4.0 / 3.0));
      signedPow43[kMaxQuantized + i] = magnitude;
      signedPow43[kMaxQuantized - i] = -magnitude;
    }
    for (int i = 0; i < 4; ++i) quarterPow[i] = float(std::pow(2.0, i / 4.0));
    for (int i = 0; i < 8; ++i) {
      // Normalizing by the root makes cs * cs + ca * ca = 1, so each alias butterfly is a rotation
      // and keeps the energy of its two lines.
      double c = kAliasCoefficients[i], root = std::sqrt(1 + c * c);
      aliasCs[i] = float(1 / root);
      aliasCa[i] = float(c / root);
    }
    // Column i < 9 gives output i, column 9 + i output 18 + i; the last two columns pad to vectors.
    for (int k = 0; k < 18; ++k)
      for (int i = 0; i < 9; ++i) {
        imdct[k][i] = float(std::cos(kPi / 72 * (2 * i + 1 + 18) * (2 * k + 1)));
        imdct[k][9 + i] = float(std::cos(kPi / 72 * (2 * (18 + i) + 1 + 18) * (2 * k + 1)));
      }
    for (int i = 0; i < 12; ++i)
      for (int k = 0; k < 6; ++k) cos12[i][k] = float(std::cos(kPi / 24 * (2 * i + 1 + 6) * (2 * k + 1)));
    for (int i = 0; i < 36; ++i) {
      double normal = std::sin(kPi / 36 * (i + 0.5));
      window[0][i] = float(normal);
      // Start window: long rise, flat 1 for 18 to 23, short fall for 24 to 29, then 0. The stop
      // window below mirrors it, so that each overlaps cleanly with a short block.
      window[1][i] = float(i < 18 ? normal : i < 24 ? 1 : i < 30 ? std::sin(kPi / 12 * (i - 18 + 0.5)) : 0);
      window[3][i] = float(i < 6 ? 0 : i < 12 ? std::sin(kPi / 12 * (i - 6 + 0.5)) : i < 18 ? 1 : normal);
    }
    for (int i = 0; i < 12; ++i) shortWindow[i] = float(std::sin(kPi / 12 * (i + 0.5)));
    // The sizes take 16, 8, 4, 2 and 1 entries, starting at 0, 16, 24, 28 and 30; Dct steps
    // through them in this order.
    for (int size = 32, at = 0; size > 1; at += size / 2, size /= 2)
      for (int n = 0; n < size / 2; ++n) dctFactors[at + n] = float(0.5 / std::cos(kPi * (2 * n + 1) / (2 * size)));
    for (int i = 0; i < 512; ++i) synthesisWindow[i] = float(SynthesisWindow(i) / 65536.0);
    for (int p = 0; p < 7; ++p) {
      double s = std::sin(p * kPi / 12), c = std::cos(p * kPi / 12);
      // Dividing by s + c instead of forming the tangent avoids its pole at p = 6. Position 0
      // sends everything right, 3 splits evenly, 6 sends everything left.
      intensityMpeg1[p][0] = float(s / (s + c));
      intensityMpeg1[p][1] = float(c / (s + c));
    }
  }
  float signedPow43[2 * kMaxQuantized + 1];  // |v|^(4/3) with the sign of v, at kMaxQuantized + v
  float quarterPow[4];
  float aliasCs[8], aliasCa[8];
  float imdct[18][20];
  float cos12[12][6];
  float window[4][36];
  float shortWindow[12];
  float dctFactors[31];  // Lee's butterflies of sizes 32, 16, 8, 4, 2 in turn
  float synthesisWindow[512];
  float intensityMpeg1[7][2];
};

// Built on the first call, and the language makes that initialization thread-safe.
const TDspTables& Dsp() {
  static const TDspTables tables;
  return tables;
}

// DCT-II of 32 values, out[k] = sum of in[n] cos(pi (2n + 1) k / 64), by Lee's recursion: the
// sums and the scaled differences of mirrored inputs make the even and the odd outputs.
template <int N>
void Dct(const float* in, float* out, const float* factors) {
  if constexpr (N == 1) {
    out[0] = in[0];
  } else {
    float sums[N / 2], differences[N / 2], even[N / 2], odd[N / 2];
    for (int n = 0; n < N / 2; ++n) {
      sums[n] = in[n] + in[N - 1 - n];
      differences[n] = (in[n] - in[N - 1 - n]) * factors[n];
    }
    // Skipping N / 2 factors lands on the table of the next smaller size; both halves share it.
    Dct<N / 2>(sums, even, factors + N / 2);
    Dct<N / 2>(differences, odd, factors + N / 2);
    for (int k = 0; k < N / 2; ++k) {
      out[2 * k] = even[k];
      // The last odd output has no successor to add, as that term of the half-size transform is
      // zero.
      out[2 * k + 1] = k + 1 < N / 2 ? odd[k] + odd[k + 1] : odd[k];
    }
  }
}

// Computes 2^(quarterSteps / 4). The mask and the arithmetic shift both round down, so negative
// steps work: -5 gives index 3 and exponent -2, thus 2^0.75 / 4 = 2^-1.25.
float Gain(int quarterSteps) { return std::ldexp(Dsp().quarterPow[quarterSteps & 3], quarterSteps >> 2); }

}  // namespace

// Needs SideInfoBytes() readable bytes. Region limits are turned into line numbers here, so
// ReadSpectrum needs no band table. After false, side is only partly filled.
bool ParseSideInfo(const TFrameHeader& header, const uint8_t* bytes, TSideInfo& side) {
  // Fields that a branch below does not read rely on this reset, such as blockType and
  // subblockGain without window switching, or preflag in MPEG-2.
  side = TSideInfo{};
  TBitReader reader(bytes, size_t(header.SideInfoBytes()));
  const bool mpeg1 = header.version == 0;
  const int channels = header.Channels();
  const TBandTable& bands = kBandTables[header.BandRow()];
  if (mpeg1) {
    side.mainDataBegin = int(reader.Read(9));
    // The skipped private bits round the block to whole bytes. Stereo: 9 + 3 + 8 bits plus four
    // granule channels of 59 make 256 bits, or 32 bytes.
    reader.Skip(channels == 1 ? 5 : 3);
    for (int ch = 0; ch < channels; ++ch)
      for (int band = 0; band < 4; ++band) side.scfsi[ch][band] = int(reader.Read(1));
  } else {
    side.mainDataBegin = int(reader.Read(8));
    reader.Skip(channels == 1 ? 1 : 2);
  }
  for (int gr = 0; gr < (mpeg1 ? 2 : 1); ++gr)
    for (int ch = 0; ch < channels; ++ch) {
      TGranuleChannel& gc = side.granules[gr][ch];
      gc.part23Length = int(reader.Read(12));
      gc.bigValues = int(reader.Read(9));
      gc.globalGain = int(reader.Read(8));
      gc.scalefacCompress = int(reader.Read(mpeg1 ? 4 : 9));
      // bigValues counts pairs, so more than 288 would overrun the 576 values of a granule.
      if (gc.bigValues > kGranuleLines / 2) return false;
      // Both branches consume 22 bits, so the fields after them sit at the same place either way.
      if (reader.Read(1)) {
        gc.blockType = int(reader.Read(2));
        if (gc.blockType == 0) return false;  // forbidden with window switching
        gc.mixed = reader.Read(1) != 0;
        for (int i = 0; i < 2; ++i) gc.tableSelect[i] = int(reader.Read(5));
        for (int i = 0; i < 3; ++i) gc.subblockGain[i] = int(reader.Read(3));
        // Region 0 holds 8 bands of the block's own layout (9 when all short), a short band
        // counting once per window; a mixed block starts with its long bands below line 36.
        if (gc.blockType != 2) {
          gc.region1Start = bands.longBands[8];
        } else if (!gc.mixed) {
          gc.region1Start = 3 * bands.shortBands[3];
        } else {
          int longBands = mpeg1 ? 8 : 6;
          int shortWidth = bands.shortBands[4] - bands.shortBands[3];
          // MPEG-1 has 8 long bands here and adds nothing; otherwise 6 long bands are followed by
          // two windows of short band 3.
          gc.region1Start = bands.longBands[longBands] + (8 - longBands) * shortWidth;
        }
        // Leaves region 2 empty, which is why only two table numbers are read in this branch.
        gc.region2Start = kGranuleLines;
      } else {
        for (int i = 0; i < 3; ++i) gc.tableSelect[i] = int(reader.Read(5));
        int region0 = int(reader.Read(4));
        int region1 = int(reader.Read(3));
        gc.region1Start = bands.longBands[std::min(region0 + 1, 22)];
        // The sum can reach 15 + 7 + 2 = 24, beyond the last boundary at index 22, so it is
        // clamped to the end of the granule.
        gc.region2Start = bands.longBands[std::min(region0 + region1 + 2, 22)];
      }
      if (mpeg1) gc.preflag = reader.Read(1) != 0;
      gc.scalefacScale = int(reader.Read(1));
      gc.count1Table = int(reader.Read(1));
    }
  return true;
}

// Touching the tables here moves their cost out of the first DecodeFrame.
TLayer3Decoder::TLayer3Decoder() {
  Dsp();
  Reset();
}

// Clears what would otherwise leak from earlier audio into the next frame. The values and xr
// buffers need no reset, since each granule rewrites them before use.
void TLayer3Decoder::Reset() {
  for (TScaleFactors& sf : scaleFactors) sf = TScaleFactors{};
  for (TChannelState& state : channels) state = TChannelState{};
}

// sf must still hold granule 0 of the same channel when granule 1 is read, because shared groups
// are left untouched.
void TLayer3Decoder::ReadScaleFactorsMpeg1(TBitReader& reader, const TGranuleChannel& gc, const int* scfsi,
                                           int granule, TScaleFactors& sf) {
  int slen1 = kSlen[0][gc.scalefacCompress], slen2 = kSlen[1][gc.scalefacCompress];
  sf.preflag = gc.preflag;
  if (gc.blockType == 2) {
    std::fill(std::begin(sf.longBands), std::end(sf.longBands), 0);
    int firstShort = 0;
    if (gc.mixed) {
      // The eight long bands replace short bands 0 to 2, so the short ones start at 3.
      for (int sfb = 0; sfb < 8; ++sfb) sf.longBands[sfb] = int(reader.Read(slen1));
      firstShort = 3;
    }
    for (int sfb = firstShort; sfb < 12; ++sfb)
      for (int w = 0; w < 3; ++w) sf.shortBands[sfb][w] = int(reader.Read(sfb < 6 ? slen1 : slen2));
    // Band 12 has no transmitted factor; zero keeps Requantize from using a stale one.
    for (int w = 0; w < 3; ++w) sf.shortBands[12][w] = 0;
    return;
  }
  // Groups cover bands 0-5, 6-10, 11-15 and 16-20, each with its own scfsi flag. With nothing
  // shared, widths 4 and 3 cost 11 * 4 + 10 * 3 = 74 bits.
  constexpr int kGroups[5] = {0, 6, 11, 16, 21};
  for (int group = 0; group < 4; ++group) {
    if (granule == 1 && scfsi[group]) continue;  // shared with granule 0
    for (int sfb = kGroups[group]; sfb < kGroups[group + 1]; ++sfb)
      sf.longBands[sfb] = int(reader.Read(group < 2 ? slen1 : slen2));
  }
  sf.longBands[21] = 0;
}

// scalefacCompress packs four bit widths and the partition row into one number, split by range and
// mixed radix. For an intensity-coded right channel the values are stereo positions, and the
// ranges differ.
void TLayer3Decoder::ReadScaleFactorsMpeg2(TBitReader& reader, const TGranuleChannel& gc, bool intensityRight,
                                           TScaleFactors& sf) {
  int slen[4] = {};
  int row = 0;
  int sfc = gc.scalefacCompress;
  sf.preflag = false;
  if (intensityRight) {
    // The low bit is not part of the widths; ProcessStereo uses it to choose the intensity step.
    // For sfc 301, isc is 150 and the widths are 4, 1, 0, 0.
    int isc = sfc >> 1;
    if (isc < 180) {
      slen[0] = isc / 36, slen[1] = isc % 36 / 6, slen[2] = isc % 6, row = 3;
    } else if (isc < 244) {
      int x = isc - 180;
      slen[0] = x % 64 >> 4, slen[1] = x % 16 >> 2, slen[2] = x % 4, row = 4;
    } else {
      int x = isc - 244;
      slen[0] = x / 3, slen[1] = x % 3, row = 5;
    }
  } else if (sfc < 400) {
    // For sfc 200, the upper part is 12, giving 2 and 2, and the low four bits are 8, giving 2 and
    // 0.
    slen[0] = (sfc >> 4) / 5, slen[1] = (sfc >> 4) % 5, slen[2] = sfc % 16 >> 2, slen[3] = sfc % 4, row = 0;
  } else if (sfc < 500) {
    int x = sfc - 400;
    slen[0] = (x >> 2) / 5, slen[1] = (x >> 2) % 5, slen[2] = x % 4, row = 1;
  } else {
    int x = sfc - 500;
    slen[0] = x / 3, slen[1] = x % 3, row = 2;
    sf.preflag = true;
  }
  int kind = gc.blockType == 2 ? (gc.mixed ? 2 : 1) : 0;
  // Clears all bands and limits but keeps the preflag just chosen; the old value is read before
  // the assignment overwrites it.
  sf = TScaleFactors{.preflag = sf.preflag};
  // Values run through the long bands, or the short bands window by window, a mixed block's six
  // long bands coming first.
  int longCount = kind == 0 ? 22 : kind == 2 ? 6 : 0;
  // Each partition row adds up to 21 values for long, 36 for short and 33 for mixed blocks, so the
  // last one lands in long band 20 or short band 11. The bands above keep zero.
  int index = 0;
  for (int part = 0; part < 4; ++part) {
    // A width of 3 gives 7. A width of 0 gives 0, so the only possible position, 0, counts as
    // illegal in ProcessStereo.
    int maxValue = (1 << slen[part]) - 1;
    for (int n = 0; n < kPartitions[row][kind][part]; ++n, ++index) {
      int value = int(reader.Read(slen[part]));
      if (index < longCount) {
        sf.longBands[index] = value;
        sf.longMax[index] = maxValue;
      } else {
        int k = index - longCount;
        int sfb = (kind == 2 ? 3 : 0) + k / 3;
        if (sfb > 12) continue;
        sf.shortBands[sfb][k % 3] = value;
        sf.shortMax[sfb] = maxValue;
      }
    }
  }
}

// Decodes the Huffman part of one granule channel up to endBit. Returns the number of lines
// after which all are zero, or -1 for a table the standard does not define.
int TLayer3Decoder::ReadSpectrum(TBitReader& reader, const TGranuleChannel& gc, size_t endBit, int* values) {
  int bigEnd = gc.bigValues * 2;
  // Regions are cut at the end of the big values. With bigValues 20 and regions starting at 36 and
  // 60, the ends are 36, 40 and 40, and region 2 is empty.
  int regionEnds[3] = {std::min(gc.region1Start, bigEnd), std::min(gc.region2Start, bigEnd), bigEnd};
  int i = 0;
  for (int region = 0; region < 3; ++region) {
    int end = std::max(i, regionEnds[region]);
    if (end == i) continue;
    // Table 0 takes no bits from the stream: its lines are simply zero.
    if (gc.tableSelect[region] == 0)
      std::fill(values + i, values + end, 0);
    else if (!DecodePairs(reader, gc.tableSelect[region], values + i, end - i))
      return -1;
    i = end;
  }
  // Quadruples fill what is left of the granule and stop at endBit, as their number is not
  // transmitted.
  i += DecodeQuads(reader, gc.count1Table, values + i, kGranuleLines - i, endBit);
  // A quadruple that ran past the granule's bits was stuffing, not data.
  if (reader.Position() > endBit && i > bigEnd) i -= 4;
  std::fill(values + i, values + kGranuleLines, 0);
  return i;
}

// Computes sign(v) * |v|^(4/3) * 2^(steps / 4), where steps gathers all gains in quarter powers of
// two. With globalGain 210 and no other gain, a value of 8 becomes 16.
void TLayer3Decoder::Requantize(const TFrameHeader& header, const TGranuleChannel& gc, const TScaleFactors& sf,
                                const int* values, int lines, float* xr) {
  const TDspTables& dsp = Dsp();
  const TBandTable& bands = kBandTables[header.BandRow()];
  // Later stages read beyond lines, so the rest of the granule has to be zero rather than left
  // from the previous one.
  std::fill(xr, xr + kGranuleLines, 0.0f);
  const int global = gc.globalGain - 210;
  // One scale factor unit lowers the level by 2 or 4 quarter steps, a factor of sqrt(2) or 2.
  const int sfShift = 2 * (1 + gc.scalefacScale);
  auto scaleLines = [&](int start, int end, float gain) {
    end = std::min(end, lines);
    // The Huffman decoder never gives a magnitude beyond kMaxQuantized.
    const float* pow43 = dsp.signedPow43 + kMaxQuantized;
    for (int i = start; i < end; ++i) xr[i] = pow43[values[i]] * gain;
  };
  // Lines below this limit use long bands: the whole granule, the long part of a mixed block, or
  // none.
  int longEnd = gc.blockType != 2 ? kGranuleLines : gc.mixed ? 3 * bands.shortBands[3] : 0;
  for (int sfb = 0; sfb < 22 && bands.longBands[sfb] < std::min(longEnd, lines); ++sfb) {
    int factor = sf.longBands[sfb] + (sf.preflag ? kPretab[sfb] : 0);
    scaleLines(bands.longBands[sfb], std::min<int>(bands.longBands[sfb + 1], longEnd), Gain(global - sfShift * factor));
  }
  if (gc.blockType != 2) return;
  for (int sfb = gc.mixed ? 3 : 0; sfb < 13; ++sfb) {
    int width = bands.shortBands[sfb + 1] - bands.shortBands[sfb];
    int base = 3 * bands.shortBands[sfb];
    if (base >= lines) break;
    for (int w = 0; w < 3; ++w) {
      // One unit of subblock gain is 8 quarter steps, a factor of 4. With global -10, gain 1,
      // factor 2 and shift 2, the result is -10 - 8 - 4 = -22.
      int quarter = global - 8 * gc.subblockGain[w] - sfShift * sf.shortBands[sfb][w];
      // Within a band the three windows lie one after another. ProcessStereo counts on the same
      // layout.
      scaleLines(base + w * width, base + (w + 1) * width, Gain(quarter));
    }
  }
}

// Rebuilds left and right in place. With intensity stereo, bands above the last nonzero one of the
// right channel are derived from the left alone, and the right channel's scale factors serve as
// positions. The right channel's block type sets the band layout for both.
void TLayer3Decoder::ProcessStereo(const TFrameHeader& header, const TGranuleChannel& right,
                                   const TScaleFactors& rightSf, int rightLines, float* left, float* rightXr) {
  const bool ms = header.mode == 1 && (header.modeExtension & 2);
  const bool intensity = header.mode == 1 && (header.modeExtension & 1);
  if (!ms && !intensity) return;
  const float kInvSqrt2 = float(1 / std::sqrt(2.0));
  auto midSide = [&](int start, int end) {
    if (!ms) return;
    for (int i = start; i < end; ++i) {
      float m = left[i], s = rightXr[i];
      left[i] = (m + s) * kInvSqrt2;
      rightXr[i] = (m - s) * kInvSqrt2;
    }
  };
  if (!intensity) {
    midSide(0, kGranuleLines);
    return;
  }
  const bool mpeg1 = header.version == 0;
  // Uses the bit that ReadScaleFactorsMpeg2 shifted out: the step is 2^-0.5 when it is set,
  // otherwise 2^-0.25.
  const float mpeg2Base = right.scalefacCompress & 1 ? float(1 / std::sqrt(2.0)) : float(1 / std::sqrt(std::sqrt(2.0)));
  // One band of the intensity region: an illegal position leaves it to mid/side (or as it is).
  auto intensityBand = [&](int start, int end, int position, int illegal) {
    if (position >= illegal) {
      midSide(start, end);
      return;
    }
    float kl = 1, kr = 1;
    if (mpeg1) {
      kl = Dsp().intensityMpeg1[position][0];
      kr = Dsp().intensityMpeg1[position][1];
    } else if (position & 1) {
      // Odd positions lower the left channel, even ones the right, and 0 leaves both at full
      // level. With the 2^-0.5 step, position 3 gives kl = 0.5 and position 4 gives kr = 0.5.
      kl = std::pow(mpeg2Base, float((position + 1) / 2));
    } else {
      kr = std::pow(mpeg2Base, float(position / 2));
    }
    for (int i = start; i < end; ++i) {
      float v = left[i];
      left[i] = v * kl;
      rightXr[i] = v * kr;
    }
  };
  auto anyNonZero = [&](int start, int end) {
    end = std::min(end, rightLines);
    for (int i = start; i < end; ++i)
      if (rightXr[i] != 0) return true;
    return false;
  };
  const TBandTable& bands = kBandTables[header.BandRow()];
  // MPEG-1 marks an illegal position by 7; MPEG-2 by the band's largest value (the last band
  // takes the limit of the band before it).
  // The last band carries no position of its own and borrows the one below. In MPEG-2 it borrows
  // only when the band below is itself an intensity band; when the intensity region starts at the
  // last band, its position is 0 (both channels at full level).
  auto lastBandPosition = [&](bool lastBand, bool belowAudible, int position) {
    return lastBand && belowAudible && !mpeg1 ? 0 : position;
  };
  // Index 21 is never filled by the scale factor readers, so the last band takes the limit of band
  // 20; short band 12 likewise uses 11.
  auto longIllegal = [&](int sfb) { return mpeg1 ? 7 : rightSf.longMax[std::min(sfb, 20)]; };
  auto shortIllegal = [&](int sfb) { return mpeg1 ? 7 : rightSf.shortMax[std::min(sfb, 11)]; };
  int longEnd = right.blockType != 2 ? kGranuleLines : right.mixed ? 3 * bands.shortBands[3] : 0;
  bool shortPartSilent = true;
  if (right.blockType == 2) {
    int firstShort = right.mixed ? 3 : 0;
    // Each window has its own intensity boundary. The downward search stops at the first band with
    // a nonzero line; firstShort - 1 means there is none.
    for (int w = 0; w < 3; ++w) {
      int lastAudible = firstShort - 1;
      for (int sfb = 12; sfb >= firstShort && lastAudible < firstShort; --sfb) {
        int width = bands.shortBands[sfb + 1] - bands.shortBands[sfb];
        int start = 3 * bands.shortBands[sfb] + w * width;
        if (anyNonZero(start, start + width)) lastAudible = sfb;
      }
      // In a mixed block, sound in any short window puts the whole long part below the intensity
      // region, so it is all handled as mid/side.
      if (lastAudible >= firstShort) shortPartSilent = false;
      for (int sfb = firstShort; sfb < 13; ++sfb) {
        int width = bands.shortBands[sfb + 1] - bands.shortBands[sfb];
        int start = 3 * bands.shortBands[sfb] + w * width;
        if (sfb <= lastAudible)
          midSide(start, start + width);
        else
          intensityBand(start, start + width,
                        lastBandPosition(sfb == 12, lastAudible == 11, rightSf.shortBands[std::min(sfb, 11)][w]),
                        shortIllegal(sfb));
      }
    }
  }
  if (longEnd == 0) return;
  int lastAudible = -1;
  if (!shortPartSilent) {
    lastAudible = 21;
  } else {
    for (int sfb = 21; sfb >= 0 && lastAudible < 0; --sfb)
      if (bands.longBands[sfb] < longEnd && anyNonZero(bands.longBands[sfb], bands.longBands[sfb + 1])) lastAudible = sfb;
  }
  for (int sfb = 0; sfb < 22 && bands.longBands[sfb] < longEnd; ++sfb) {
    int start = bands.longBands[sfb], end = std::min<int>(bands.longBands[sfb + 1], longEnd);
    if (sfb <= lastAudible)
      midSide(start, end);
    else
      intensityBand(start, end, lastBandPosition(sfb == 21, lastAudible == 20, rightSf.longBands[std::min(sfb, 20)]),
                    longIllegal(sfb));
  }
}

// Reorders short blocks, removes the aliasing, runs the IMDCT with overlap-add and the frequency
// inversion: 18 time slots of 32 subband samples.
void TLayer3Decoder::Hybrid(const TGranuleChannel& gc, float* xr, int lines, TChannelState& state, float out[18][32]) {
  const TDspTables& dsp = Dsp();
  const TBandTable& bands = kBandTables[bandRow];
  if (gc.blockType == 2) {
    float reordered[kGranuleLines];
    std::memcpy(reordered, xr, sizeof reordered);
    for (int sfb = gc.mixed ? 3 : 0; sfb < 13; ++sfb) {
      int width = bands.shortBands[sfb + 1] - bands.shortBands[sfb];
      int base = 3 * bands.shortBands[sfb];
      for (int w = 0; w < 3; ++w)
        for (int j = 0; j < width; ++j) reordered[base + 3 * j + w] = xr[base + w * width + j];
    }
    std::memcpy(xr, reordered, sizeof reordered);
    // Reordering can move nonzero lines above the old limit, so it no longer holds.
    lines = kGranuleLines;
  }
  // Only borders between long-transformed subbands are smoothed; a mixed block has just the one
  // between subbands 0 and 1.
  int aliasBoundaries = gc.blockType != 2 ? 31 : gc.mixed ? 1 : 0;
  for (int sb = 1; sb <= aliasBoundaries; ++sb) {
    // The butterflies reach 8 lines to each side; once the lowest is past the data, this border
    // and those above hold only zeros.
    if (18 * sb - 8 >= lines) break;
    for (int i = 0; i < 8; ++i) {
      float lower = xr[18 * sb - 1 - i], upper = xr[18 * sb + i];
      xr[18 * sb - 1 - i] = lower * dsp.aliasCs[i] - upper * dsp.aliasCa[i];
      xr[18 * sb + i] = upper * dsp.aliasCs[i] + lower * dsp.aliasCa[i];
    }
  }
  // The extra subband takes what the alias butterflies spill upward. 100 lines fill subbands 0 to
  // 5, and the result is 7.
  int activeSubbands = std::min(32, (lines + 17) / 18 + 1);
  for (int sb = 0; sb < 32; ++sb) {
    float* overlap = state.overlap[sb];
    float y[36];
    if (sb >= activeSubbands) {
      // Silent subbands still go through the overlap step, which plays out the tail of the
      // previous granule.
      std::fill_n(y, 36, 0.0f);
    } else {
      const float* x = xr + 18 * sb;
      int blockType = gc.mixed && sb < 2 ? 0 : gc.blockType;
      if (blockType != 2) {
        // The 36 outputs follow from 18: y[17 - i] = -y[i] and y[35 - j] = y[18 + j].
        TFloat4 sums[5] = {};
        for (int k = 0; k < 18; ++k) {
#pragma GCC unroll 5  // keeps the sums in registers
          for (int j = 0; j < 5; ++j) sums[j] += x[k] * Load4(dsp.imdct[k] + 4 * j);
        }
        float half[20];
        std::memcpy(half, sums, sizeof half);
        const float* w = dsp.window[blockType];
        for (int i = 0; i < 9; ++i) {
          y[i] = half[i] * w[i];
          y[17 - i] = -half[i] * w[17 - i];
          y[18 + i] = half[9 + i] * w[18 + i];
          y[35 - i] = half[9 + i] * w[35 - i];
        }
      } else {
        // The three 12-sample windows start at 6, 12 and 18 and overlap by half, so samples 0-5
        // and 30-35 stay zero.
        std::fill_n(y, 36, 0.0f);
        for (int w = 0; w < 3; ++w)
          for (int i = 0; i < 12; ++i) {
            float sum = 0;
            for (int k = 0; k < 6; ++k) sum += x[3 * k + w] * dsp.cos12[i][k];
            y[6 + 6 * w + i] += sum * dsp.shortWindow[i];
          }
      }
    }
    for (int t = 0; t < 18; ++t) {
      // The first half completes the previous granule's tail, and the second half waits for the
      // next one. The sum must be taken before the overlap is replaced.
      out[t][sb] = y[t] + overlap[t];
      overlap[t] = y[18 + t];
    }
    // The polyphase bank mirrors the spectrum of odd subbands; negating their odd time samples
    // undoes that.
    if (sb & 1)
      for (int t = 1; t < 18; t += 2) out[t][sb] = -out[t][sb];
  }
}

// The polyphase synthesis filter bank of the standard, with the window kept as a ring buffer.
void TLayer3Decoder::Synthesize(const float in[18][32], TChannelState& state, int16_t* pcm, int stride) {
  const TDspTables& dsp = Dsp();
  for (int t = 0; t < 18; ++t) {
    // The newest 64 values go in front of the older ones: the offset runs 0, 960, 896 and so on,
    // and 16 steps of history remain.
    state.synthesisOffset = (state.synthesisOffset - 64) & 1023;
    float* v = state.synthesis;
    const int base = state.synthesisOffset;
    // The matrixing is a DCT-II with symmetries: V[i] = X[16 + i] for i <= 16 (X[32] is 0),
    // -X[48 - i] up to 48 and -X[i - 48] beyond. Each value is written twice, 1024 apart, so the
    // window below reads without wrapping.
    float dct[33];
    Dct<32>(in[t], dct, dsp.dctFactors);
    dct[32] = 0;
    float* row = v + base;
    auto put = [row](int i, float value) { row[i] = row[i + 1024] = value; };
    for (int i = 0; i < 17; ++i) put(i, dct[16 + i]);
    for (int i = 17; i < 49; ++i) put(i, -dct[48 - i]);
    for (int i = 49; i < 64; ++i) put(i, -dct[i - 48]);
    TFloat4 sums[8] = {};
    for (int i = 0; i < 8; ++i) {
      // Each pass takes the first 32 values of one step and the last 32 of the next older one. The
      // highest index is 960 + 896 + 127 = 1983, inside the 2048 stored floats.
      const float* va = v + base + 128 * i;
      const float* vb = va + 96;
      const float* da = dsp.synthesisWindow + 64 * i;
      const float* db = da + 32;
#pragma GCC unroll 8  // keeps the sums in registers
      for (int j = 0; j < 8; ++j)
        sums[j] += Load4(va + 4 * j) * Load4(da + 4 * j) + Load4(vb + 4 * j) * Load4(db + 4 * j);
    }
    float out[32];
    std::memcpy(out, sums, sizeof out);
    for (int j = 0; j < 32; ++j) {
      // Adding and removing 1.5 * 2^23 rounds to the nearest integer, ties to even, without a
      // library call; exact for every clamped value.
      float scaled = std::min(std::max(out[j] * 32768.0f, -32768.0f), 32767.0f);
      // This needs strict float arithmetic: math options that let the compiler cancel the two
      // constants would turn rounding into truncation.
      float shifted = scaled + 12582912.0f;
      pcm[(t * 32 + j) * stride] = int16_t(shifted - 12582912.0f);
    }
  }
}

// mainData must start at this frame's first main data byte, with the borrowed earlier bytes
// already joined in front.
bool TLayer3Decoder::DecodeFrame(const TFrameHeader& header, const TSideInfo& side, const uint8_t* mainData,
                                 int mainDataBytes, int16_t* pcm) {
  const int channelCount = header.Channels();
  const int granules = header.version == 0 ? 2 : 1;
  size_t totalBits = 0;
  for (int gr = 0; gr < granules; ++gr)
    for (int ch = 0; ch < channelCount; ++ch) totalBits += size_t(side.granules[gr][ch].part23Length);
  // Checking the sum once guarantees that every end position below lies inside mainData.
  if (totalBits > size_t(mainDataBytes) * 8) return false;
  bandRow = header.BandRow();
  lsf = header.version != 0;
  TBitReader reader(mainData, size_t(mainDataBytes));
  int lines[2] = {};
  for (int gr = 0; gr < granules; ++gr) {
    for (int ch = 0; ch < channelCount; ++ch) {
      const TGranuleChannel& gc = side.granules[gr][ch];
      size_t start = reader.Position();
      // The length covers scale factors and Huffman data together, so it is measured from before
      // the scale factors.
      size_t end = start + size_t(gc.part23Length);
      if (lsf)
        ReadScaleFactorsMpeg2(reader, gc, ch == 1 && header.mode == 1 && (header.modeExtension & 1), scaleFactors[ch]);
      else
        ReadScaleFactorsMpeg1(reader, gc, side.scfsi[ch], gr, scaleFactors[ch]);
      lines[ch] = ReadSpectrum(reader, gc, end, values[ch]);
      if (lines[ch] < 0) return false;
      // Skips stuffing bits, or steps back if decoding read too far, so the next channel starts at
      // its exact bit.
      reader.SetPosition(end);
    }
    for (int ch = 0; ch < channelCount; ++ch)
      Requantize(header, side.granules[gr][ch], scaleFactors[ch], values[ch], lines[ch], xr[ch]);
    if (channelCount == 2) {
      ProcessStereo(header, side.granules[gr][1], scaleFactors[1], lines[1], xr[0], xr[1]);
      // Joint stereo can put sound into either channel above its own last line, so the old limits
      // no longer hold.
      if (header.mode == 1) lines[0] = lines[1] = kGranuleLines;
    }
    for (int ch = 0; ch < channelCount; ++ch) {
      float subbands[18][32];
      Hybrid(side.granules[gr][ch], xr[ch], lines[ch], channels[ch], subbands);
      // Samples are interleaved through the stride: in stereo, granule 1 starts at 576 * 2 + ch.
      Synthesize(subbands, channels[ch], pcm + gr * kGranuleLines * channelCount + ch, channelCount);
    }
  }
  return true;
}

}  // namespace mp3
