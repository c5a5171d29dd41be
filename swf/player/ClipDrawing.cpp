/*
 * Builds a shape out of pen moves, lines and curves. Lines, curves and the edges that close a fill
 * go through AddEdge, which stores an edge only while a fill is open or a line style is set, and
 * grows the bounds to match. Shape hands out a cached copy; a stored edge or a new fill drops the
 * cache, so copies already handed out stay untouched.
 */
#include "ClipDrawing.h"

#include <algorithm>
#include <cmath>

// Each fill opens a layer of its own, so it paints above whatever was drawn before it; lines
// drawn without a fill join the last layer.
TShapeLayer& TClipDrawing::Layer() {
  if (shape_.layers.empty()) shape_.layers.emplace_back();
  return shape_.layers.back();
}

void TClipDrawing::SetLineStyle(std::optional<TLineStyle> line) {
  line_ = std::move(line);
  // Indices count from 1 within a layer; 0 makes the next stroked edge add the new style.
  lineIndex_ = 0;
}

void TClipDrawing::BeginFill(const TFillStyle& fill) {
  EndFill();
  shape_.layers.emplace_back().fills.push_back(fill);
  lineIndex_ = 0;
  filling_ = true;
  startX_ = penX_;
  startY_ = penY_;
  published_.reset();
}

// The fill is closed with an edge back to where it started; that edge is not stroked.
void TClipDrawing::EndFill() {
  CloseContour();
  filling_ = false;
}

void TClipDrawing::CloseContour() {
  if (filling_ && (penX_ != startX_ || penY_ != startY_)) AddEdge(startX_, startY_, startX_, startY_, false, false);
}

void TClipDrawing::MoveTo(int32_t x, int32_t y) {
  CloseContour();
  penX_ = startX_ = x;
  penY_ = startY_ = y;
}

void TClipDrawing::LineTo(int32_t x, int32_t y) { AddEdge(x, y, x, y, false, true); }

void TClipDrawing::CurveTo(int32_t cx, int32_t cy, int32_t x, int32_t y) { AddEdge(cx, cy, x, y, true, true); }

void TClipDrawing::Include(double x, double y, double margin) {
  auto lo = [](double v) { return int32_t(std::floor(v)); };
  auto hi = [](double v) { return int32_t(std::ceil(v)); };
  TSwfRect r{lo(x - margin), hi(x + margin), lo(y - margin), hi(y + margin)};
  TSwfRect& b = shape_.bounds;
  // The first box replaces the zeroed bounds; merging with them would pull the origin into every
  // drawing.
  if (!hasBounds_) {
    b = r;
    hasBounds_ = true;
    return;
  }
  b.xMin = std::min(b.xMin, r.xMin);
  b.xMax = std::max(b.xMax, r.xMax);
  b.yMin = std::min(b.yMin, r.yMin);
  b.yMax = std::max(b.yMax, r.yMax);
}

// A curve's bounds take its extreme points, not its control point.
void TClipDrawing::AddEdge(int32_t cx, int32_t cy, int32_t x, int32_t y, bool curve, bool stroked) {
  bool lined = stroked && line_;
  // With neither fill nor stroke there is nothing to store: only the pen moves, and the published
  // shape stays valid.
  if (!filling_ && !lined) {
    penX_ = x;
    penY_ = y;
    return;
  }
  TShapeLayer& layer = Layer();
  if (layer.edges.size() >= kMaxEdgesPerShape) return;
  if (lined && lineIndex_ == 0) {
    layer.lines.push_back(*line_);
    lineIndex_ = uint16_t(layer.lines.size());
  }
  uint16_t fill = filling_ ? 1 : 0;
  layer.edges.push_back({penX_, penY_, cx, cy, x, y, curve, 0, fill, uint16_t(lined ? lineIndex_ : 0)});
  double margin = lined ? line_->widthTwips / 2.0 : 0;
  Include(penX_, penY_, margin);
  Include(x, y, margin);
  if (curve) {
    // The extreme lies where the derivative is zero: for 0, 100, 0 that is t = -100 / -200 = 0.5,
    // a value of 50. The ends are included above, so only t strictly between 0 and 1 counts.
    auto extreme = [](double p0, double c, double p1, double& t) {
      double d = p0 - 2 * c + p1;
      if (d == 0) return false;
      t = (p0 - c) / d;
      return t > 0 && t < 1;
    };
    double t;
    auto at = [&](double p0, double c, double p1) { return (1 - t) * (1 - t) * p0 + 2 * t * (1 - t) * c + t * t * p1; };
    if (extreme(penX_, cx, x, t)) Include(at(penX_, cx, x), at(penY_, cy, y), margin);
    if (extreme(penY_, cy, y, t)) Include(at(penX_, cx, x), at(penY_, cy, y), margin);
  }
  penX_ = x;
  penY_ = y;
  published_.reset();
}

const std::shared_ptr<const TShape>& TClipDrawing::Shape() const {
  if (!published_) {
    auto shape = std::make_shared<TShape>(shape_);
    TShapeLayer* layer = shape->layers.empty() ? nullptr : &shape->layers.back();
    // Only the copy gets the closing edge, so the open contour can go on from the pen.
    if (filling_ && (penX_ != startX_ || penY_ != startY_) && layer && layer->edges.size() < kMaxEdgesPerShape)
      layer->edges.push_back({penX_, penY_, startX_, startY_, startX_, startY_, false, 0, 1, 0});
    published_ = std::move(shape);
  }
  return published_;
}
