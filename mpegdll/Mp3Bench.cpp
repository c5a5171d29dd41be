// mp3_bench FILE...: decode speed in seconds of audio per second of CPU time, per file and in
// all. Figures only; compare with `mpg123 -t` on the same files.
// mp3_bench --duration FILE: the seconds of audio in FILE.
#include "Mp3Decoder.h"

#include <ctime>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fputs("usage: mp3_bench FILE...\n", stderr);
    return 2;
  }
  if (argc == 3 && std::string(argv[1]) == "--duration") {
    std::ifstream in(argv[2], std::ios::binary);
    std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    mp3::TMemoryInput input(bytes);
    mp3::TStreamInfo info = mp3::TDecoder::Scan(input);
    std::printf("%.3f\n", info.sampleRate ? double(info.samples) / info.sampleRate : 0.0);
    return 0;
  }
  double totalAudio = 0, totalCpu = 0;
  for (int i = 1; i < argc; ++i) {
    std::ifstream in(argv[i], std::ios::binary);
    std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    double audio = 0;
    int rounds = 0;
    std::clock_t start = std::clock();
    do {  // at least 0.5 s of CPU per file, so the clock's grain does not matter
      mp3::TMemoryInput input(bytes);
      mp3::TDecoder decoder(input);
      mp3::TPcmBlock block;
      while (decoder.Decode(block)) audio += double(block.count) / block.sampleRate;
      ++rounds;
    } while (std::clock() - start < CLOCKS_PER_SEC / 2 && audio > 0);
    double cpu = double(std::clock() - start) / CLOCKS_PER_SEC;
    totalAudio += audio;
    totalCpu += cpu;
    std::printf("%-50s %8.1f s audio in %6.3f s CPU (%d rounds): %7.1f x real time\n", argv[i], audio, cpu, rounds,
                cpu > 0 ? audio / cpu : 0);
  }
  std::printf("all: %.1f s audio in %.3f s CPU: %.1f x real time\n", totalAudio, totalCpu,
              totalCpu > 0 ? totalAudio / totalCpu : 0);
  return 0;
}
