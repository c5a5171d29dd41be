/*
 * Decodes a shape that changes into another and builds the shape for a moment in between.
 * DecodeMorphShape reads the styles, recorded as start and end pairs, into two separate layers,
 * then the edges of each side. MorphAt blends both layers by index with one factor, t, from 0 for
 * the start to 1 for the end. If the styles cannot be read, decoding returns before adding layers,
 * and MorphAt answers with an empty shape.
 */
#include "SwfMorph.h"

#include "SwfTags.h"

#include <algorithm>
#include <cmath>

namespace {

// One morph fill style read into its start and end fill styles.
bool ReadMorphFill(TSwfReader& r, TFillStyle& start, TFillStyle& end) {
  // A false return means an unknown type. Its length cannot be known, so the caller has to give up
  // on the rest of the tag.
  uint8_t type = r.U8();
  switch (type) {
    case 0x00:
      start.kind = end.kind = TFillKind::Solid;
      start.color = r.Rgba();
      end.color = r.Rgba();
      return true;
    case 0x10:
    case 0x12:
    case 0x13: {
      start.kind = end.kind = type == 0x10 ? TFillKind::Linear : type == 0x12 ? TFillKind::Radial : TFillKind::Focal;
      start.matrix = r.Matrix();
      end.matrix = r.Matrix();
      // One byte packs spread, colour interpolation and stop count for both sides: 0x52 gives
      // spread 1, linear RGB and 2 stops. Spread 3 is treated as 0.
      uint8_t head = r.U8();
      uint8_t spread = (head >> 6) & 3;
      start.spread = end.spread = spread == 3 ? 0 : spread;
      start.linearRgb = end.linearRgb = ((head >> 4) & 3) == 1;
      for (int i = 0; i < (head & 0x0F); ++i) {
        // Braces evaluate their items from left to right, so the ratio is read before the colour
        // as recorded; a call with parentheses would not promise that order.
        start.stops.push_back({r.U8(), r.Rgba()});
        end.stops.push_back({r.U8(), r.Rgba()});
      }
      if (type == 0x13) {
        start.focalPoint = r.S16() / 256.0;
        end.focalPoint = r.S16() / 256.0;
      }
      // A gradient without stops has no colour to show, so both sides become solid opaque black.
      if (start.stops.empty()) {
        start.kind = end.kind = TFillKind::Solid;
        start.color = end.color = {0, 0, 0, 255};
      }
      return true;
    }
    case 0x40:
    case 0x41:
    case 0x42:
    case 0x43:
      start.kind = end.kind = TFillKind::Bitmap;
      start.bitmapId = end.bitmapId = r.U16();
      start.matrix = r.Matrix();
      end.matrix = r.Matrix();
      // The low two bits of the type choose the bitmap mode: bit 0 clips, bit 1 turns smoothing
      // off, so 0x42 is neither clipped nor smoothed.
      start.bitmapClipped = end.bitmapClipped = type & 1;
      start.bitmapSmoothed = end.bitmapSmoothed = !(type & 2);
      return true;
    default:
      return false;
  }
}

bool ReadMorphLine(TSwfReader& r, bool version2, TLineStyle& start, TLineStyle& end) {
  start.widthTwips = r.U16();
  end.widthTwips = r.U16();
  if (version2 && ReadLineStyleFlags(r, start)) {
    // Both sides share the line's other settings, so the end is copied from the start. Its own
    // width, read earlier, is saved first because the copy would overwrite it.
    uint16_t width = end.widthTwips;
    end = start;
    end.widthTwips = width;
    TFillStyle startFill, endFill;
    if (!ReadMorphFill(r, startFill, endFill)) return false;
    // Strokes keep a gradient or bitmap fill, and its first colour as their colour.
    auto colour = [](const TFillStyle& f) { return f.kind == TFillKind::Solid ? f.color : !f.stops.empty() ? f.stops.front().color : TRgba{0, 0, 0, 255}; };
    start.color = colour(startFill);
    end.color = colour(endFill);
    if (startFill.kind != TFillKind::Solid) {
      start.fill = startFill;
      end.fill = endFill;
    }
    return true;
  }
  if (version2) {
    uint16_t width = end.widthTwips;
    end = start;
    end.widthTwips = width;
  }
  start.color = r.Rgba();
  end.color = r.Rgba();
  return true;
}

// Counts below 255 take one byte; 0xFF announces a 16-bit count after it.
size_t StyleCount(TSwfReader& r) {
  size_t count = r.U8();
  return count == 0xFF ? r.U16() : count;
}

double Mix(double a, double b, double t) {
  return a + (b - a) * t;
}

int32_t MixTwips(int32_t a, int32_t b, double t) {
  // Coordinates are rounded to the nearest twip, negative ones included, while MixByte drops the
  // fraction: halfway from 0 to 255 is 127.
  return int32_t(std::lround(Mix(a, b, t)));
}

uint8_t MixByte(uint8_t a, uint8_t b, double t) {
  return uint8_t(Mix(a, b, t));
}

TRgba MixColor(TRgba a, TRgba b, double t) {
  return {MixByte(a.r, b.r, t), MixByte(a.g, b.g, t), MixByte(a.b, b.b, t), MixByte(a.a, b.a, t)};
}

TSwfMatrix MixMatrix(const TSwfMatrix& a, const TSwfMatrix& b, double t) {
  return {Mix(a.a, b.a, t), Mix(a.b, b.b, t), Mix(a.c, b.c, t), Mix(a.d, b.d, t), Mix(a.tx, b.tx, t), Mix(a.ty, b.ty, t)};
}

TFillStyle MixFill(const TFillStyle& a, const TFillStyle& b, double t) {
  // What cannot be blended, such as the kind, the bitmap and the spread, comes from the start fill
  // through this copy.
  TFillStyle f = a;
  f.color = MixColor(a.color, b.color, t);
  f.matrix = MixMatrix(a.matrix, b.matrix, t);
  f.focalPoint = Mix(a.focalPoint, b.focalPoint, t);
  for (size_t i = 0; i < f.stops.size() && i < b.stops.size(); ++i) {
    f.stops[i].ratio = MixByte(a.stops[i].ratio, b.stops[i].ratio, t);
    f.stops[i].color = MixColor(a.stops[i].color, b.stops[i].color, t);
  }
  return f;
}

}  // namespace

// The end edges follow the start edges directly; the offset field is not needed to find them.
TMorphShape DecodeMorphShape(uint16_t tagCode, TSwfReader& r) {
  bool version2 = tagCode == kTagDefineMorphShape2;
  TMorphShape morph;
  morph.start.bounds = r.Rect();
  morph.end.bounds = r.Rect();
  if (version2) {
    // Version 2 adds two rectangles and a flag byte. They are not used, but skipping them keeps
    // the reader in step.
    r.Rect();
    r.Rect();
    r.U8();
  }
  r.U32();
  TShapeLayer startLayer, endLayer;
  size_t fills = StyleCount(r);
  for (size_t i = 0; i < fills && !r.Overrun(); ++i) {
    TFillStyle a, b;
    if (!ReadMorphFill(r, a, b)) return morph;
    startLayer.fills.push_back(std::move(a));
    endLayer.fills.push_back(std::move(b));
  }
  size_t lines = StyleCount(r);
  for (size_t i = 0; i < lines && !r.Overrun(); ++i) {
    TLineStyle a, b;
    if (!ReadMorphLine(r, version2, a, b)) return morph;
    startLayer.lines.push_back(a);
    endLayer.lines.push_back(b);
  }
  if (r.Overrun()) return morph;
  // The layers are added only once all styles have been read, so a failure above leaves both sides
  // without layers.
  morph.start.layers.push_back(std::move(startLayer));
  DecodeShapeRecords(r, 4, morph.start, true);
  morph.start.layers.resize(1);  // a morph has no second set of styles
  morph.end.layers.push_back(std::move(endLayer));
  DecodeShapeRecords(r, 4, morph.end, false);
  morph.end.layers.resize(1);
  return morph;
}

// Edges pair by index; a straight edge facing a curve bends about its midpoint, which is
// where a straight edge keeps its control point already.
TShape MorphAt(const TMorphShape& morph, uint16_t ratio) {
  TShape shape;
  if (morph.start.layers.empty() || morph.end.layers.empty()) return shape;
  // Ratio 0 gives the start exactly and 65535 the end. A line from 20 to 60 twips wide is 40 at
  // ratio 32768.
  double t = ratio / 65535.0;
  const TShapeLayer& a = morph.start.layers[0];
  const TShapeLayer& b = morph.end.layers[0];
  TShapeLayer layer;
  for (size_t i = 0; i < a.fills.size(); ++i) layer.fills.push_back(i < b.fills.size() ? MixFill(a.fills[i], b.fills[i], t) : a.fills[i]);
  for (size_t i = 0; i < a.lines.size(); ++i) {
    TLineStyle line = a.lines[i];
    if (i < b.lines.size()) {
      line.widthTwips = uint16_t(std::lround(Mix(a.lines[i].widthTwips, b.lines[i].widthTwips, t)));
      line.color = MixColor(a.lines[i].color, b.lines[i].color, t);
      // A stroke fill is blended only if both sides have one; otherwise the start's stays.
      if (a.lines[i].fill && b.lines[i].fill) line.fill = MixFill(*a.lines[i].fill, *b.lines[i].fill, t);
    }
    layer.lines.push_back(line);
  }
  // Edges without a partner on the other side are dropped.
  size_t count = std::min(a.edges.size(), b.edges.size());
  layer.edges.reserve(count);
  for (size_t i = 0; i < count; ++i) {
    const TShapeEdge& p = a.edges[i];
    const TShapeEdge& q = b.edges[i];
    // The copy brings along the start edge's fill and line indices, which refer to the blended
    // styles since those keep the start's order.
    TShapeEdge e = p;
    e.x0 = MixTwips(p.x0, q.x0, t);
    e.y0 = MixTwips(p.y0, q.y0, t);
    e.cx = MixTwips(p.cx, q.cx, t);
    e.cy = MixTwips(p.cy, q.cy, t);
    e.x1 = MixTwips(p.x1, q.x1, t);
    e.y1 = MixTwips(p.y1, q.y1, t);
    e.curve = p.curve || q.curve;
    layer.edges.push_back(e);
  }
  shape.bounds = morph.start.bounds;
  shape.layers.push_back(std::move(layer));
  return shape;
}
