#pragma once
#include "SwfPlayer.h"
#include "SwfTypes.h"

#include <algorithm>
#include <climits>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

// Premultiplied BGRA pixels, rows top down, no padding.
struct TBgraImage {
  int width = 0, height = 0;
  std::vector<uint32_t> pixels;
};

// The pixels x0 <= x < x1, y0 <= y < y1.
struct TPixelRect {
  int x0 = INT_MAX, y0 = INT_MAX, x1 = INT_MIN, y1 = INT_MIN;
  bool Empty() const { return x0 >= x1 || y0 >= y1; }
  void Include(int x, int y, int count) {
    x0 = std::min(x0, x);
    x1 = std::max(x1, x + count);
    y0 = std::min(y0, y);
    y1 = std::max(y1, y + 1);
  }
  TPixelRect Within(const TPixelRect& r) const {
    return {std::max(x0, r.x0), std::max(y0, r.y0), std::min(x1, r.x1), std::min(y1, r.y1)};
  }
  void Include(const TPixelRect& r) {
    if (r.Empty()) return;
    x0 = std::min(x0, r.x0);
    y0 = std::min(y0, r.y0);
    x1 = std::max(x1, r.x1);
    y1 = std::max(y1, r.y1);
  }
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
  // Redraws only what changed since the last frame this renderer drew into `image` by this
  // call (objects placed, removed, moved, recoloured, morphed or drawn anew, masks and effects
  // with them), leaving the rest of the image as it was; anything else (another size, quality,
  // background or image) is drawn whole. Returns the rectangles redrawn: none when nothing
  // changed.
  std::vector<TPixelRect> RenderChanges(const TSwfPlayer& player, const TRenderOptions& options, TBgraImage& image);
private:
  struct TState;
  std::unique_ptr<TState> state_;
};
