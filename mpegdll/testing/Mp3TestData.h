#pragma once
// Helpers shared by the decoder's tests: the reference corpus and whole-stream decoding.
#include "Mp3Decoder.h"

#include <cstdint>
#include <string>
#include <vector>

namespace mp3test {

std::string CorpusPath(const std::string& name);
std::vector<uint8_t> ReadFileBytes(const std::string& path);
// A file name in the system's temporary folder.
std::string TempName(const std::string& name);
// A short mono 16-bit wave file of silence.
std::string WriteSilentWave(const std::string& path, int milliseconds);

struct TDecoded {
  std::vector<int16_t> samples;  // every block in its own channel count
  std::vector<int> blockChannels;
  int channels = 0;  // of the first block
  int sampleRate = 0;
  size_t SamplesPerChannel() const { return channels ? samples.size() / size_t(channels) : 0; }
};

TDecoded DecodeAll(const std::vector<uint8_t>& bytes);

}  // namespace mp3test
