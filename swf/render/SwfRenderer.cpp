#include "SwfRenderer.h"

#include "FlatShape_p.h"
#include "ClipDrawing.h"
#include "SwfEditText.h"
#include "Layer_p.h"
#include "Paint_p.h"
#include "Rasterizer_p.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <deque>
#include <map>
#include <unordered_map>

constexpr size_t kMaxLayerNesting = 8;
constexpr size_t kMaxChangedRects = 8;

namespace {

// Keys of what a frame draws: one 64-bit mix of every value that decides the pixels.
uint64_t Mix(uint64_t h, uint64_t v) {
  h ^= v + 0x9E3779B97F4A7C15ull + (h << 6) + (h >> 2);
  h ^= h >> 31;
  h *= 0xBF58476D1CE4E5B9ull;
  return h ^ (h >> 29);
}

uint64_t MixDouble(uint64_t h, double v) {
  uint64_t bits;
  std::memcpy(&bits, &v, sizeof bits);
  return Mix(h, bits);
}

uint64_t MixMatrix(uint64_t h, const TSwfMatrix& m) {
  for (double v : {m.a, m.b, m.c, m.d, m.tx, m.ty}) h = MixDouble(h, v);
  return h;
}

uint64_t MixTransform(uint64_t h, const TColorTransform& cx) {
  for (int i = 0; i < 4; ++i) h = Mix(Mix(h, uint64_t(uint32_t(cx.mult[i]))), uint64_t(uint32_t(cx.add[i])));
  return h;
}

// One thing a frame draws, in drawing order: what it draws and where.
struct TDrawn {
  uint64_t key;
  TPixelRect rect;
};

// Entries both frames have, in the same order, draw the same pixels; the others are redrawn
// where they were and where they are. A pixel no redrawn rectangle holds is drawn by the same
// entries in the same order, so it keeps its value.
std::vector<TPixelRect> ChangedRects(const std::vector<TDrawn>& before, const std::vector<TDrawn>& after) {
  size_t head = 0, tail = 0;
  while (head < before.size() && head < after.size() && before[head].key == after[head].key) ++head;
  while (tail < before.size() - head && tail < after.size() - head &&
         before[before.size() - 1 - tail].key == after[after.size() - 1 - tail].key)
    ++tail;
  std::unordered_map<uint64_t, std::vector<size_t>> places;  // where each key was, in order
  for (size_t i = head; i < before.size() - tail; ++i) places[before[i].key].push_back(i);
  std::vector<bool> kept(before.size());
  std::vector<TPixelRect> rects;
  size_t next = head;  // entries kept keep their order: each lies after the last one kept
  for (size_t j = head; j < after.size() - tail; ++j) {
    if (auto it = places.find(after[j].key); it != places.end()) {
      auto k = std::lower_bound(it->second.begin(), it->second.end(), next);
      if (k != it->second.end()) {
        kept[*k] = true;
        next = *k + 1;
        continue;
      }
    }
    rects.push_back(after[j].rect);
  }
  for (size_t i = head; i < before.size() - tail; ++i)
    if (!kept[i]) rects.push_back(before[i].rect);
  return rects;
}

int64_t Area(const TPixelRect& r) {
  return int64_t(r.x1 - r.x0) * int64_t(r.y1 - r.y0);
}

// Rectangles within the frame, joined where little is wasted (each costs a walk of the display
// list), then joined pair by pair, the least waste first, down to a few.
std::vector<TPixelRect> JoinRects(const std::vector<TPixelRect>& changed, const TPixelRect& frame) {
  constexpr int64_t kSlack = 128 * 128;
  std::vector<TPixelRect> rects;
  TPixelRect all;
  for (const TPixelRect& r : changed) {
    TPixelRect inside = r.Within(frame);
    if (inside.Empty()) continue;
    rects.push_back(inside);
    all.Include(inside);
  }
  if (rects.size() > 64) return {all};
  auto waste = [](const TPixelRect& a, const TPixelRect& b) {
    TPixelRect u = a;
    u.Include(b);
    return Area(u) - Area(a) - Area(b);
  };
  for (bool joined = true; joined;) {
    joined = false;
    for (size_t i = 0; i < rects.size(); ++i)
      for (size_t j = i + 1; j < rects.size(); ++j)
        if (waste(rects[i], rects[j]) <= kSlack) {
          rects[i].Include(rects[j]);
          rects.erase(rects.begin() + std::ptrdiff_t(j));
          joined = true;
          --j;
        }
  }
  while (rects.size() > kMaxChangedRects) {
    size_t bi = 0, bj = 1;
    for (size_t i = 0; i < rects.size(); ++i)
      for (size_t j = i + 1; j < rects.size(); ++j)
        if (waste(rects[i], rects[j]) < waste(rects[bi], rects[bj])) {
          bi = i;
          bj = j;
        }
    rects[bi].Include(rects[bj]);
    rects.erase(rects.begin() + std::ptrdiff_t(bj));
  }
  return rects;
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
  TPixelRect clip;  // the pixels being drawn; objects outside it are passed over

  // Recording: instead of drawing, each object is written down as what it draws (a key) and
  // where (a rectangle). Those that differ from the last frame's are what changed. A mask's
  // drawing goes into the key of everything it masks; an object drawn through a layer is one
  // entry, its rectangle grown by its filters' reach.
  bool recording = false;
  std::vector<TDrawn> drawn, lastDrawn;
  std::vector<std::shared_ptr<const void>> held, lastHeld;  // what keys name by address stays alive
  std::vector<uint64_t> maskKeys;  // per mask depth: the masks in force
  uint64_t maskKey = 0;  // the mask being recorded
  uint8_t recordedMask = 0;  // `building` while a mask is recorded
  std::vector<TDrawn> layerKeys;  // the layered objects being recorded, innermost last
  uint64_t lastFrameKey = 0;
  const uint32_t* lastPixels = nullptr;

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
  void RecordShape(const std::shared_ptr<const TShape>& shape, const TFlatShape& flat, const TSwfMatrix& device,
                   const TColorTransform& cx, size_t firstLayer, size_t endLayer);
  void Record(const TDrawn& entry);
  uint64_t ActiveMaskKey() const { return maskDepth > maskBase ? maskKeys[maskDepth - 1] : 0; }
  void DrawFrame(const TSwfPlayer& player, const TPixelRect& area, uint32_t background);
  std::vector<TPixelRect> Frame(const TSwfPlayer& player, const TRenderOptions& options, TBgraImage& image, bool onlyChanges);
};

// An entry goes into the layered object being recorded, or is the frame's own.
void TSwfRenderer::TState::Record(const TDrawn& entry) {
  if (layerKeys.empty()) {
    drawn.push_back(entry);
    return;
  }
  TDrawn& layer = layerKeys.back();
  layer.key = Mix(layer.key, entry.key);
  layer.rect.Include(entry.rect);
}

// The pixels a shape's lines can reach: the lines' span, a pixel more each side for the
// coverage of cells they touch, on to the right edge where a fill does not close.
void TSwfRenderer::TState::RecordShape(const std::shared_ptr<const TShape>& shape, const TFlatShape& flat, const TSwfMatrix& device,
                                       const TColorTransform& cx, size_t firstLayer, size_t endLayer) {
  endLayer = std::min(endLayer, flat.layers.size());
  uint64_t key = MixTransform(MixMatrix(Mix(Mix(Mix(1, uint64_t(uintptr_t(shape.get()))), firstLayer), endLayer), device), cx);
  held.push_back(shape);
  if (building) {
    maskKey = Mix(maskKey, key);
    return;
  }
  TPixelRect rect;
  for (size_t i = firstLayer; i < endLayer; ++i) {
    const TFlatLayer& l = flat.layers[i];
    if (l.x1 < l.x0) continue;
    auto whole = [](double v) { return int(std::clamp(v, -1e6, 1e6)); };
    TPixelRect r{whole(std::floor(l.x0)) - 1, whole(std::floor(l.y0)) - 1, whole(std::ceil(l.x1)) + 2, whole(std::ceil(l.y1)) + 2};
    if (l.open) r.x1 = image->width;
    rect.Include(r);
  }
  Record({Mix(key, ActiveMaskKey()), rect});
}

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
  if (recording) return RecordShape(shape, flat, device, cx, firstLayer, endLayer);
  for (size_t i = firstLayer; i < std::min(endLayer, shape->layers.size()); ++i) {
    const TFlatLayer& lines = flat.layers[i];
    TPixelRect span{int(std::clamp(std::floor(lines.x0), -1e6, 1e6)) - 1, int(std::clamp(std::floor(lines.y0), -1e6, 1e6)) - 1,
                    lines.open ? clip.x1 : int(std::clamp(std::ceil(lines.x1), -1e6, 1e6)) + 2, int(std::clamp(std::ceil(lines.y1), -1e6, 1e6)) + 2};
    if (lines.x1 < lines.x0 || span.Within(clip).Empty()) continue;
    const TShapeLayer& layer = shape->layers[i];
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
  if (recording) {
    maskKey = 0;
    building = &recordedMask;
    return;
  }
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
  if (recording) {
    if (maskKeys.size() <= maskDepth) maskKeys.resize(maskDepth + 1);
    maskKeys[maskDepth] = Mix(ActiveMaskKey(), maskKey);
    building = nullptr;
    ++maskDepth;
    return;
  }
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
  double scaleX = stage.a * 20, scaleY = stage.d * 20;
  if (recording) {
    layerKeys.push_back({Mix(2, uint64_t(object.blendMode)), {}});
    size_t base = maskBase;
    maskBase = maskDepth;
    ++layerDepth;
    DrawObject(object, world, TColorTransform());
    --layerDepth;
    maskBase = base;
    TDrawn layer = layerKeys.back();
    layerKeys.pop_back();
    layer.key = Mix(MixTransform(Mix(layer.key, uint64_t(uintptr_t(object.filters.get()))), cx), ActiveMaskKey());
    held.push_back(object.filters);
    if (object.filters)
      for (const TFilter& filter : *object.filters) layer.rect = FilterReach(filter, scaleX, scaleY, layer.rect);
    return Record(layer);
  }
  // The layer's own drawing is whole whatever the clip, for the filters to see all of it.
  TPixelRect outerClip = clip;
  clip = {0, 0, image->width, image->height};
  raster.SetClip(clip.x0, clip.y0, clip.x1, clip.y1);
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
  clip = outerClip;
  raster.SetClip(clip.x0, clip.y0, clip.x1, clip.y1);
  TLayerImage pixels{layer.pixels.data(), image->width, image->height, layer.drawn};
  if (!cx.IsIdentity()) TransformLayer(pixels, cx);
  if (object.filters)
    for (const TFilter& filter : *object.filters) ApplyFilter(filter, scaleX, scaleY, pixels);
  TLayerImage shown = pixels;
  shown.area = pixels.area.Within(clip);
  BlendLayer(shown, target, ActiveMask(), object.blendMode, layerDepth == 0);
  if (layerDepth) layers[layerDepth - 1].drawn.Include(shown.area);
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
  if (recording) {
    for (const TPointF& corner : p) maskKey = MixDouble(MixDouble(maskKey, corner.x), corner.y);
  } else {
    FillCoverage(box, true, nullptr);
  }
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
  state_->Frame(player, options, image, false);
}

std::vector<TPixelRect> TSwfRenderer::RenderChanges(const TSwfPlayer& player, const TRenderOptions& options, TBgraImage& image) {
  return state_->Frame(player, options, image, true);
}

// The background, then everything, within `area`.
void TSwfRenderer::TState::DrawFrame(const TSwfPlayer& player, const TPixelRect& area, uint32_t background) {
  for (int y = area.y0; y < area.y1; ++y)
    std::fill_n(image->pixels.begin() + std::ptrdiff_t(size_t(y) * size_t(image->width) + size_t(area.x0)), area.x1 - area.x0, background);
  clip = area;
  raster.SetClip(area.x0, area.y0, area.x1, area.y1);
  maskDepth = maskBase = layerDepth = 0;
  target = image->pixels.data();
  building = nullptr;
  objects = lines = 0;
  DrawClip(player.Root(), stage, TColorTransform());
}

std::vector<TPixelRect> TSwfRenderer::TState::Frame(const TSwfPlayer& player, const TRenderOptions& options, TBgraImage& out, bool onlyChanges) {
  const TSwfRect& rect = player.Movie().header.frameRect;
  TRenderOptions o = options;
  if (o.width <= 0 || o.height <= 0) {
    o.width = int(std::lround((double(rect.xMax) - rect.xMin) / 20));
    o.height = int(std::lround((double(rect.yMax) - rect.yMin) / 20));
  }
  o.width = std::clamp(o.width, 1, kMaxImageSide);
  o.height = std::clamp(o.height, 1, kMaxImageSide);
  TRgba backgroundColor = o.background ? *o.background : player.Background().value_or(TRgba{255, 255, 255, 255});
  backgroundColor.a = 255;
  uint32_t background = PremultipliedBgra(backgroundColor);

  if (raster.Width() != o.width || raster.Height() != o.height) {
    raster.Reset(o.width, o.height);
    layerBuffer.Reset(o.width, o.height);
  }
  quality = QualityParams(o.quality);
  raster.SetCentreSampling(quality.coverageLevels == 1);
  if (movie != &player.Movie()) {
    halves.clear();
    halvesBytes = 0;
  }
  // A morph only the cache still holds belongs to a movie that is gone (another may now sit at
  // its address).
  std::erase_if(morphs, [](const auto& entry) { return entry.first.use_count() == 1; });
  movie = &player.Movie();
  // Files before version 8 draw bitmaps unsmoothed, whatever their fills say.
  smoothBitmaps = quality.coverageLevels > 1 && player.Movie().header.version >= 8;
  stage = StageMatrix(rect, o);
  image = &out;
  const TPixelRect whole{0, 0, o.width, o.height};
  clip = whole;
  raster.SetClip(0, 0, o.width, o.height);
  size_t size = size_t(o.width) * size_t(o.height);
  std::vector<TPixelRect> rects{whole};
  if (onlyChanges) {
    drawn.clear();
    held.clear();
    layerKeys.clear();
    maskDepth = maskBase = layerDepth = 0;
    building = nullptr;
    objects = lines = 0;
    recording = true;
    DrawClip(player.Root(), stage, TColorTransform());
    recording = false;
    uint64_t frameKey = Mix(Mix(Mix(Mix(MixDouble(Mix(4, uint64_t(quality.coverageLevels)), quality.flatness), size_t(o.width)),
                                    size_t(o.height)), background), smoothBitmaps);
    if (frameKey == lastFrameKey && out.width == o.width && out.height == o.height && out.pixels.size() == size &&
        out.pixels.data() == lastPixels)
      rects = JoinRects(ChangedRects(lastDrawn, drawn), whole);
    std::swap(drawn, lastDrawn);
    std::swap(held, lastHeld);
    lastFrameKey = frameKey;
  } else {
    lastDrawn.clear();
    lastHeld.clear();
    lastFrameKey = 0;
  }
  out.width = o.width;
  out.height = o.height;
  out.pixels.resize(size);
  for (const TPixelRect& area : rects) DrawFrame(player, area, background);
  clip = whole;
  raster.SetClip(0, 0, o.width, o.height);
  lastPixels = out.pixels.data();
  shapes.EndFrame();
  image = nullptr;
  return rects;
}
