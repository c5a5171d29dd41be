// swfsoak CYCLES FRAMES MOVIE...: what the saver does with its playlist, without Windows: one
// renderer for the whole run, each movie read, played, drawn (1024 x 768) and its sound mixed for
// FRAMES frames, then let go for the next. Prints the resident memory after each cycle through
// the list, so memory the movies leave behind shows as growth from cycle to cycle. Figures only.
#include "MovieSound.h"
#include "SwfRenderer.h"

#include <cstdio>
#include <cstdlib>
#include <exception>
#include <fstream>
#include <string>
#include <vector>

namespace {

long ResidentKib() {
  std::ifstream status("/proc/self/status");
  for (std::string line; std::getline(status, line);)
    if (line.starts_with("VmRSS:")) return std::atol(line.c_str() + 6);
  return 0;
}

void PlayMovie(const std::string& fileName, int frames, TSwfRenderer& renderer, TBgraImage& image) {
  auto movie = std::make_shared<TSwfMovie>(DecodeMovie(ReadSwfFile(fileName)));
  TSwfPlayer player(movie);
  TMovieSound sound(movie->sounds);
  TSoundCueTracker cues;
  std::vector<int16_t> mixed(2 * kMixRate / 12);
  TRenderOptions options;
  options.width = 1024;
  options.height = 768;
  for (int frame = 0; frame < frames; ++frame) {
    renderer.Render(player, options, image);
    sound.Follow(player, cues);
    sound.Mix(mixed.data(), mixed.size() / 2);
    player.Tick();
  }
}

}  // namespace

int main(int argc, char** argv) {
  int cycles = argc > 3 ? std::atoi(argv[1]) : 0, frames = argc > 3 ? std::atoi(argv[2]) : 0;
  if (cycles <= 0 || frames <= 0) {
    std::fputs("usage: swfsoak CYCLES FRAMES MOVIE...\n", stderr);
    return 2;
  }
  TSwfRenderer renderer;
  TBgraImage image;
  for (int cycle = 1; cycle <= cycles; ++cycle) {
    for (int i = 3; i < argc; ++i) {
      try {
        PlayMovie(argv[i], frames, renderer, image);
      } catch (const std::exception& error) {
        std::fprintf(stderr, "swfsoak: %s: %s\n", argv[i], error.what());
        return 1;
      }
    }
    std::printf("cycle %d rss-kib %ld\n", cycle, ResidentKib());
    std::fflush(stdout);
  }
  return 0;
}
