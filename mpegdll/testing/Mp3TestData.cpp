/*
 * Finds and loads sample streams, writes a small wave file and decodes a whole stream into memory
 * for comparison. DecodeAll takes the bytes ReadFileBytes returns and collects each block until
 * the decoder has no more.
 */
#include "Mp3TestData.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>

namespace mp3test {

std::string CorpusPath(const std::string& name) {
  const char* shared = std::getenv("QUILLORA_SHARED");
  return std::string(shared ? shared : "../../shared") + "/corpus/mp3/" + name;
}

std::vector<uint8_t> ReadFileBytes(const std::string& path) {
  // A file that cannot be opened gives an empty vector, not an error.
  std::ifstream in(path, std::ios::binary);
  return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

std::string TempName(const std::string& name) {
  const char* candidates[] = {std::getenv("TEMP"), std::getenv("TMPDIR")};
  for (const char* folder : candidates)
    if (folder && *folder) return std::string(folder) + "/" + name;
  return "/tmp/" + name;
}

// A short mono 16-bit wave file of silence.
std::string WriteSilentWave(const std::string& path, int milliseconds) {
  const int rate = 8000, frames = rate * milliseconds / 1000;
  auto put32 = [](std::FILE* f, uint32_t v) { for (int i = 0; i < 4; ++i) std::fputc(int(v >> (8 * i)) & 0xFF, f); };
  auto put16 = [](std::FILE* f, uint16_t v) { std::fputc(v & 0xFF, f), std::fputc(v >> 8, f); };
  std::FILE* f = std::fopen(path.c_str(), "wb");
  std::fputs("RIFF", f);
  // The RIFF size leaves out its own first 8 bytes: 36 bytes of header plus the data. 100 ms gives
  // 800 frames, 1600 data bytes and a size of 1636.
  put32(f, 36 + frames * 2);
  std::fputs("WAVEfmt ", f);
  put32(f, 16), put16(f, 1), put16(f, 1), put32(f, rate), put32(f, rate * 2), put16(f, 2), put16(f, 16);
  std::fputs("data", f);
  put32(f, frames * 2);
  for (int i = 0; i < frames; ++i) put16(f, 0);
  std::fclose(f);
  return path;
}

TDecoded DecodeAll(const std::vector<uint8_t>& bytes) {
  mp3::TMemoryInput input(bytes);
  mp3::TDecoder decoder(input);
  TDecoded out;
  mp3::TPcmBlock block;
  while (decoder.Decode(block)) {
    // Only the first block sets the format; later blocks may differ, which is why blockChannels
    // records the count for each one.
    if (out.channels == 0) {
      out.channels = block.channels;
      out.sampleRate = block.sampleRate;
    }
    out.blockChannels.push_back(block.channels);
    out.samples.insert(out.samples.end(), block.samples, block.samples + block.count * block.channels);
  }
  return out;
}

}  // namespace mp3test
