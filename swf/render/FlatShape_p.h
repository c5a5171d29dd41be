#pragma once
// Private to the renderer and its tests: shapes flattened into device-space lines, and the
// cache that keeps them between frames while a shape's matrix stays the same.
#include "Rasterizer_p.h"
#include "SwfShape.h"

#include <cstdint>
#include <memory>
#include <unordered_map>
#include <vector>

// One shape layer under one device matrix: the lines of each fill style (the style inside on
// their left, ready for either rule) and the outline of each line style's strokes (non-zero).
// Both are indexed by style number; index 0 stays empty.
struct TFlatLayer {
  std::vector<std::vector<TSegment>> fills, strokes;
  double x0 = 0, y0 = 0, x1 = -1, y1 = -1;  // what the lines span; empty when x1 < x0
  bool open = false;  // some fill does not close: its cover runs on to the right edge
};

struct TFlatShape {
  std::vector<TFlatLayer> layers;
  size_t segments = 0;
};

void FlattenShape(const TShape& shape, const TSwfMatrix& device, double flatness, TFlatShape& out);

// Entries live while some frame keeps drawing them: EndFrame drops those the frame did not
// use. A cached shape is held, so its address cannot come back as another shape. Shapes are
// never changed once drawn; a changed drawing is a new TShape.
class TShapeCache {
public:
  const TFlatShape& Get(const std::shared_ptr<const TShape>& shape, const TSwfMatrix& device, double flatness);
  void EndFrame();
  size_t Segments() const { return segments_; }
private:
  struct TEntry {
    std::shared_ptr<const TShape> shape;
    TSwfMatrix device;
    double flatness;
    uint64_t frame;
    TFlatShape flat;
  };
  std::unordered_map<const TShape*, std::vector<TEntry>> entries_;
  uint64_t frame_ = 0;
  size_t segments_ = 0;
  TFlatShape uncached_;  // past the memory bound, shapes are flattened here each time
};

constexpr size_t kMaxCachedSegments = size_t(4) << 20;  // 128 MB of lines
