#pragma once
// Sound data of a movie to 16-bit samples at the source's own rate.
#include "SwfSound.h"

#include <cstdint>
#include <span>
#include <vector>

struct TPcm {
  double rate = 44100;
  int channels = 1;
  std::vector<int16_t> samples;  // interleaved when stereo
  size_t Frames() const { return samples.size() / size_t(channels); }
};

// Decodes uncompressed (8-bit unsigned or 16-bit little-endian), ADPCM, MP3 and Nellymoser data;
// Speex gives no samples. Appends to pcm, whose rate and channels it sets.
void DecodeSoundData(const TSoundEncoding& encoding, std::span<const uint8_t> data, TPcm& pcm);
// A defined sound: its samples without the MP3 seek samples, at most its sample count.
TPcm DecodeSound(const TSoundDefinition& definition);
