/*
 * Draws the current state of a player into a premultiplied BGRA image. Render sizes and clears the
 * image, then walks the clip tree from the root, multiplying matrices and colour transforms on the
 * way down. Each shape layer becomes lines in the rasterizer, whose coverage spans go either to a
 * layer buffer that is then blended into the image, or to the mask being built. Finished masks
 * form a stack, and its top limits what is blended. Scratch buffers and caches live in the state
 * between calls, while the image is borrowed for one call.
 */
#include "SwfRenderer.h"

#include "Paint_p.h"
#include "Rasterizer_p.h"

#include <algorithm>
#include <cmath>
#include <map>

namespace {

// An edge as one fill sees it; swapping the ends of reversed edges puts the fill on the same side
// of its whole outline.
struct TEdgeRef {
  uint32_t index;
  bool reversed;
};

TPointF Map(const TSwfMatrix& m, int32_t x, int32_t y) {
  return {m.MapX(x, y), m.MapY(x, y)};
}

// The average scale of a transform, as strokes see it.
double MeanScale(const TSwfMatrix& m) {
  // This is the image of the vector (1, 1), whose own length is the square root of 2: a plain
  // scale by 2 gives sqrt((4 + 4) / 2) = 2. The lower bound below keeps StrokeWidth from dividing
  // by zero.
  double sx = m.a + m.c, sy = m.b + m.d;
  double s = std::sqrt((sx * sx + sy * sy) / 2);
  return std::isfinite(s) && s > 1e-9 ? s : 1e-9;
}

// Width in shape twips. Strokes that do not scale keep their width in pixels, and none is drawn
// thinner than one device pixel: hairlines (width 0) are exactly that.
double StrokeWidth(const TLineStyle& line, const TSwfMatrix& device) {
  double scale = MeanScale(device);
  // At scale 0.05 a line of 40 twips is 2 pixels and comes back as 40 twips, while width 0 is
  // raised to 1 pixel, or 20 twips. At scale 0.1 a line with both flags set stays at 2 pixels, so
  // it becomes 20 twips. One flag alone still scales.
  double pixels = line.noHScale && line.noVScale ? line.widthTwips / 20.0 : line.widthTwips * scale;
  return std::max(pixels, 1.0) / scale;
}

TStrokeStyle StrokeStyle(const TLineStyle& line, const TSwfMatrix& device) {
  auto cap = [](TCapStyle c) { return c == TCapStyle::None ? TStrokeCap::None : c == TCapStyle::Square ? TStrokeCap::Square : TStrokeCap::Round; };
  TStrokeStyle s;
  s.halfWidth = StrokeWidth(line, device) / 2;
  s.startCap = cap(line.startCap);
  s.endCap = cap(line.endCap);
  s.join = line.join == TJoinStyle::Bevel ? TStrokeJoin::Bevel : line.join == TJoinStyle::Miter ? TStrokeJoin::Miter : TStrokeJoin::Round;
  s.miterLimit = std::max(line.miterLimit, 1.0);
  return s;
}

}  // namespace

struct TSwfRenderer::TState {
  TRasterizer raster;
  TQualityParams quality{};
  TBgraImage* image = nullptr;
  struct TMask {
    std::vector<uint8_t> cover;
    int x0 = 0, y0 = 0, x1 = -1, y1 = -1;  // what drawing it touched; the rest stays 0
  };
  // A stack whose slots are reused: those below maskDepth are finished, and the one at maskDepth
  // is being built.
  std::vector<TMask> masks;
  size_t maskDepth = 0;
  uint8_t* building = nullptr;  // the mask being drawn, when drawing a mask layer
  size_t objects = 0, lines = 0;
  // Indexed by fill number, which starts at 1; slot 0 stays empty because 0 means no fill.
  std::vector<std::vector<TEdgeRef>> buckets;
  std::vector<TPointF> flat;
  TPaint paint;
  TLayerBuffer layerBuffer;
  const TSwfMovie* movie = nullptr;
  TBitmapCache bitmaps;
  std::map<std::shared_ptr<const TMorphShape>, std::pair<uint16_t, std::shared_ptr<const TShape>>> morphs;  // the last ratio drawn
  bool smoothBitmaps = true;

  // Tested between layers and line styles, so a layer already begun still gets its fills.
  bool OverBudget() const { return objects > kMaxObjectsPerFrame || lines > kMaxLinesPerFrame; }
  // The top mask is enough, since EndMask has already multiplied the outer ones into it.
  const uint8_t* ActiveMask() const { return maskDepth ? masks[maskDepth - 1].cover.data() : nullptr; }
  void AddEdge(const TSwfMatrix& device, const TShapeEdge& e, bool reversed);
  void FillCoverage(bool nonZero, const TPaint* paint);
  void DrawShape(const TShape& shape, const TSwfMatrix& device, const TColorTransform& cx);
  void DrawStrokes(const TShapeLayer& layer, const TSwfMatrix& device, const TColorTransform& cx);
  void DrawClip(const TMovieClip& clip, const TSwfMatrix& world, const TColorTransform& cx);
  void DrawObject(const TDisplayObject& object, const TSwfMatrix& world, const TColorTransform& cx);
  const TShape& MorphShape(const TDisplayObject& object);
  bool FillPaint(const TFillStyle& fill, const TSwfMatrix& device, const TColorTransform& cx);
  void BeginMask();
  void EndMask();
};

void TSwfRenderer::TState::AddEdge(const TSwfMatrix& device, const TShapeEdge& e, bool reversed) {
  // Mapping comes before flattening, so the tolerance is in device pixels and a curve drawn larger
  // is split finer.
  TPointF p0 = Map(device, e.x0, e.y0), p1 = Map(device, e.x1, e.y1);
  // Swapping the ends reverses a quadratic curve too; its control point stays the same.
  if (reversed) std::swap(p0, p1);
  if (!e.curve) {
    raster.Line(p0, p1);
    return;
  }
  flat.clear();
  FlattenQuad(p0, Map(device, e.cx, e.cy), p1, quality.flatness, flat);
  TPointF prev = p0;
  for (const TPointF& p : flat) {
    raster.Line(prev, p);
    prev = p;
  }
}

// Sweeps the accumulated coverage into the image, or into the mask being built.
void TSwfRenderer::TState::FillCoverage(bool nonZero, const TPaint* fillPaint) {
  lines += raster.LineCount();
  int width = image->width;
  raster.Sweep(nonZero, quality, [&](int y, int x, int count, const uint8_t* coverage) {
    if (building) {
      TMask& mask = masks[maskDepth];
      // The first span sets the box, as taking the minimum with the initial 0 would stretch it to
      // the image corner.
      if (mask.x1 < mask.x0) {
        mask.x0 = mask.x1 = x;
        mask.y0 = mask.y1 = y;
      }
      mask.x0 = std::min(mask.x0, x);
      mask.x1 = std::max(mask.x1, x + count - 1);
      mask.y0 = std::min(mask.y0, y);
      mask.y1 = std::max(mask.y1, y);
      uint8_t* m = building + size_t(y) * size_t(width) + size_t(x);
      // Joins coverage without passing 255: 128 over 128 gives 128 + (128 * 127 + 127) / 255 =
      // 192.
      for (int i = 0; i < count; ++i) m[i] = uint8_t(coverage[i] + (m[i] * (255 - coverage[i]) + 127) / 255);
    } else {
      layerBuffer.AddSpan(y, x, count, coverage, *fillPaint);
    }
  });
}

// Each fill style gathers its edges, those with the style on the left reversed, and is filled
// by itself. Paint order is fills in style order, then strokes above them, layer by layer; the
// layer buffer takes them front to back, so strokes come first and fills in reverse.
void TSwfRenderer::TState::DrawShape(const TShape& shape, const TSwfMatrix& device, const TColorTransform& cx) {
  for (const TShapeLayer& layer : shape.layers) {
    if (OverBudget()) return;
    buckets.resize(std::max(buckets.size(), layer.fills.size() + 1));
    for (size_t f = 0; f <= layer.fills.size(); ++f) buckets[f].clear();
    for (uint32_t i = 0; i < layer.edges.size(); ++i) {
      const TShapeEdge& e = layer.edges[i];
      // With the same fill on both sides the edge bounds nothing; it can still carry a stroke.
      if (e.fill0 == e.fill1) continue;
      if (e.fill1) buckets[e.fill1].push_back({i, false});
      if (e.fill0) buckets[e.fill0].push_back({i, true});
    }
    // Masks are made of fills alone, so strokes add nothing to them.
    if (!building) DrawStrokes(layer, device, cx);
    for (size_t f = layer.fills.size(); f >= 1; --f) {
      if (buckets[f].empty()) continue;
      // A mask needs no paint, so a fill whose paint cannot be made still masks. The test comes
      // before the edges are added, or a skipped fill would leave them in the rasterizer for the
      // next one.
      if (!building && !FillPaint(layer.fills[f - 1], device, cx)) continue;
      for (const TEdgeRef& ref : buckets[f]) AddEdge(device, layer.edges[ref.index], ref.reversed);
      FillCoverage(shape.nonZero, &paint);
    }
    // Blending after each layer puts later layers above earlier ones.
    if (!building) layerBuffer.CompositeInto(image->pixels.data(), ActiveMask());
  }
}

// Overwrites the shared paint, so the caller must sweep one fill before preparing the next. False
// leaves the fill out, as when its bitmap id is not in the dictionary.
bool TSwfRenderer::TState::FillPaint(const TFillStyle& fill, const TSwfMatrix& device, const TColorTransform& cx) {
  const TBitmap* bitmap = nullptr;
  if (fill.kind == TFillKind::Bitmap) {
    auto it = movie->dictionary.find(fill.bitmapId);
    if (it == movie->dictionary.end()) return false;
    bitmap = bitmaps.Get(it->second.bitmap);
  }
  return MakePaint(fill, device, cx, paint, bitmap, smoothBitmaps);
}

// Edges of one line style join into a polyline while each starts where the last one ended.
void TSwfRenderer::TState::DrawStrokes(const TShapeLayer& layer, const TSwfMatrix& device, const TColorTransform& cx) {
  if (layer.lines.empty()) return;
  struct TRun {
    TPolyline line;
    int32_t startX, startY, endX, endY;
  };
  std::vector<std::vector<TRun>> runs(layer.lines.size() + 1);
  // Strokes are outlined in shape twips, so the pixel tolerance is converted by the larger axis
  // scale: 0.25 pixel at scale 0.05 becomes 5 twips.
  double localFlatness = quality.flatness / std::max(std::hypot(device.a, device.b), std::hypot(device.c, device.d));
  for (const TShapeEdge& e : layer.edges) {
    if (!e.line) continue;
    auto& list = runs[e.line];
    // Only the latest run of the same style is compared, so edges of other styles in between do
    // not break a line. Coordinates are still integers here, which makes the match exact.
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
        // Inner points of a curve are marked smooth but its end is not, since that is a real
        // corner between edges. Points and marks must stay the same length.
        run.line.smooth.push_back(k + 1 < flat.size());
      }
    } else {
      run.line.points.push_back({double(e.x1), double(e.y1)});
      run.line.smooth.push_back(false);
    }
    run.endX = e.x1;
    run.endY = e.y1;
  }
  // Higher line styles lie on top and the layer buffer is filled front to back, so they go first.
  for (size_t j = layer.lines.size(); j >= 1; --j) {
    if (runs[j].empty() || OverBudget()) continue;
    const TLineStyle& style = layer.lines[j - 1];
    TStrokeStyle stroke = StrokeStyle(style, device);
    for (TRun& run : runs[j]) {
      // A run that returns to its exact start is closed unless the style forbids it; otherwise it
      // keeps its caps.
      run.line.closed = !style.noClose && run.startX == run.endX && run.startY == run.endY;
      StrokePolyline(run.line, stroke, localFlatness, device, raster);
    }
    TFillStyle solid;
    solid.color = style.color;
    MakePaint(solid, device, cx, paint);
    // Outlines overlap at joins and crossings, where the even-odd rule would leave holes. Sweeping
    // all runs of a style together also keeps a translucent line from darkening where it crosses
    // itself.
    FillCoverage(true, &paint);
  }
}

// Mask buffers are cleared and combined only where drawing them touched, not frame wide.
void TSwfRenderer::TState::BeginMask() {
  if (masks.size() <= maskDepth) masks.emplace_back();
  TMask& m = masks[maskDepth];
  size_t width = size_t(image->width), size = width * size_t(image->height);
  if (m.cover.size() != size) {
    m.cover.assign(size, 0);
  } else {
    for (int y = m.y0; y <= m.y1; ++y) std::fill_n(m.cover.begin() + std::ptrdiff_t(size_t(y) * width + size_t(m.x0)), m.x1 - m.x0 + 1, 0);
  }
  // Reset only after the clearing above has used the old box. Having x1 below x0 marks the box as
  // empty for FillCoverage.
  m.x0 = m.y0 = 0;
  m.x1 = m.y1 = -1;
  building = m.cover.data();
}

// A mask inside another mask's range shows only where both do.
void TSwfRenderer::TState::EndMask() {
  // Outside the box this mask is already 0, so the product is needed only inside it: 128 under 128
  // gives (16384 + 127) / 255 = 64.
  if (maskDepth > 0) {
    const TMask& outer = masks[maskDepth - 1];
    TMask& m = masks[maskDepth];
    size_t width = size_t(image->width);
    for (int y = m.y0; y <= m.y1; ++y)
      for (size_t i = size_t(y) * width + size_t(m.x0), end = i + size_t(m.x1 - m.x0 + 1); i < end; ++i)
        m.cover[i] = uint8_t((m.cover[i] * outer.cover[i] + 127) / 255);
  }
  building = nullptr;
  // Raising the depth last turns the finished slot into the active mask for the objects that
  // follow.
  ++maskDepth;
}

// The matrix and colour transform passed in already include the object's own; DrawClip has
// multiplied them.
void TSwfRenderer::TState::DrawObject(const TDisplayObject& object, const TSwfMatrix& world, const TColorTransform& cx) {
  if (object.clip) DrawClip(*object.clip, world, cx);
  else if (object.shape) DrawShape(*object.shape, world, cx);
  else if (object.morph) DrawShape(MorphShape(object), world, cx);
}

// Morph shapes are rebuilt only when their ratio changes.
const TShape& TSwfRenderer::TState::MorphShape(const TDisplayObject& object) {
  // There is one entry per morph definition, so objects showing it at different ratios replace
  // each other's shape. The returned reference holds until the next rebuild.
  auto& [ratio, shape] = morphs[object.morph];
  if (!shape || ratio != object.ratio) {
    shape = std::make_shared<TShape>(MorphAt(*object.morph, object.ratio));
    ratio = object.ratio;
  }
  return *shape;
}

// Children in depth order; an object with a clip depth becomes a mask over the depths up to it.
void TSwfRenderer::TState::DrawClip(const TMovieClip& clip, const TSwfMatrix& world, const TColorTransform& cx) {
  // Clip depths of the masks opened in this clip, innermost last.
  std::vector<uint16_t> pushed;
  for (const auto& [depth, object] : clip.displayList) {
    // A mask at depth 2 with clip depth 5 covers depths 3 to 5 and is taken off when depth 6 comes
    // up. One step in depth can end several masks.
    while (!pushed.empty() && depth > pushed.back()) {
      pushed.pop_back();
      --maskDepth;
    }
    // Leaves the loop rather than the method, so that masks opened here are still taken off below.
    if (++objects > kMaxObjectsPerFrame || OverBudget()) break;
    // An invisible mask is still drawn into its buffer, since it limits other objects without
    // showing itself.
    if (!object.visible && object.clipDepth == 0) continue;
    TSwfMatrix m = world * object.matrix;
    TColorTransform c = cx * object.colorTransform;
    if (object.clipDepth > 0) {
      // Only one mask can be under construction: starting another would clear the same slot and
      // redirect the spans.
      if (building) continue;  // masks inside a mask are not part of it
      BeginMask();
      DrawObject(object, m, c);
      EndMask();
      pushed.push_back(object.clipDepth);
      continue;
    }
    DrawObject(object, m, c);
  }
  // Masks that reach past the last object end with their clip and do not affect its siblings.
  maskDepth -= pushed.size();
}

// Maps stage twips to pixels and centres the frame. A frame of 550 by 400 pixels in an output of
// 1100 by 600 has scales 2 and 1.5; ShowAll takes 1.5, so tx is (1100 - 825) / 2 = 137.5 when xMin
// is 0, while NoBorder takes 2 and cuts 100 pixels off top and bottom.
TSwfMatrix StageMatrix(const TSwfRect& r, const TRenderOptions& o) {
  double w = (double(r.xMax) - r.xMin) / 20, h = (double(r.yMax) - r.yMin) / 20;
  // An empty frame would otherwise divide by zero.
  if (w <= 0 || h <= 0) w = h = 1;
  double sx = o.width / w, sy = o.height / h;
  if (o.scaleMode == TScaleMode::ShowAll) sx = sy = std::min(sx, sy);
  else if (o.scaleMode == TScaleMode::NoBorder) sx = sy = std::max(sx, sy);
  if (o.zoom > 0 && std::isfinite(o.zoom)) {
    sx *= o.zoom;
    sy *= o.zoom;
  }
  TSwfMatrix m;
  m.a = sx / 20;
  m.d = sy / 20;
  // Computed after the zoom, so zooming keeps the centre in place; the last term allows for a
  // frame that does not start at 0.
  m.tx = (o.width - w * sx) / 2 - r.xMin * m.a;
  m.ty = (o.height - h * sy) / 2 - r.yMin * m.d;
  return m;
}

TSwfRenderer::TSwfRenderer() : state_(std::make_unique<TState>()) {}
TSwfRenderer::~TSwfRenderer() = default;

void TSwfRenderer::Render(const TSwfPlayer& player, const TRenderOptions& options, TBgraImage& image) {
  const TSwfRect& rect = player.Movie().header.frameRect;
  TRenderOptions o = options;
  // If either side is missing, both come from the frame, at 20 twips to the pixel.
  if (o.width <= 0 || o.height <= 0) {
    o.width = int(std::lround((double(rect.xMax) - rect.xMin) / 20));
    o.height = int(std::lround((double(rect.yMax) - rect.yMin) / 20));
  }
  // Also turns an empty frame into an image of one pixel.
  o.width = std::clamp(o.width, 1, kMaxImageSide);
  o.height = std::clamp(o.height, 1, kMaxImageSide);
  image.width = o.width;
  image.height = o.height;
  TRgba background = o.background ? *o.background : player.Background().value_or(TRgba{255, 255, 255, 255});
  // The backdrop is opaque whatever alpha the chosen colour has.
  background.a = 255;
  image.pixels.assign(size_t(o.width) * size_t(o.height), PremultipliedBgra(background));

  TState& s = *state_;
  if (s.raster.Width() != o.width || s.raster.Height() != o.height) {
    s.raster.Reset(o.width, o.height);
    s.layerBuffer.Reset(o.width, o.height);
  }
  s.quality = QualityParams(o.quality);
  s.raster.SetCentreSampling(s.quality.coverageLevels == 1);
  s.image = &image;
  // Must come before the movie pointer is updated, as the comparison needs the old one.
  if (s.movie != &player.Movie()) s.morphs.clear();
  s.movie = &player.Movie();
  // Files before version 8 draw bitmaps unsmoothed, whatever their fills say.
  s.smoothBitmaps = s.quality.coverageLevels > 1 && player.Movie().header.version >= 8;
  s.maskDepth = 0;
  s.building = nullptr;
  // The drawing budget starts afresh with each call.
  s.objects = s.lines = 0;
  s.DrawClip(player.Root(), StageMatrix(rect, o), TColorTransform());
  s.image = nullptr;
}
