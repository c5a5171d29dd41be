// swftrace: runs a movie headless for N frames as fast as they compute and prints its trace output.
#include "SwfPlayer.h"
#include "TextUtil.h"

#include <cstdio>
#include <exception>
#include <memory>
#include <string>
#include <string_view>

namespace {

constexpr const char* kUsage =
    "usage: swftrace MOVIE [--frames N]\n"
    "Runs N frames (default 1; the first frame counts) and prints what the scripts trace.\n";

// Usage errors exit with 2, while a movie that can't be read makes main return 1, so a calling
// script can tell the two apart.
[[noreturn]] void Usage(const std::string& message) {
  std::fprintf(stderr, "swftrace: %s\n%s", message.c_str(), kUsage);
  std::exit(2);
}

}  // namespace

int main(int argc, char** argv) {
  std::string movie;
  long long frames = 1;
  for (int i = 1; i < argc; ++i) {
    std::string_view arg = argv[i];
    if (arg == "--frames") {
      if (i + 1 >= argc) Usage("missing value after --frames");
      // The increment consumes the value, so the loop doesn't take it for the movie; from here on
      // argv[i] is the value, which the error message quotes.
      auto n = ParseInteger(argv[++i]);
      if (!n || *n < 1 || *n > 1000000) Usage("bad value for --frames: " + std::string(argv[i]));
      frames = *n;
    } else if (arg == "-h" || arg == "--help") {
      // Help takes effect when the loop reaches it: a bad argument before it still ends in an
      // error, one after it is not looked at.
      std::fputs(kUsage, stdout);
      return 0;
    } else if (!arg.empty() && arg[0] == '-') {
      Usage("unknown option " + std::string(arg));
    } else if (movie.empty()) {
      movie = arg;
    } else {
      Usage("more than one movie given");
    }
  }
  // An empty argument passes the dash test and leaves the movie name empty, so it ends here too.
  if (movie.empty()) Usage("a movie is needed");
  std::shared_ptr<TSwfMovie> loaded;
  try {
    loaded = std::make_shared<TSwfMovie>(LoadMovie(movie));
  } catch (const std::exception& e) {
    std::fprintf(stderr, "swftrace: cannot read %s: %s\n", movie.c_str(), e.what());
    return 1;
  }
  auto print = [](const std::string& line) {
    // Written by length, so a zero byte inside a traced line doesn't cut it short.
    std::fwrite(line.data(), 1, line.size(), stdout);
    std::fputc('\n', stdout);
  };
  TSwfPlayer player(loaded, print);  // runs frame 1 as it is built
  // Counting starts at 1 because the constructor has run the first frame: --frames 3 ticks twice,
  // the default not at all.
  for (long long f = 1; f < frames; ++f) player.Tick();
  std::fflush(stdout);
  return 0;
}
