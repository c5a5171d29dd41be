/*
 * Turns encoded sound data into interleaved 16-bit samples, with the format choosing the decoder.
 * DecodeSound starts from an empty TPcm, lets DecodeSoundData fill it and then trims both ends.
 * The decoders append, so rate and channels are set before they run; MP3 then takes the rate from
 * its own stream, and the channel count too while there are no samples yet.
 */
#include "SoundDecode.h"

#include "Mp3Decoder.h"
#include "Nellymoser.h"

#include <algorithm>

namespace {

constexpr int16_t kAdpcmSteps[89] = {
    7,     8,     9,     10,    11,    12,    13,    14,    16,    17,    19,    21,    23,    25,    28,
    31,    34,    37,    41,    45,    50,    55,    60,    66,    73,    80,    88,    97,    107,   118,
    130,   143,   157,   173,   190,   209,   230,   253,   279,   307,   337,   371,   408,   449,   494,
    544,   598,   658,   724,   796,   876,   963,   1060,  1166,  1282,  1411,  1552,  1707,  1878,  2066,
    2272,  2499,  2749,  3024,  3327,  3660,  4026,  4428,  4871,  5358,  5894,  6484,  7132,  7845,  8630,
    9493,  10442, 11487, 12635, 13899, 15289, 16818, 18500, 20350, 22385, 24623, 27086, 29794, 32767};
// Index changes by the magnitude bits of a code, for codes of 2 to 5 bits.
constexpr int8_t kAdpcmIndexChanges[4][16] = {
    {-1, 2},
    {-1, -1, 2, 4},
    {-1, -1, -1, -1, 2, 4, 6, 8},
    {-1, -1, -1, -1, -1, -1, -1, -1, 1, 2, 4, 6, 8, 10, 13, 16},
};
constexpr int kAdpcmPacketSamples = 4096;  // per channel, the first one stored whole

struct TAdpcmChannel {
  int sample = 0;
  int index = 0;
  // Each magnitude bit, from the top down, stands for half the step of the one before, and what
  // remains of the step is added in any case. With 4-bit codes at index 0, code 5 adds 7, skips 3,
  // adds 1 and has 0 remaining, so the sample rises by 8 and the index by 4.
  void Decode(uint32_t code, int bits) {
    const uint32_t signBit = 1u << (bits - 1);
    int step = kAdpcmSteps[index], difference = 0;
    for (uint32_t bit = signBit >> 1; bit; bit >>= 1, step >>= 1)
      if (code & bit) difference += step;
    difference += step;
    sample = std::clamp(code & signBit ? sample - difference : sample + difference, -32768, 32767);
    index = std::clamp(index + kAdpcmIndexChanges[bits - 2][code & (signBit - 1)], 0, 88);
  }
};

// Packets of 4096 samples per channel: each channel's first sample and step index, then codes
// channel by channel. Every block of data starts with the code size.
void DecodeAdpcm(std::span<const uint8_t> data, int channels, std::vector<int16_t>& out) {
  TSwfReader r(data);
  // Both loops go by this count. It is unsigned, so data must hold at least one byte, or taking
  // the code size would wrap it.
  size_t bitsLeft = data.size() * 8;
  auto take = [&](int count) {
    bitsLeft -= size_t(count);
    return r.UB(count);
  };
  const int bits = int(take(2)) + 2;
  TAdpcmChannel state[2];
  // A packet header is 16 + 6 bits per channel; what is left when the codes run out is less than
  // that, which ends the loop.
  while (bitsLeft >= size_t(22 * channels)) {
    for (int ch = 0; ch < channels; ++ch) {
      state[ch].sample = int16_t(take(16));
      // Six bits reach 63 at most, inside the 89 steps, so this needs no clamp.
      state[ch].index = int(take(6));
      out.push_back(int16_t(state[ch].sample));
    }
    for (int n = 1; n < kAdpcmPacketSamples && bitsLeft >= size_t(bits * channels); ++n)
      for (int ch = 0; ch < channels; ++ch) {
        state[ch].Decode(take(bits), bits);
        out.push_back(int16_t(state[ch].sample));
      }
  }
}

void DecodeMp3(std::span<const uint8_t> data, TPcm& pcm) {
  mp3::TMemoryInput input(data);
  mp3::TDecoder decoder(input);
  mp3::TPcmBlock block;
  while (decoder.Decode(block)) {
    pcm.rate = block.sampleRate;
    // A stream that changes its channel count keeps the first one.
    if (pcm.samples.empty()) pcm.channels = block.channels;
    // A mono block in a stereo sound fills both channels; a stereo block in a mono one gives its
    // first channel.
    for (int i = 0; i < block.count; ++i)
      for (int ch = 0; ch < pcm.channels; ++ch)
        pcm.samples.push_back(block.samples[i * block.channels + std::min(ch, block.channels - 1)]);
  }
}

}  // namespace

void DecodeSoundData(const TSoundEncoding& encoding, std::span<const uint8_t> data, TPcm& pcm) {
  pcm.rate = encoding.rate;
  pcm.channels = encoding.stereo ? 2 : 1;
  switch (encoding.format) {
    case TSoundFormat::RawNative:  // stored in the byte order of the machines Flash ran on
    case TSoundFormat::RawLittleEndian:
      if (encoding.sixteenBit) {
        for (size_t i = 0; i + 1 < data.size(); i += 2) pcm.samples.push_back(int16_t(data[i] | data[i + 1] << 8));
      } else {
        // Silence is 128: byte 0 gives -32768 and 255 gives 32512.
        for (uint8_t byte : data) pcm.samples.push_back(int16_t((byte - 128) << 8));
      }
      break;
    case TSoundFormat::Adpcm:
      if (!data.empty()) DecodeAdpcm(data, pcm.channels, pcm.samples);
      break;
    case TSoundFormat::Mp3:
      DecodeMp3(data, pcm);
      break;
    case TSoundFormat::Nellymoser16k:
    case TSoundFormat::Nellymoser8k:
    case TSoundFormat::Nellymoser:
      DecodeNellymoser(data, pcm.samples);
      break;
    default:
      break;
  }
  pcm.samples.resize(pcm.Frames() * size_t(pcm.channels));  // whole frames only
}

TPcm DecodeSound(const TSoundDefinition& definition) {
  TPcm pcm;
  DecodeSoundData(definition.encoding, definition.data, pcm);
  size_t skip = std::min(pcm.Frames(), size_t(std::max<int>(definition.seekSamples, 0)));
  pcm.samples.erase(pcm.samples.begin(), pcm.samples.begin() + std::ptrdiff_t(skip * size_t(pcm.channels)));
  // A sample count of 0 sets no limit.
  if (definition.sampleCount && pcm.Frames() > definition.sampleCount)
    pcm.samples.resize(size_t(definition.sampleCount) * size_t(pcm.channels));
  return pcm;
}
