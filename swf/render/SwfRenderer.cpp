#include "SwfRenderer.h"

#include "FlatShape_p.h"
#include "ClipDrawing.h"
#include "SwfEditText.h"
#include "Layer_p.h"
#include "Paint_p.h"
#include "Rasterizer_p.h"

#include <algorithm>
#include <cmath>
#include <deque>
#include <map>

constexpr size_t kMaxLayerNesting = 8;

struct TSwfRenderer::TState {
  TRasterizer raster;
  TQualityParams quality{};
  TBgraImage* image = nullptr;
  struct TMask {
    std::vector<uint8_t> cover;
    int x0 = 0, y0 = 0, x1 = -1, y1 = -1;  // what drawing it touched; the rest stays 0
  };
  std::vector<TMask> masks;
  size_t maskDepth = 0;
  uint8_t* building = nullptr;  // the mask being drawn, when drawing a mask layer
  // Objects with filters or a blend mode are drawn into a layer of their own, one per nesting
  // level, which is then filtered and blended into the image or the layer below it. Masks
  // from below `maskBase` weight the layer as a whole, not what is drawn into it.
  struct TLayer {
    std::vector<uint32_t> pixels;
    TPixelRect drawn;
  };
  std::deque<TLayer> layers;
  size_t layerDepth = 0, maskBase = 0;
  uint32_t* target = nullptr;  // the image or the current layer
  size_t objects = 0, lines = 0;
  TShapeCache shapes;
  TPaint paint;
  TLayerBuffer layerBuffer;
  const TSwfMovie* movie = nullptr;
  TBitmapCache bitmaps;
  // Halved copies of smoothed bitmaps drawn much smaller, by source: level 1 first. Past a third
  // of the bitmap cache's budget they are all dropped and made again as drawing needs them.
  std::map<std::shared_ptr<const TBitmapSource>, std::vector<TBitmap>> halves;
  size_t halvesBytes = 0;
  std::map<std::shared_ptr<const TMorphShape>, std::pair<uint16_t, std::shared_ptr<const TShape>>> morphs;  // the last ratio drawn
  bool smoothBitmaps = true;
  TSwfMatrix stage;  // stage twips to device pixels

  bool OverBudget() const { return objects > kMaxObjectsPerFrame || lines > kMaxLinesPerFrame; }
  const uint8_t* ActiveMask() const { return maskDepth > maskBase ? masks[maskDepth - 1].cover.data() : nullptr; }
  void FillCoverage(const std::vector<TSegment>& lines, bool nonZero, const TPaint* paint);
  void DrawShape(const std::shared_ptr<const TShape>& shape, const TSwfMatrix& device, const TColorTransform& cx,
                 size_t firstLayer = 0, size_t endLayer = SIZE_MAX);
  void DrawClip(const TMovieClip& clip, const TSwfMatrix& world, const TColorTransform& cx);
  void DrawObject(const TDisplayObject& object, const TSwfMatrix& world, const TColorTransform& cx);
  void DrawLayered(const TDisplayObject& object, const TSwfMatrix& world, const TColorTransform& cx);
  void DrawField(const TDisplayObject& object, const TSwfMatrix& world, const TColorTransform& cx);
  const std::shared_ptr<const TShape>& MorphShape(const TDisplayObject& object);
  bool FillPaint(const TFillStyle& fill, const TSwfMatrix& device, const TColorTransform& cx);
  void BeginMask();
  void EndMask();
};

// Sweeps the coverage of some lines into the image, or into the mask being built.
void TSwfRenderer::TState::FillCoverage(const std::vector<TSegment>& segments, bool nonZero, const TPaint* fillPaint) {
  for (const TSegment& l : segments) raster.Line(l.p0, l.p1);
  lines += raster.LineCount();
  int width = image->width;
  raster.Sweep(nonZero, quality, [&](int y, int x, int count, const uint8_t* coverage, bool full) {
    if (building) {
      TMask& mask = masks[maskDepth];
      if (mask.x1 < mask.x0) {
        mask.x0 = mask.x1 = x;
        mask.y0 = mask.y1 = y;
      }
      mask.x0 = std::min(mask.x0, x);
      mask.x1 = std::max(mask.x1, x + count - 1);
      mask.y0 = std::min(mask.y0, y);
      mask.y1 = std::max(mask.y1, y);
      uint8_t* m = building + size_t(y) * size_t(width) + size_t(x);
      if (full) std::fill_n(m, count, uint8_t(255));
      else for (int i = 0; i < count; ++i) m[i] = uint8_t(coverage[i] + (m[i] * (255 - coverage[i]) + 127) / 255);
    } else {
      if (layerDepth) layers[layerDepth - 1].drawn.Include(x, y, count);
      layerBuffer.AddSpan(y, x, count, coverage, full, *fillPaint);
    }
  });
}

// Each fill style is filled by itself from the shape flattened under this matrix (kept
// between frames). Paint order is fills in style order, then strokes above them, layer by
// layer; the layer buffer takes them front to back, so strokes come first, all in reverse.
void TSwfRenderer::TState::DrawShape(const std::shared_ptr<const TShape>& shape, const TSwfMatrix& device, const TColorTransform& cx,
                                     size_t firstLayer, size_t endLayer) {
  const TFlatShape& flat = shapes.Get(shape, device, quality.flatness);
  for (size_t i = firstLayer; i < std::min(endLayer, shape->layers.size()); ++i) {
    const TShapeLayer& layer = shape->layers[i];
    const TFlatLayer& lines = flat.layers[i];
    auto drawn = [](const std::vector<TSegment>& l) { return !l.empty(); };
    size_t paints = size_t(std::count_if(lines.strokes.begin(), lines.strokes.end(), drawn) + std::count_if(lines.fills.begin(), lines.fills.end(), drawn));
    layerBuffer.Target(target, ActiveMask(), paints == 1);
    for (size_t j = building ? 0 : layer.lines.size(); j >= 1 && !OverBudget(); --j) {
      const TLineStyle& style = layer.lines[j - 1];
      if (lines.strokes[j].empty()) continue;
      TFillStyle solid;
      solid.color = style.color;
      if (!FillPaint(style.fill ? *style.fill : solid, device, cx)) continue;
      FillCoverage(lines.strokes[j], true, &paint);
    }
    for (size_t f = layer.fills.size(); f >= 1 && !OverBudget(); --f) {
      if (lines.fills[f].empty()) continue;
      if (!building && !FillPaint(layer.fills[f - 1], device, cx)) continue;
      FillCoverage(lines.fills[f], shape->nonZero, &paint);
    }
    if (!building) layerBuffer.Composite();
  }
}

bool TSwfRenderer::TState::FillPaint(const TFillStyle& fill, const TSwfMatrix& device, const TColorTransform& cx) {
  if (fill.kind != TFillKind::Bitmap) return MakePaint(fill, device, cx, paint);
  auto it = movie->dictionary.find(fill.bitmapId);
  if (it == movie->dictionary.end()) return false;
  const TBitmap* bitmap = bitmaps.Get(it->second.bitmap);
  int level = bitmap && smoothBitmaps && fill.bitmapSmoothed ? BitmapLevel(*bitmap, device * fill.matrix, fill.bitmapClipped) : 0;
  if (level == 0) return MakePaint(fill, device, cx, paint, bitmap, smoothBitmaps);
  if (halvesBytes > kBitmapCacheBytes / 3) {
    halves.clear();
    halvesBytes = 0;
  }
  std::vector<TBitmap>& levels = halves[it->second.bitmap];
  while (levels.size() < size_t(level)) {
    levels.push_back(HalfBitmap(levels.empty() ? *bitmap : levels.back()));
    halvesBytes += levels.back().pixels.size() * sizeof(uint32_t);
  }
  TFillStyle scaled = fill;  // level pixels are 2^level bitmap pixels wide
  double side = std::ldexp(1.0, level);
  scaled.matrix.a *= side;
  scaled.matrix.b *= side;
  scaled.matrix.c *= side;
  scaled.matrix.d *= side;
  return MakePaint(scaled, device, cx, paint, &levels[size_t(level - 1)], smoothBitmaps);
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
  m.x0 = m.y0 = 0;
  m.x1 = m.y1 = -1;
  building = m.cover.data();
}

// A mask inside another mask's range shows only where both do.
void TSwfRenderer::TState::EndMask() {
  if (maskDepth > maskBase) {
    const TMask& outer = masks[maskDepth - 1];
    TMask& m = masks[maskDepth];
    size_t width = size_t(image->width);
    for (int y = m.y0; y <= m.y1; ++y) {
      size_t start = size_t(y) * width + size_t(m.x0);
      MultiplyCoverage(m.cover.data() + start, outer.cover.data() + start, size_t(m.x1 - m.x0 + 1));
    }
  }
  building = nullptr;
  ++maskDepth;
}

void TSwfRenderer::TState::DrawObject(const TDisplayObject& object, const TSwfMatrix& world, const TColorTransform& cx) {
  if (object.clip) DrawClip(*object.clip, world, cx);
  else if (object.shape && object.field) DrawField(object, world, cx);
  else if (object.shape) DrawShape(object.shape, world, cx);
  else if (object.morph) DrawShape(MorphShape(object), world, cx);
}

// The object drawn alone into a clear layer with no colour transform, which then goes through
// the transform as a whole (so that overlapping parts of a half see-through object do not show
// through each other), its filters in order and its blend mode. Past the nesting limit the
// effects are left out.
void TSwfRenderer::TState::DrawLayered(const TDisplayObject& object, const TSwfMatrix& world, const TColorTransform& cx) {
  if (layerDepth >= kMaxLayerNesting) return DrawObject(object, world, cx);
  if (layers.size() <= layerDepth) layers.emplace_back();
  TLayer& layer = layers[layerDepth];
  size_t size = size_t(image->width) * size_t(image->height);
  if (layer.pixels.size() != size) layer.pixels.assign(size, 0);
  layer.drawn = {};
  uint32_t* below = target;
  size_t base = maskBase;
  target = layer.pixels.data();
  maskBase = maskDepth;
  ++layerDepth;
  DrawObject(object, world, TColorTransform());
  --layerDepth;
  maskBase = base;
  target = below;
  TLayerImage pixels{layer.pixels.data(), image->width, image->height, layer.drawn};
  if (!cx.IsIdentity()) TransformLayer(pixels, cx);
  if (object.filters)
    for (const TFilter& filter : *object.filters) ApplyFilter(filter, stage.a * 20, stage.d * 20, pixels);
  BlendLayer(pixels, target, ActiveMask(), object.blendMode, layerDepth == 0);
  if (layerDepth) layers[layerDepth - 1].drawn.Include(pixels.area);
  const TPixelRect& used = pixels.area;
  for (int y = used.y0; y < used.y1; ++y)
    std::fill_n(layer.pixels.begin() + std::ptrdiff_t(size_t(y) * size_t(image->width) + size_t(used.x0)), used.x1 - used.x0, 0u);
}

// A text field's text (its shape's second layer) shows only inside its bounds less the gutter;
// its border and background (the first layer) are not cut.
void TSwfRenderer::TState::DrawField(const TDisplayObject& object, const TSwfMatrix& world, const TColorTransform& cx) {
  const TSwfRect& b = object.field->edit.bounds;
  double x0 = double(b.xMin) + kTextGutterTwips, x1 = double(b.xMax) - kTextGutterTwips;
  double y0 = double(b.yMin) + kTextGutterTwips, y1 = double(b.yMax) - kTextGutterTwips;
  if (building) return DrawShape(object.shape, world, cx);
  DrawShape(object.shape, world, cx, 0, 1);
  if (x0 >= x1 || y0 >= y1) return;
  auto corner = [&](double x, double y) { return TPointF{world.MapX(x, y), world.MapY(x, y)}; };
  TPointF p[] = {corner(x0, y0), corner(x1, y0), corner(x1, y1), corner(x0, y1)};
  std::vector<TSegment> box;
  for (size_t i = 0; i < 4; ++i) box.push_back({p[i], p[(i + 1) % 4]});
  BeginMask();
  FillCoverage(box, true, nullptr);
  EndMask();
  DrawShape(object.shape, world, cx, 1);
  --maskDepth;
}

// Morph shapes are rebuilt only when their ratio changes.
const std::shared_ptr<const TShape>& TSwfRenderer::TState::MorphShape(const TDisplayObject& object) {
  auto& [ratio, shape] = morphs[object.morph];
  if (!shape || ratio != object.ratio) {
    shape = std::make_shared<TShape>(MorphAt(*object.morph, object.ratio));
    ratio = object.ratio;
  }
  return shape;
}

namespace {

// Where a clip lies on the stage; false when it is not on the stage.
bool StagePlace(const TMovieClip& clip, const TSwfMatrix& stage, TSwfMatrix& out) {
  TSwfMatrix m;
  const TMovieClip* c = &clip;
  for (int steps = 0; c->parent; c = c->parent) {
    auto it = c->parent->displayList.find(c->depth);
    if (++steps > kMaxClipNesting || it == c->parent->displayList.end() || it->second.clip.get() != c) return false;
    m = it->second.matrix * m;
  }
  out = stage * m;
  return true;
}

}  // namespace

// What scripts drew, then the children in depth order; an object with a clip depth becomes a
// mask over the depths up to it. A clip given a mask by script shows only where that mask draws,
// and the mask itself is not drawn.
void TSwfRenderer::TState::DrawClip(const TMovieClip& clip, const TSwfMatrix& world, const TColorTransform& cx) {
  if (!building && !clip.maskedClip.expired()) return;
  TSwfMatrix maskPlace;
  auto mask = building ? nullptr : clip.mask.lock();
  if (mask && StagePlace(*mask, stage, maskPlace)) {
    BeginMask();
    DrawClip(*mask, maskPlace, TColorTransform());
    EndMask();
  } else {
    mask.reset();
  }
  if (clip.drawing && !clip.drawing->Empty()) DrawShape(clip.drawing->Shape(), world, cx);
  std::vector<uint16_t> pushed;
  for (const auto& [depth, object] : clip.displayList) {
    while (!pushed.empty() && depth > pushed.back()) {
      pushed.pop_back();
      --maskDepth;
    }
    if (++objects > kMaxObjectsPerFrame || OverBudget()) break;
    if (!object.visible && object.clipDepth == 0) continue;
    TSwfMatrix m = world * object.matrix;
    TColorTransform c = cx * object.colorTransform;
    if (object.clipDepth > 0) {
      if (building) continue;  // masks inside a mask are not part of it
      BeginMask();
      DrawObject(object, m, c);
      EndMask();
      pushed.push_back(object.clipDepth);
      continue;
    }
    bool layered = object.blendMode > TBlendMode::Normal || (object.filters && !object.filters->empty());
    if (layered && !building) DrawLayered(object, m, c);
    else DrawObject(object, m, c);
  }
  maskDepth -= pushed.size() + (mask ? 1 : 0);
}

// The stage is a whole number of pixels, the frame's size rounded: shown at that size a movie
// whose frame is not a whole number of pixels is drawn at one pixel per 20 twips, from the
// frame's corner, and scaled from there to other sizes.
TSwfMatrix StageMatrix(const TSwfRect& r, const TRenderOptions& o) {
  double w = std::round((double(r.xMax) - r.xMin) / 20), h = std::round((double(r.yMax) - r.yMin) / 20);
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
  m.tx = (o.width - w * sx) / 2 - r.xMin * m.a;
  m.ty = (o.height - h * sy) / 2 - r.yMin * m.d;
  return m;
}

TSwfRenderer::TSwfRenderer() : state_(std::make_unique<TState>()) {}
TSwfRenderer::~TSwfRenderer() = default;

void TSwfRenderer::Render(const TSwfPlayer& player, const TRenderOptions& options, TBgraImage& image) {
  const TSwfRect& rect = player.Movie().header.frameRect;
  TRenderOptions o = options;
  if (o.width <= 0 || o.height <= 0) {
    o.width = int(std::lround((double(rect.xMax) - rect.xMin) / 20));
    o.height = int(std::lround((double(rect.yMax) - rect.yMin) / 20));
  }
  o.width = std::clamp(o.width, 1, kMaxImageSide);
  o.height = std::clamp(o.height, 1, kMaxImageSide);
  image.width = o.width;
  image.height = o.height;
  TRgba background = o.background ? *o.background : player.Background().value_or(TRgba{255, 255, 255, 255});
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
  if (s.movie != &player.Movie()) {
    s.halves.clear();
    s.halvesBytes = 0;
  }
  // A morph only the cache still holds belongs to a movie that is gone (another may now sit at
  // its address).
  std::erase_if(s.morphs, [](const auto& entry) { return entry.first.use_count() == 1; });
  s.movie = &player.Movie();
  // Files before version 8 draw bitmaps unsmoothed, whatever their fills say.
  s.smoothBitmaps = s.quality.coverageLevels > 1 && player.Movie().header.version >= 8;
  s.maskDepth = s.maskBase = s.layerDepth = 0;
  s.target = image.pixels.data();
  s.building = nullptr;
  s.objects = s.lines = 0;
  s.stage = StageMatrix(rect, o);
  s.DrawClip(player.Root(), s.stage, TColorTransform());
  s.shapes.EndFrame();
  s.image = nullptr;
}
