// swfsound MOVIE --frames N -o OUT.pcm: the movie's mixed sound over its first N frames, as raw
// signed 16-bit little-endian stereo samples at 44.1 kHz. Exit 0 on success, 1 when the movie
// cannot be read or the output not written, 2 for a wrong command line.
#include "MovieSound.h"
#include "PcmFile.h"
#include "SwfReader.h"

#include <cstdio>
#include <cstdlib>
#include <exception>
#include <string>
#include <vector>

namespace {

int Usage() {
  std::fputs("usage: swfsound MOVIE --frames N -o OUT.pcm\n", stderr);
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  std::string movie, output;
  long frames = -1;
  for (int i = 1; i < argc; ++i) {
    std::string arg = argv[i];
    if (arg == "--frames" && i + 1 < argc) {
      char* end = nullptr;
      frames = std::strtol(argv[++i], &end, 10);
      if (*end || frames < 0 || frames > 1000000) return Usage();
    } else if (arg == "-o" && i + 1 < argc) {
      output = argv[++i];
    } else if (movie.empty() && !arg.starts_with("-")) {
      movie = arg;
    } else {
      return Usage();
    }
  }
  if (movie.empty() || output.empty() || frames < 0) return Usage();
  std::vector<int16_t> samples;
  try {
    samples = MixMovie(ReadSwfFile(movie), int(frames));
  } catch (const std::exception& error) {
    std::fprintf(stderr, "swfsound: %s: %s\n", movie.c_str(), error.what());
    return 1;
  }
  if (!WritePcmFile(output, samples)) {
    std::fprintf(stderr, "swfsound: cannot write %s\n", output.c_str());
    return 1;
  }
  return 0;
}
