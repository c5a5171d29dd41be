#pragma once
// Test helper: plays and renders movies given as bytes.
#include "SwfRenderer.h"
#include "SwfTestBuilder_p.h"

#include <memory>
#include <string>
#include <vector>

inline std::shared_ptr<TSwfMovie> MovieOf(const std::vector<uint8_t>& bytes) {
  return std::make_shared<TSwfMovie>(DecodeMovie(ReadSwfBytes(bytes)));
}

// What a movie (of that file version) whose frames hold these action lists prints by trace over its
// first frame and `ticks` more.
inline std::string TraceOf(const std::vector<std::vector<uint8_t>>& frameActions, int ticks = 0, uint8_t version = 10) {
  std::vector<uint8_t> tags;
  for (auto& actions : frameActions) tags = Join({tags, DoAction(actions), ShowFrame()});
  std::string out;
  TSwfPlayer player(MovieOf(Movie(Join({tags, End()}), 20, 20, false, version)), [&](const std::string& line) { out += line + "\n"; });
  for (int i = 0; i < ticks; ++i) player.Tick();
  return out;
}

inline TBgraImage RenderFrame(TSwfPlayer& player, int quality = 1, int width = 0, int height = 0) {
  TRenderOptions o;
  o.quality = quality;
  o.width = width;
  o.height = height;
  TBgraImage image;
  TSwfRenderer().Render(player, o, image);
  return image;
}

inline TRgba PixelAt(const TBgraImage& image, int x, int y) {
  uint32_t p = image.pixels[size_t(y) * size_t(image.width) + size_t(x)];
  return {uint8_t(p >> 16), uint8_t(p >> 8), uint8_t(p), uint8_t(p >> 24)};
}

inline const TRgba kRed{255, 0, 0, 255}, kGreen{0, 255, 0, 255}, kBlue{0, 0, 255, 255}, kWhite{255, 255, 255, 255};
