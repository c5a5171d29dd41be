// mp3dec FILE OUT: decodes FILE into OUT as raw signed 16-bit little-endian PCM, each frame in its
// own channel count (interleaved when stereo), after gapless trimming. Prints rate and channels.
#include "Mp3Decoder.h"

#include <cstdio>
#include <vector>

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fputs("usage: mp3dec FILE OUT\n", stderr);
    return 2;
  }
  mp3::TFileInput input(argv[1]);
  if (!input.IsOpen()) {
    std::fprintf(stderr, "mp3dec: cannot open %s\n", argv[1]);
    return 1;
  }
  std::FILE* out = std::fopen(argv[2], "wb");
  if (!out) {
    std::fprintf(stderr, "mp3dec: cannot write %s\n", argv[2]);
    return 1;
  }
  mp3::TDecoder decoder(input);
  mp3::TPcmBlock block;
  std::vector<unsigned char> bytes;
  int rate = 0, channels = 0;
  bool ok = true;
  while (decoder.Decode(block)) {
    if (!rate) rate = block.sampleRate, channels = block.channels;
    size_t values = size_t(block.count) * size_t(block.channels);
    bytes.resize(2 * values);
    for (size_t i = 0; i < values; ++i) {
      bytes[2 * i] = static_cast<unsigned char>(block.samples[i] & 0xFF);
      bytes[2 * i + 1] = static_cast<unsigned char>((block.samples[i] >> 8) & 0xFF);
    }
    ok = ok && std::fwrite(bytes.data(), 1, bytes.size(), out) == bytes.size();
  }
  ok = std::fclose(out) == 0 && ok;
  if (!ok) {
    std::fprintf(stderr, "mp3dec: writing %s failed\n", argv[2]);
    std::remove(argv[2]);
    return 1;
  }
  std::printf("%d Hz, %d channels\n", rate, channels);
  return 0;
}
