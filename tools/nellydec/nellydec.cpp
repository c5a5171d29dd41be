// nellydec BLOCKS -o OUT.pcm: decodes a file of Nellymoser blocks (64 bytes each, one stream) with
// the movie engine's decoder to raw signed 16-bit little-endian mono samples, and prints the time
// the decoding took (wall clock: run it on a quiet machine). Exit 0 on success, 1 when a file cannot be read or written, 2 for a
// wrong command line.
#include "Nellymoser.h"
#include "PcmFile.h"

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace {

bool ReadAll(const std::string& fileName, std::vector<uint8_t>& bytes) {
  std::FILE* in = std::fopen(fileName.c_str(), "rb");
  if (!in) return false;
  uint8_t buffer[65536];
  for (size_t got; (got = std::fread(buffer, 1, sizeof buffer, in)) > 0;) bytes.insert(bytes.end(), buffer, buffer + got);
  const bool ok = !std::ferror(in);
  std::fclose(in);
  return ok;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 4 || std::string(argv[2]) != "-o") {
    std::fputs("usage: nellydec BLOCKS -o OUT.pcm\n", stderr);
    return 2;
  }
  std::vector<uint8_t> blocks;
  if (!ReadAll(argv[1], blocks)) {
    std::fprintf(stderr, "nellydec: cannot read %s\n", argv[1]);
    return 1;
  }
  std::vector<int16_t> samples;
  const auto start = std::chrono::steady_clock::now();
  DecodeNellymoser(blocks, samples);
  const std::chrono::duration<double> seconds = std::chrono::steady_clock::now() - start;
  if (!WritePcmFile(argv[3], samples)) {
    std::fprintf(stderr, "nellydec: cannot write %s\n", argv[3]);
    return 1;
  }
  std::printf("%zu samples in %.3f s\n", samples.size(), seconds.count());
  return 0;
}
