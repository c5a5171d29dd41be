// swfcompare: compares a rendering with a reference image, for the corpus score.
#include "TextUtil.h"

#define STB_IMAGE_IMPLEMENTATION
#define STB_IMAGE_WRITE_IMPLEMENTATION
#include <stb_image.h>
#include <stb_image_write.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace {

// Loads both pictures as plain RGB and passes over the reference twice: once to find its most
// common colour, once to measure every pixel against ours. The four figures go to stdout on one
// line. The exit status is 0 after any comparison, however poor the match, 1 when a file cannot be
// read or written, 2 for wrong arguments and 3 when the sizes differ.
constexpr const char* kUsage =
    "usage: swfcompare OURS.png REFERENCE.png [--tolerance N] [--diff DIFF.png]\n"
    "Prints the share of pixels whose every channel is within N (default 8) of the reference,\n"
    "the same share of the content pixels (those farther than N from the reference's most common\n"
    "colour), the PSNR in dB and the largest channel difference. Transparent pixels are put on white.\n";

// Three bytes per pixel, rows top to bottom without padding.
struct TImage {
  int width = 0, height = 0;
  std::vector<uint8_t> rgb;
};

bool LoadOnWhite(const char* fileName, TImage& image) {
  int channels = 0;
  // Asking for 4 channels makes stb add an alpha of 255 to files that have none, so p[3] can be
  // read for any file.
  std::unique_ptr<stbi_uc, void (*)(void*)> data(stbi_load(fileName, &image.width, &image.height, &channels, 4), &stbi_image_free);
  if (!data) return false;
  size_t count = size_t(image.width) * size_t(image.height);
  image.rgb.resize(count * 3);
  for (size_t i = 0; i < count; ++i) {
    const stbi_uc* p = data.get() + i * 4;
    // Adding 127 rounds to nearest before the division: black at alpha 128 gives (0 + 32385 + 127)
    // / 255 = 127.
    for (int k = 0; k < 3; ++k) image.rgb[i * 3 + size_t(k)] = uint8_t((p[k] * p[3] + 255 * (255 - p[3]) + 127) / 255);
  }
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::string> files;
  long long tolerance = 8;
  std::string diffName;
  for (int i = 1; i < argc; ++i) {
    std::string arg = argv[i];
    if (arg == "--tolerance" && i + 1 < argc) {
      auto value = ParseInteger(argv[++i]);
      if (!value || *value < 0 || *value > 255) {
        std::fputs(kUsage, stderr);
        return 2;
      }
      tolerance = *value;
    } else if (arg == "--diff" && i + 1 < argc) {
      diffName = argv[++i];
    } else {
      // An option in last place has no value and lands here too, so the file count is wrong and
      // the usage is printed.
      files.push_back(arg);
    }
  }
  if (files.size() != 2) {
    std::fputs(kUsage, stderr);
    return 2;
  }
  TImage ours, reference;
  for (int k = 0; k < 2; ++k)
    if (!LoadOnWhite(files[size_t(k)].c_str(), k ? reference : ours)) {
      std::fprintf(stderr, "swfcompare: cannot read %s\n", files[size_t(k)].c_str());
      return 1;
    }
  if (ours.width != reference.width || ours.height != reference.height) {
    std::printf("size %dx%d differs from %dx%d\n", ours.width, ours.height, reference.width, reference.height);
    return 3;
  }
  size_t count = size_t(ours.width) * size_t(ours.height), within = 0, content = 0, contentWithin = 0;
  std::map<uint32_t, size_t> colours;
  for (size_t i = 0; i < count; ++i)
    ++colours[uint32_t(reference.rgb[i * 3]) << 16 | uint32_t(reference.rgb[i * 3 + 1]) << 8 | reference.rgb[i * 3 + 2]];
  // On a tie the first key in map order wins, that is the smallest RGB value: black before white.
  uint32_t common = std::max_element(colours.begin(), colours.end(), [](auto& a, auto& b) { return a.second < b.second; })->first;
  double squares = 0;
  int largest = 0;
  std::vector<uint8_t> diff(count * 3);
  for (size_t i = 0; i < count; ++i) {
    int worst = 0;
    for (size_t k = 0; k < 3; ++k) {
      int d = std::abs(int(ours.rgb[i * 3 + k]) - int(reference.rgb[i * 3 + k]));
      worst = std::max(worst, d);
      squares += double(d) * d;
    }
    within += worst <= tolerance;
    int fromCommon = 0;
    for (size_t k = 0; k < 3; ++k)
      fromCommon = std::max(fromCommon, std::abs(int(reference.rgb[i * 3 + k]) - int((common >> (16 - 8 * k)) & 0xFF)));
    // Content is judged by the reference alone, so stray marks of ours on its background lower the
    // first share but not this one.
    if (fromCommon > tolerance) {
      ++content;
      contentWithin += worst <= tolerance;
    }
    largest = std::max(largest, worst);
    // Equal pixels come out white; a difference of 10 gives shade 215, and from 64 up the pixel is
    // pure red.
    uint8_t shade = uint8_t(255 - std::min(255, worst * 4));
    diff[i * 3] = 255;
    diff[i * 3 + 1] = diff[i * 3 + 2] = shade;
  }
  double mse = squares / double(count * 3);
  // Identical images would divide by zero, so 99 stands in. A difference of 1 in every channel
  // gives about 48.13 dB.
  double psnr = mse == 0 ? 99.0 : 10 * std::log10(255.0 * 255.0 / mse);
  if (!diffName.empty() && !stbi_write_png(diffName.c_str(), ours.width, ours.height, 3, diff.data(), ours.width * 3)) {
    std::fprintf(stderr, "swfcompare: cannot write %s\n", diffName.c_str());
    return 1;
  }
  // A reference of one flat colour has no content pixels and scores 1.
  double contentShare = content ? double(contentWithin) / double(content) : 1.0;
  std::printf("%.4f %.4f %.2f %d\n", double(within) / double(count), contentShare, psnr, largest);
  return 0;
}
