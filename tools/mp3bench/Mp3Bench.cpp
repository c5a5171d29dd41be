// mp3_bench FILE...: decode speed in seconds of audio per second of CPU time, per file and in
// all. Figures only; compare with `mpg123 -t` on the same files.
// mp3_bench --music SECONDS OUT.wav: a music-like 44.1 kHz stereo signal (chords changing every
// quarter second over a little noise) for an encoder to make a realistic stream of.
#include "Mp3Decoder.h"

#include <cmath>
#include <cstdlib>
#include <ctime>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <numbers>
#include <string>
#include <vector>

namespace {

void PutLe(std::vector<uint8_t>& out, uint32_t value, int bytes) {
  for (int i = 0; i < bytes; ++i) out.push_back(uint8_t(value >> (8 * i)));
}

int WriteMusic(double seconds, const char* path) {
  constexpr int kRate = 44100;
  const uint32_t frames = uint32_t(seconds * kRate);
  std::vector<uint8_t> wav;
  wav.insert(wav.end(), {'R', 'I', 'F', 'F'});
  PutLe(wav, 36 + frames * 4, 4);
  wav.insert(wav.end(), {'W', 'A', 'V', 'E', 'f', 'm', 't', ' '});
  for (uint32_t field : {16u, 1u | 2u << 16, uint32_t(kRate), uint32_t(kRate * 4), 4u | 16u << 16}) PutLe(wav, field, 4);
  wav.insert(wav.end(), {'d', 'a', 't', 'a'});
  PutLe(wav, frames * 4, 4);
  std::srand(18);
  double phases[4] = {}, notes[4] = {};
  const int chordFrames = kRate / 4;
  for (uint32_t n = 0; n < frames; ++n) {
    int inChord = int(n % chordFrames);
    if (inChord == 0) {
      double root = 110 * std::pow(2.0, (std::rand() % 24) / 12.0);
      const double ratios[4] = {1, 1.25, 1.5, 2};
      for (int k = 0; k < 4; ++k) notes[k] = root * ratios[k];
    }
    double decay = 1 - 0.6 * inChord / chordFrames, sides[2] = {};
    for (int k = 0; k < 4; ++k) {
      phases[k] += notes[k] / kRate;
      double x = 2 * std::numbers::pi * phases[k];
      sides[k & 1] += std::sin(x) + 0.3 * std::sin(2 * x);
    }
    double noise = double(std::rand()) / RAND_MAX - 0.5;
    for (double side : sides) {
      double sample = (0.2 * side + 0.1 * noise) * decay * 20000;
      PutLe(wav, uint32_t(int16_t(std::lround(std::fmax(-32767, std::fmin(32767, sample))))), 2);
    }
  }
  std::FILE* out = std::fopen(path, "wb");
  bool ok = out && std::fwrite(wav.data(), 1, wav.size(), out) == wav.size();
  ok = out && std::fclose(out) == 0 && ok;
  if (!ok) std::fprintf(stderr, "mp3_bench: cannot write %s\n", path);
  return ok ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fputs("usage: mp3_bench FILE... | mp3_bench --music SECONDS OUT.wav\n", stderr);
    return 2;
  }
  if (argc == 4 && std::string(argv[1]) == "--music") return WriteMusic(std::atof(argv[2]), argv[3]);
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
