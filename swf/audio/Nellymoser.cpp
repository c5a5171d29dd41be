#include "Nellymoser.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdlib>
#include <iterator>
#include <numbers>

// A block holds two halves of 128 samples. Its first 116 bits give the energy of 23 bands of
// frequencies; the bits each coefficient gets follow from the energies alone, and each half spends
// its 198 bits on its 124 coded coefficients. The coefficients go through an inverse MDCT whose
// output overlaps the previous half's under a sine window.
namespace {

constexpr int kBands = 23;
constexpr int kHalfSamples = 128;  // also the transform's coefficients
constexpr int kCoded = 124;  // coefficients with a band; the top four stay zero
constexpr int kHeaderBits = 6 + (kBands - 1) * 5;
constexpr int kHalfBits = 198;
constexpr int kMaxBits = 6;

constexpr uint8_t kBandSizes[kBands] = {2, 2, 2, 2, 2, 2, 2, 2, 2, 3, 3, 4, 4, 5, 6, 6, 7, 8, 9, 10, 12, 14, 15};

// The first band's energy by its 6-bit code, in 1/2048 of a doubling.
constexpr uint16_t kFirstEnergies[64] = {
    3134,  5342,  6870,  7792,  8569,  9185,  9744,  10191, 10631, 11061, 11434, 11770, 12116, 12513, 12925, 13300,
    13674, 14027, 14352, 14716, 15117, 15477, 15824, 16157, 16513, 16804, 17090, 17401, 17679, 17948, 18238, 18520,
    18764, 19078, 19381, 19640, 19921, 20205, 20500, 20813, 21162, 21465, 21794, 22137, 22453, 22756, 23067, 23350,
    23636, 23926, 24227, 24521, 24819, 25107, 25414, 25730, 26120, 26497, 26895, 27344, 27877, 28463, 29426, 31355};

// Each further band's energy change by its 5-bit code.
constexpr int16_t kEnergySteps[32] = {
    -11725, -9420, -7910, -6801, -5948, -5233, -4599, -4039, -3507, -3030, -2596, -2170, -1774, -1383, -1016, -660,
    -329,   -1,    337,   696,   1085,  1512,  1962,  2433,  2968,  3569,  4314,  5279,  6622,  8154,  10076, 12975};

// A coefficient's level by its code: for codes of n bits the 2^n levels from index 2^n - 1.
constexpr float kLevels[127] = {
    0.0000000000f,
    -0.8472560048f, 0.7224709988f,
    -1.5247479677f, -0.4531480074f, 0.3753609955f, 1.4717899561f,
    -1.9822579622f, -1.1929379702f, -0.5829370022f, -0.0693780035f, 0.3909569979f, 0.9069200158f, 1.4862740040f,
    2.2215409279f,
    -2.3887870312f, -1.8067539930f, -1.4105420113f, -1.0773609877f, -0.7995010018f, -0.5558109879f, -0.3334020078f,
    -0.1324490011f, 0.0568020009f, 0.2548770010f, 0.4773550034f, 0.7386850119f, 1.0443060398f, 1.3954459429f,
    1.8098750114f, 2.3918759823f,
    -2.3893830776f, -1.9884680510f, -1.7514040470f, -1.5643119812f, -1.3922129869f, -1.2164649963f, -1.0469499826f,
    -0.8905100226f, -0.7645580173f, -0.6454579830f, -0.5259280205f, -0.4059549868f, -0.3029719889f, -0.2096900046f,
    -0.1239869967f, -0.0479229987f, 0.0257730000f, 0.1001340002f, 0.1737180054f, 0.2585540116f, 0.3522900045f,
    0.4569880068f, 0.5767750144f, 0.7003160119f, 0.8425520062f, 1.0093879700f, 1.1821349859f, 1.3534560204f,
    1.5320819616f, 1.7332619429f, 1.9722349644f, 2.3978140354f,
    -2.5756309032f, -2.0573320389f, -1.8984919786f, -1.7727810144f, -1.6662600040f, -1.5742180347f, -1.4993319511f,
    -1.4316639900f, -1.3652280569f, -1.3000990152f, -1.2280930281f, -1.1588579416f, -1.0921250582f, -1.0135740042f,
    -0.9202849865f, -0.8287050128f, -0.7374889851f, -0.6447759867f, -0.5590940118f, -0.4857139885f, -0.4110319912f,
    -0.3459700048f, -0.2851159871f, -0.2341620028f, -0.1870580018f, -0.1442500055f, -0.1107169986f, -0.0739680007f,
    -0.0365610011f, -0.0073290002f, 0.0203610007f, 0.0479039997f, 0.0751969963f, 0.0980999991f, 0.1220389977f,
    0.1458999962f, 0.1694349945f, 0.1970459968f, 0.2252430022f, 0.2556869984f, 0.2870100141f, 0.3197099864f,
    0.3525829911f, 0.3889069855f, 0.4334920049f, 0.4769459963f, 0.5204820037f, 0.5644530058f, 0.6122040153f,
    0.6685929894f, 0.7341650128f, 0.8032159805f, 0.8784040213f, 0.9566209912f, 1.0397069454f, 1.1293770075f,
    1.2211159468f, 1.3080279827f, 1.4024800062f, 1.5056819916f, 1.6227730513f, 1.7724959850f, 1.9430880547f,
    2.2903931141f};

// The start of the generator whose signs fill the coefficients that get no bits: its words 8 to
// 63 as libavcodec seeds it with 0 (chained MD5 digests), so that our output can be checked
// sample by sample against its decoder's. The codec leaves the noise free; any signs sound alike.
constexpr uint32_t kNoiseStart[56] = {
    0x3B376B5E, 0xF56BE763, 0xCBA2A7FC, 0x9751B2C7, 0x5B1FE69A, 0x860B05AF, 0x2B2650CA, 0x92A97FB0,
    0x7315E8EB, 0x8B6287A3, 0x2DDBD8B3, 0x1D098CA2, 0x6A65B478, 0xC9B22DB4, 0x9637FBCF, 0xD4427934,
    0xB390E2B5, 0x92A84D32, 0x2110B086, 0x25A9182F, 0x239295F1, 0xC6F846F7, 0x5C5B3A51, 0xE6A7BA34,
    0xD6597325, 0xA537E3DF, 0xCB80E534, 0xEAECF2DC, 0x9BBB6BD1, 0x2EA8BD11, 0x8C06CE60, 0x6859AF1D,
    0xF159F64E, 0xC213BD06, 0x2A5D7785, 0xE621DC54, 0xB8CB9A8E, 0xE6A491F8, 0x85D7DF25, 0x917D9AEE,
    0xB156C513, 0x5BD929DD, 0xF6A9DAB1, 0xC3EC5F2A, 0x5215230D, 0xE2B677D7, 0x701E36E7, 0x5405E2C7,
    0xDDCB3AE2, 0x95B866EA, 0x1EB13C9A, 0x346646C2, 0x8BA48526, 0xB325E9BF, 0x29F07D49, 0xC986CF38};

// A lagged Fibonacci generator: x[n] = x[n - 24] + x[n - 55] modulo 2^32.
class TNoise {
public:
  TNoise() { std::copy(std::begin(kNoiseStart), std::end(kNoiseStart), state_ + 8); }
  bool Negative() {
    uint32_t value = state_[index_ & 63] = state_[(index_ - 24) & 63] + state_[(index_ - 55) & 63];
    ++index_;
    return value & 1;
  }

private:
  uint32_t state_[64] = {};
  uint32_t index_ = 0;
};

// The bits of a block, least significant first.
class TBlockBits {
public:
  TBlockBits(const uint8_t* block, int position) : block_(block), position_(position) {}
  uint32_t Read(int count) {
    uint32_t value = 0;
    for (int i = 0; i < count && position_ < int(kNellymoserBlockBytes * 8); ++i, ++position_)
      value |= uint32_t(block_[position_ >> 3] >> (position_ & 7) & 1) << i;
    return value;
  }

private:
  const uint8_t* block_;
  int position_;
};

// A shift left for positive counts, right for negative ones, in 32-bit two's complement.
int32_t Shift(int32_t value, int count) { return count > 0 ? int32_t(uint32_t(value) << count) : value >> -count; }

// Scales value up until its top bit is bit 30 and says by how many bits; 31 for zero.
int Normalise(int32_t& value) {
  if (value == 0) return 31;
  const uint32_t magnitude = value < 0 ? 0u - uint32_t(value) : uint32_t(value);
  const int count = std::max(std::countl_zero(magnitude) - 1, 0);
  value = int32_t(uint32_t(value) << count);
  return count;
}

int CoefficientBits(int16_t energy, int32_t offset, int shift) {
  return std::clamp((((energy - offset) >> (shift - 1)) + 1) >> 1, 0, kMaxBits);
}

int TotalBits(const int16_t (&energies)[kCoded], int32_t offset, int shift) {
  int total = 0;
  for (int16_t energy : energies) total += CoefficientBits(energy, offset, shift);
  return total;
}

// The bits of each coefficient: a coefficient gets its band's energy less one offset, in steps of
// a doubling, 0 to 6 bits; the offset is searched, in the codec's fixed point, so that the bits
// come nearest to a half's 198 (the allocation must be the encoder's to the bit).
void AllocateBits(const int32_t (&bandEnergy)[kCoded], int (&bits)[kCoded]) {
  constexpr int32_t kOffsetStep = 4228;
  constexpr int kOffsetShift = 19;
  int32_t top = std::max(0, *std::max_element(bandEnergy, bandEnergy + kCoded));
  int shift = Normalise(top) - 16;
  int16_t energies[kCoded];
  int32_t sum = 0;
  for (int i = 0; i < kCoded; ++i) {
    energies[i] = int16_t(Shift(bandEnergy[i], shift));
    energies[i] = int16_t(3 * energies[i] >> 2);
    sum += energies[i];
  }
  const int scale = shift + 11;
  sum -= kHalfBits << scale;
  shift = scale + Normalise(sum);
  int32_t low = Shift((kOffsetStep * (sum >> 16)) >> 15, scale - (kOffsetShift + shift - 31));
  int total = TotalBits(energies, low, scale);
  if (total != kHalfBits) {
    // Step the offset until the total crosses 198, then halve the interval between the last two.
    int32_t step = total - kHalfBits;
    for (shift = 0; std::abs(step) <= 16383; ++shift) step *= 2;
    step = Shift((step * kOffsetStep) >> 15, scale - (kOffsetShift + shift - 15));
    int32_t lastOffset = low;
    int lastTotal = total, tries = 1;
    for (; tries < 20; ++tries) {
      lastOffset = low;
      low += step;
      lastTotal = total;
      total = TotalBits(energies, low, scale);
      if ((total - kHalfBits) * (lastTotal - kHalfBits) <= 0) break;
    }
    int32_t high;
    int highTotal, lowTotal;
    if (total > kHalfBits) {
      high = low, highTotal = total;
      low = lastOffset, lowTotal = lastTotal;
    } else {
      high = lastOffset, highTotal = lastTotal;
      lowTotal = total;
    }
    for (; total != kHalfBits && tries <= 19; ++tries) {
      int32_t middle = (high + low) >> 1;
      total = TotalBits(energies, middle, scale);
      if (total > kHalfBits)
        high = middle, highTotal = total;
      else
        low = middle, lowTotal = total;
    }
    if (std::abs(highTotal - kHalfBits) >= std::abs(lowTotal - kHalfBits)) {
      total = lowTotal;
    } else {
      low = high;
      total = highTotal;
    }
  }
  for (int i = 0; i < kCoded; ++i) bits[i] = CoefficientBits(energies[i], low, scale);
  if (total > kHalfBits) {
    // Too many: the coefficient that passes 198 gets what is left, the ones after it nothing.
    int i = 0, spent = 0;
    while (spent < kHalfBits) spent += bits[i++];
    bits[i - 1] -= spent - kHalfBits;
    std::fill(bits + i, bits + kCoded, 0);
  }
}

// The window and the transform's cosines: the half of an inverse MDCT of 128 coefficients that
// the window uses, outputs 64 to 191 of its 256.
struct TTransform {
  float window[kHalfSamples];
  float cosines[kCoded][kHalfSamples];  // by coefficient, then output
  TTransform() {
    constexpr double kPi = std::numbers::pi;
    for (int n = 0; n < kHalfSamples; ++n) {
      window[n] = float(std::sin((n + 0.5) * kPi / (2 * kHalfSamples)));
      for (int k = 0; k < kCoded; ++k) cosines[k][n] = float(std::cos(kPi / kHalfSamples * (n + 64 + 64.5) * (k + 0.5)));
    }
  }
};

const TTransform& Transform() {
  static const TTransform transform;
  return transform;
}

class TDecoder {
public:
  void Block(const uint8_t* block, int16_t* out);

private:
  void Half(const float (&coefficients)[kCoded], int16_t* out);
  const TTransform& transform_ = Transform();
  float previous_[kHalfSamples] = {};
  TNoise noise_;
};

void TDecoder::Block(const uint8_t* block, int16_t* out) {
  int32_t energies[kCoded];
  float scales[kCoded];  // the size of a level 1.0, for samples of 16 bits
  TBlockBits header(block, 0);
  int32_t energy = kFirstEnergies[header.Read(6)];
  for (int band = 0, i = 0; band < kBands; ++band) {
    if (band) energy += kEnergySteps[header.Read(5)];
    const float scale = float(std::exp2(energy / 2048.0) / 8);
    for (int j = 0; j < kBandSizes[band]; ++j, ++i) energies[i] = energy, scales[i] = scale;
  }
  int bits[kCoded];
  AllocateBits(energies, bits);
  for (int half = 0; half < 2; ++half) {
    TBlockBits coded(block, kHeaderBits + half * kHalfBits);
    float coefficients[kCoded];
    for (int i = 0; i < kCoded; ++i) {
      if (bits[i] > 0) {
        coefficients[i] = kLevels[(1 << bits[i]) - 1 + int(coded.Read(bits[i]))] * scales[i];
      } else {
        coefficients[i] = float(std::numbers::sqrt2 / 2 * scales[i]);
        if (noise_.Negative()) coefficients[i] = -coefficients[i];
      }
    }
    Half(coefficients, out + half * kHalfSamples);
  }
}

// Transforms a half's coefficients and lays the first half of the result, windowed, over the
// second half of the previous one's.
void TDecoder::Half(const float (&coefficients)[kCoded], int16_t* out) {
  float current[kHalfSamples] = {};
  for (int k = 0; k < kCoded; ++k)
    for (int n = 0; n < kHalfSamples; ++n) current[n] += transform_.cosines[k][n] * coefficients[k];
  const float* window = transform_.window;
  auto sample = [](float value) { return int16_t(std::clamp<long>(std::lrint(value), -32768, 32767)); };
  for (int n = 0; n < kHalfSamples / 2; ++n) {
    const float before = previous_[kHalfSamples / 2 + n], now = current[kHalfSamples / 2 - 1 - n];
    out[n] = sample(before * window[kHalfSamples - 1 - n] - now * window[n]);
    out[kHalfSamples - 1 - n] = sample(before * window[n] + now * window[kHalfSamples - 1 - n]);
  }
  std::copy(current, current + kHalfSamples, previous_);
}

}  // namespace

// One stream of blocks, each decoded with what the ones before it left; bytes after the last
// whole block are no block.
void DecodeNellymoser(std::span<const uint8_t> data, std::vector<int16_t>& out) {
  const size_t blocks = data.size() / kNellymoserBlockBytes;
  if (!blocks) return;
  TDecoder decoder;
  size_t at = out.size();
  out.resize(at + blocks * kNellymoserBlockSamples);
  for (size_t b = 0; b < blocks; ++b, at += kNellymoserBlockSamples)
    decoder.Block(data.data() + b * kNellymoserBlockBytes, out.data() + at);
}
