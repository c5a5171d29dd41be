#pragma once
#include "SwfPlayer.h"
#include "SwfTypes.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

// Premultiplied BGRA pixels, rows top down, no padding.
struct TBgraImage {
  int width = 0, height = 0;
  std::vector<uint32_t> pixels;
};

enum class TScaleMode : int { ShowAll = 0, NoBorder = 1, ExactFit = 2 };

struct TRenderOptions {
  int width = 0, height = 0;
  TScaleMode scaleMode = TScaleMode::ShowAll;
  int quality = 1;  // 0 Low, 1 High, 2 Medium
  std::optional<TRgba> background;  // the host's colour wins over the movie's
  double zoom = 1;  // 1 shows the stage as the scale mode fits it; 0.5 shows twice as much
};

constexpr int kMaxImageSide = 16384;
constexpr size_t kMaxObjectsPerFrame = 200000;
constexpr size_t kMaxLinesPerFrame = 20000000;

TSwfMatrix StageMatrix(const TSwfRect& frameRect, const TRenderOptions& options);

// Draws the current frame of a player. Keeps its buffers between frames.
class TSwfRenderer {
public:
  TSwfRenderer();
  ~TSwfRenderer();
  TSwfRenderer(const TSwfRenderer&) = delete;
  TSwfRenderer& operator=(const TSwfRenderer&) = delete;
  void Render(const TSwfPlayer& player, const TRenderOptions& options, TBgraImage& image);
private:
  struct TState;
  std::unique_ptr<TState> state_;
};
