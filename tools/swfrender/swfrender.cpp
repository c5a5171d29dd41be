// swfrender: renders one frame of a movie to a PNG file.
#include "SwfRenderer.h"
#include "TextUtil.h"

#define STB_IMAGE_WRITE_IMPLEMENTATION
// Checks the whole command line before the movie is opened, plays the movie up to the wanted frame
// without drawing, then renders once and converts the pixels for the PNG writer. Errors end in
// Fail, which exits at once: status 2 with the usage for a bad command line, 1 for a movie that
// cannot be loaded or an output that cannot be written.
#define STBIW_WINDOWS_UTF8 0
#include <stb_image_write.h>

#include <cstdio>
#include <exception>
#include <memory>
#include <string>
#include <string_view>

namespace {

constexpr const char* kUsage =
    "usage: swfrender MOVIE -o OUT.png [--frames N] [--size WxH] [--scale-mode 0|1|2]\n"
    "                 [--quality 0|1|2] [--background 0xRRGGBB]\n"
    "Renders the frame shown after N frames have played (N = 1 is the first frame).\n";

struct TArguments {
  std::string movie, output;
  long long frames = 1;
  TRenderOptions options;
};

// Since it does not return, callers go on without an else: Number can read its value right after
// the check.
[[noreturn]] void Fail(const std::string& message, int code = 2) {
  std::fprintf(stderr, "swfrender: %s\n", message.c_str());
  if (code == 2) std::fputs(kUsage, stderr);
  std::exit(code);
}

// Both limits are allowed values.
long long Number(std::string_view text, long long low, long long high, const char* what) {
  auto value = ParseInteger(text);
  if (!value || *value < low || *value > high) Fail(std::string("bad value for ") + what + ": " + std::string(text));
  return *value;
}

TArguments ParseArguments(int argc, char** argv) {
  TArguments a;
  for (int i = 1; i < argc; ++i) {
    std::string_view arg = argv[i];
    auto value = [&]() -> std::string_view {
      if (i + 1 >= argc) Fail("missing value after " + std::string(arg));
      // Moves the loop's own index, so the value is not read again as an argument; even one that
      // starts with a dash is taken.
      return argv[++i];
    };
    if (arg == "-o") a.output = value();
    else if (arg == "--frames") a.frames = Number(value(), 1, 1000000, "--frames");
    else if (arg == "--scale-mode") a.options.scaleMode = TScaleMode(Number(value(), 0, 2, "--scale-mode"));
    else if (arg == "--quality") a.options.quality = int(Number(value(), 0, 2, "--quality"));
    else if (arg == "--size") {
      std::string_view size = value();
      // "640x480" splits at index 3 into 640 and 480.
      size_t x = size.find('x');
      if (x == std::string_view::npos) Fail("bad value for --size: " + std::string(size));
      a.options.width = int(Number(size.substr(0, x), 1, kMaxImageSide, "--size"));
      a.options.height = int(Number(size.substr(x + 1), 1, kMaxImageSide, "--size"));
    } else if (arg == "--background") {
      std::string_view text = value();
      if (text.substr(0, 2) == "0x" || text.substr(0, 2) == "0X") text.remove_prefix(2);
      else if (!text.empty() && text[0] == '#') text.remove_prefix(1);
      unsigned long rgb = 0;
      if (text.empty() || text.size() > 6 || text.find_first_not_of("0123456789abcdefABCDEF") != std::string_view::npos)
        Fail("bad value for --background: " + std::string(text));
      // The check above lets through one to six hex digits only, so stoul can neither throw nor
      // accept a sign. Short values fill from the low end: "FF" is pure blue.
      rgb = std::stoul(std::string(text), nullptr, 16);
      a.options.background = TRgba{uint8_t(rgb >> 16), uint8_t(rgb >> 8), uint8_t(rgb), 255};
    } else if (arg == "-h" || arg == "--help") {
      std::fputs(kUsage, stdout);
      std::exit(0);
    } else if (!arg.empty() && arg[0] == '-') Fail("unknown option " + std::string(arg));
    else if (a.movie.empty()) a.movie = arg;
    else Fail("more than one movie given");
  }
  // Tested after the loop because the movie and -o may come in either order.
  if (a.movie.empty() || a.output.empty()) Fail("a movie and -o OUT.png are needed");
  return a;
}

// The image is opaque (the background is drawn first), so premultiplied BGRA is plain colour.
bool WritePng(const std::string& fileName, const TBgraImage& image) {
  std::vector<uint8_t> rgba(image.pixels.size() * 4);
  for (size_t i = 0; i < image.pixels.size(); ++i) {
    uint32_t p = image.pixels[i];
    // Shifts pick the channels by value, whatever the byte order of the machine: 0xFF336699 is
    // written as 33 66 99 FF.
    rgba[i * 4] = uint8_t(p >> 16);
    rgba[i * 4 + 1] = uint8_t(p >> 8);
    rgba[i * 4 + 2] = uint8_t(p);
    rgba[i * 4 + 3] = 255;
  }
  return stbi_write_png(fileName.c_str(), image.width, image.height, 4, rgba.data(), image.width * 4) != 0;
}

}  // namespace

int main(int argc, char** argv) {
  TArguments args = ParseArguments(argc, argv);
  std::shared_ptr<TSwfMovie> movie;
  try {
    movie = std::make_shared<TSwfMovie>(LoadMovie(args.movie));
  } catch (const std::exception& e) {
    // Does not return, so the movie is set from here on.
    Fail(e.what(), 1);
  }
  TSwfPlayer player(movie);
  // Starts at 1 because a new player already stands on the first frame: N = 1 ticks not at all, N
  // = 3 twice.
  for (long long i = 1; i < args.frames; ++i) player.Tick();
  TBgraImage image;
  TSwfRenderer().Render(player, args.options, image);
  if (!WritePng(args.output, image)) Fail("cannot write " + args.output, 1);
  return 0;
}
