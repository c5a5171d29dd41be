#include "FlatShape_p.h"

#include <algorithm>
#include <cmath>

namespace {

TPointF Map(const TSwfMatrix& m, double x, double y) {
  return {m.MapX(x, y), m.MapY(x, y)};
}

// The average scale of a transform, as strokes see it.
double MeanScale(const TSwfMatrix& m) {
  double sx = m.a + m.c, sy = m.b + m.d;
  double s = std::sqrt((sx * sx + sy * sy) / 2);
  return std::isfinite(s) && s > 1e-9 ? s : 1e-9;
}

// Width in device pixels. A stroke that keeps its width under horizontal scaling (or vertical)
// follows only the other axis; one that keeps both keeps its width in pixels. None is drawn
// thinner than one device pixel: hairlines (width 0) are exactly that. Outlines are still built
// in the shape's space, so a stretched shape stretches its strokes' shape, as Flash draws them.
double StrokePixels(const TLineStyle& line, const TSwfMatrix& device) {
  double scale = line.noHScale ? std::hypot(device.c, device.d) : line.noVScale ? std::hypot(device.a, device.b) : MeanScale(device);
  if (line.noHScale && line.noVScale) scale = 1 / 20.0;
  return std::max(line.widthTwips * scale, 1.0);
}

TStrokeStyle StrokeStyle(const TLineStyle& line, const TSwfMatrix& device) {
  auto cap = [](TCapStyle c) { return c == TCapStyle::None ? TStrokeCap::None : c == TCapStyle::Square ? TStrokeCap::Square : TStrokeCap::Round; };
  TStrokeStyle s;
  s.halfWidth = StrokePixels(line, device) / MeanScale(device) / 2;
  s.startCap = cap(line.startCap);
  s.endCap = cap(line.endCap);
  s.join = line.join == TJoinStyle::Bevel ? TStrokeJoin::Bevel : line.join == TJoinStyle::Miter ? TStrokeJoin::Miter : TStrokeJoin::Round;
  s.miterLimit = std::max(line.miterLimit, 1.0);
  return s;
}

// Pixel hinting outlines a stroke in device pixels, a whole number of them wide, with its
// points on pixel centres when that number is odd and on pixel corners when it is even, so the
// stroke's edges fall between pixels.
void StrokeHinted(TPolyline line, const TLineStyle& style, TStrokeStyle stroke, double flatness, const TSwfMatrix& device,
                  std::vector<TSegment>& out) {
  double pixels = std::round(StrokePixels(style, device));
  double offset = std::fmod(pixels, 2.0) == 1 ? 0.5 : 0;
  for (TPointF& p : line.points) {
    p = {device.MapX(p.x, p.y), device.MapY(p.x, p.y)};
    p = {std::floor(p.x - offset + 0.5) + offset, std::floor(p.y - offset + 0.5) + offset};
  }
  stroke.halfWidth = pixels / 2;
  StrokePolyline(line, stroke, flatness, TSwfMatrix(), out);
}

// A point's share of a fill's balance: the fill's edges close into loops when every point is
// left as often as it is reached, which the sum over the edges tells (a 64-bit mix per point).
uint64_t PointKey(int32_t x, int32_t y) {
  uint64_t v = (uint64_t(uint32_t(x)) << 32 | uint32_t(y)) * 0x9E3779B97F4A7C15ull;
  v ^= v >> 31;
  return v * 0xBF58476D1CE4E5B9ull;
}

void FlattenFills(const TShapeLayer& layer, const TSwfMatrix& device, double flatness, TFlatLayer& out) {
  out.fills.assign(layer.fills.size() + 1, {});
  std::vector<uint64_t> balance(out.fills.size(), 0);
  std::vector<TPointF> flat;
  auto add = [&](std::vector<TSegment>& lines, const TShapeEdge& e, bool reversed) {
    TPointF p0 = Map(device, e.x0, e.y0), p1 = Map(device, e.x1, e.y1);
    if (reversed) std::swap(p0, p1);
    if (!e.curve) {
      lines.push_back({p0, p1});
      return;
    }
    flat.clear();
    FlattenQuad(p0, Map(device, e.cx, e.cy), p1, flatness, flat);
    TPointF prev = p0;
    for (const TPointF& p : flat) {
      lines.push_back({prev, p});
      prev = p;
    }
  };
  for (const TShapeEdge& e : layer.edges) {
    if (e.fill0 == e.fill1) continue;
    uint64_t step = PointKey(e.x1, e.y1) - PointKey(e.x0, e.y0);
    if (e.fill1 && e.fill1 < out.fills.size()) {
      add(out.fills[e.fill1], e, false);
      balance[e.fill1] += step;
    }
    if (e.fill0 && e.fill0 < out.fills.size()) {
      add(out.fills[e.fill0], e, true);
      balance[e.fill0] -= step;
    }
  }
  out.open = std::any_of(balance.begin(), balance.end(), [](uint64_t b) { return b != 0; });
}

void IncludeLines(const std::vector<TSegment>& lines, TFlatLayer& out) {
  for (const TSegment& l : lines)
    for (const TPointF& p : {l.p0, l.p1}) {
      if (!std::isfinite(p.x) || !std::isfinite(p.y)) continue;
      if (out.x1 < out.x0) {
        out.x0 = out.x1 = p.x;
        out.y0 = out.y1 = p.y;
      }
      out.x0 = std::min(out.x0, p.x);
      out.x1 = std::max(out.x1, p.x);
      out.y0 = std::min(out.y0, p.y);
      out.y1 = std::max(out.y1, p.y);
    }
}

// Edges of one line style join into a polyline while each starts where the last one ended.
void FlattenStrokes(const TShapeLayer& layer, const TSwfMatrix& device, double flatness, TFlatLayer& out) {
  out.strokes.assign(layer.lines.size() + 1, {});
  if (layer.lines.empty()) return;
  struct TRun {
    TPolyline line;
    int32_t startX, startY, endX, endY;
  };
  std::vector<std::vector<TRun>> runs(layer.lines.size() + 1);
  double localFlatness = flatness / std::max(std::hypot(device.a, device.b), std::hypot(device.c, device.d));
  std::vector<TPointF> flat;
  for (const TShapeEdge& e : layer.edges) {
    if (!e.line || e.line >= runs.size()) continue;
    auto& list = runs[e.line];
    if (list.empty() || list.back().endX != e.x0 || list.back().endY != e.y0) {
      list.push_back({});
      list.back().startX = e.x0;
      list.back().startY = e.y0;
      list.back().line.points.push_back({double(e.x0), double(e.y0)});
      list.back().line.smooth.push_back(false);
    }
    TRun& run = list.back();
    if (e.curve) {
      flat.clear();
      FlattenQuad({double(e.x0), double(e.y0)}, {double(e.cx), double(e.cy)}, {double(e.x1), double(e.y1)}, localFlatness, flat);
      for (size_t k = 0; k < flat.size(); ++k) {
        run.line.points.push_back(flat[k]);
        run.line.smooth.push_back(k + 1 < flat.size());
      }
    } else {
      run.line.points.push_back({double(e.x1), double(e.y1)});
      run.line.smooth.push_back(false);
    }
    run.endX = e.x1;
    run.endY = e.y1;
  }
  for (size_t j = 1; j < runs.size(); ++j) {
    const TLineStyle& style = layer.lines[j - 1];
    TStrokeStyle stroke = StrokeStyle(style, device);
    for (TRun& run : runs[j]) {
      run.line.closed = !style.noClose && run.startX == run.endX && run.startY == run.endY;
      if (style.pixelHinting) StrokeHinted(run.line, style, stroke, flatness, device, out.strokes[j]);
      else StrokePolyline(run.line, stroke, localFlatness, device, out.strokes[j]);
    }
  }
}

}  // namespace

void FlattenShape(const TShape& shape, const TSwfMatrix& device, double flatness, TFlatShape& out) {
  out.layers.resize(shape.layers.size());
  out.segments = 0;
  for (size_t i = 0; i < shape.layers.size(); ++i) {
    FlattenFills(shape.layers[i], device, flatness, out.layers[i]);
    FlattenStrokes(shape.layers[i], device, flatness, out.layers[i]);
    TFlatLayer& flat = out.layers[i];
    flat.x0 = flat.y0 = 0;
    flat.x1 = flat.y1 = -1;
    for (const auto* styles : {&flat.fills, &flat.strokes})
      for (const auto& lines : *styles) {
        out.segments += lines.size();
        IncludeLines(lines, flat);
      }
  }
}

const TFlatShape& TShapeCache::Get(const std::shared_ptr<const TShape>& shape, const TSwfMatrix& device, double flatness) {
  std::vector<TEntry>& list = entries_[shape.get()];
  for (TEntry& e : list) {
    if (e.device == device && e.flatness == flatness) {
      e.frame = frame_;
      return e.flat;
    }
  }
  if (segments_ >= kMaxCachedSegments) {
    FlattenShape(*shape, device, flatness, uncached_);
    return uncached_;
  }
  list.push_back({shape, device, flatness, frame_, {}});
  FlattenShape(*shape, device, flatness, list.back().flat);
  segments_ += list.back().flat.segments;
  return list.back().flat;
}

void TShapeCache::EndFrame() {
  for (auto it = entries_.begin(); it != entries_.end();) {
    std::erase_if(it->second, [&](const TEntry& e) {
      if (e.frame == frame_) return false;
      segments_ -= e.flat.segments;
      return true;
    });
    it = it->second.empty() ? entries_.erase(it) : std::next(it);
  }
  ++frame_;
}
