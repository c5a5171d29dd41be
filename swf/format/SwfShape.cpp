/*
 * Decodes shape tags into layers of styles and absolute edges, and tests points against the
 * result. DecodeShape reads the bounds and the first style arrays, then passes the same reader to
 * DecodeShapeRecords, which moves a pen, tracks the current style indices and opens a layer when
 * new styles arrive. Fields must be read in file order, even those whose value is dropped, because
 * the next read starts where the last one ended. Running off the end shows up in Overrun, which
 * the loops check. ShapeContains needs only the decoded shape.
 */
#include "SwfShape.h"

#include "SwfTags.h"

namespace {

// Deltas from a hostile file may overflow; wrap instead of invoking undefined behaviour.
int32_t Wrapped(int32_t a, int32_t b) {
  return int32_t(uint32_t(a) + uint32_t(b));
}

// Any other code gets the oldest layout: colours without alpha and style counts of one byte.
int ShapeVersion(uint16_t tagCode) {
  switch (tagCode) {
    case kTagDefineShape2: return 2;
    case kTagDefineShape3: return 3;
    case kTagDefineShape4: return 4;
    default: return 1;
  }
}

TRgba StyleColor(TSwfReader& r, int version) {
  return version >= 3 ? r.Rgba() : r.Rgb();
}

// A gradient with no stops is drawn solid black, as players do with such files.
void ReadGradient(TSwfReader& r, int version, TFillStyle& fill) {
  // The byte packs spread (top two bits), interpolation (next two) and stop count (low four): 0x52
  // is spread 1, linear RGB, two stops. The undefined spread 3 becomes pad.
  uint8_t head = r.U8();
  fill.spread = (head >> 6) & 3;
  if (fill.spread == 3) fill.spread = 0;
  fill.linearRgb = ((head >> 4) & 3) == 1;
  int count = head & 0x0F;
  for (int i = 0; i < count; ++i) {
    TGradientStop stop;
    stop.ratio = r.U8();
    stop.color = StyleColor(r, version);
    fill.stops.push_back(stop);
  }
  if (fill.stops.empty()) {
    fill.kind = TFillKind::Solid;
    fill.color = {0, 0, 0, 255};
  }
}

}  // namespace

bool ReadFillStyle(TSwfReader& r, int version, TFillStyle& fill) {
  uint8_t type = r.U8();
  switch (type) {
    case 0x00:
      fill.kind = TFillKind::Solid;
      fill.color = StyleColor(r, version);
      return true;
    case 0x10:
    case 0x12:
    case 0x13:
      fill.kind = type == 0x10 ? TFillKind::Linear : type == 0x12 ? TFillKind::Radial : TFillKind::Focal;
      fill.matrix = r.Matrix();
      ReadGradient(r, version, fill);
      // This tests the type byte, not fill.kind: ReadGradient may have made the fill solid, yet
      // the focal point must still be consumed. It is 8.8 fixed point, so -128 gives -0.5.
      if (type == 0x13) fill.focalPoint = r.S16() / 256.0;
      return true;
    case 0x40:
    case 0x41:
    case 0x42:
    case 0x43:
      fill.kind = TFillKind::Bitmap;
      fill.bitmapId = r.U16();
      fill.matrix = r.Matrix();
      // Bit 0 means clipped and bit 1 means not smoothed: 0x41 is clipped and smoothed, 0x42 is
      // neither.
      fill.bitmapClipped = type & 1;
      fill.bitmapSmoothed = !(type & 2);
      return true;
    default:
      // The length of an unknown style is unknown too, so nothing after it could be located.
      return false;
  }
}

// The two flag bytes of a LINESTYLE2 and its miter limit; true when a fill style follows.
bool ReadLineStyleFlags(TSwfReader& r, TLineStyle& line) {
  uint8_t f0 = r.U8(), f1 = r.U8();
  auto cap = [](int v) { return v == 1 ? TCapStyle::None : v == 2 ? TCapStyle::Square : TCapStyle::Round; };
  line.startCap = cap(f0 >> 6);
  int join = (f0 >> 4) & 3;
  line.join = join == 1 ? TJoinStyle::Bevel : join == 2 ? TJoinStyle::Miter : TJoinStyle::Round;
  line.noHScale = f0 & 0x04;
  line.noVScale = f0 & 0x02;
  line.pixelHinting = f0 & 0x01;
  line.noClose = f1 & 0x04;
  line.endCap = cap(f1 & 3);
  // The limit is stored only for miter joins, as 8.8 fixed point (0x0180 is 1.5); other joins keep
  // the default.
  if (join == 2) line.miterLimit = r.U16() / 256.0;
  return f0 & 0x08;
}

namespace {

size_t StyleCount(TSwfReader& r, int version) {
  size_t count = r.U8();
  // From version 2 on, 255 announces a 16-bit count; in version 1 it is simply 255 styles.
  if (count == 0xFF && version >= 2) count = r.U16();
  return count;
}

// Strokes with a fill (LINESTYLE2) keep it unless it is solid; their colour is its first one.
bool ReadLineStyle(TSwfReader& r, int version, TLineStyle& line) {
  line.widthTwips = r.U16();
  if (version < 4) {
    line.color = StyleColor(r, version);
    return true;
  }
  if (!ReadLineStyleFlags(r, line)) {
    line.color = r.Rgba();
    return true;
  }
  TFillStyle fill;
  if (!ReadFillStyle(r, version, fill)) return false;
  // A gradient lends its first stop's colour; a bitmap has no stops, so it gets opaque black.
  line.color = fill.kind == TFillKind::Solid ? fill.color : !fill.stops.empty() ? fill.stops.front().color : TRgba{0, 0, 0, 255};
  if (fill.kind != TFillKind::Solid) line.fill = std::move(fill);
  return true;
}

bool ReadStyles(TSwfReader& r, int version, TShapeLayer& layer) {
  size_t fills = StyleCount(r, version);
  // The Overrun check stops a large count from adding styles long after the data has run out.
  for (size_t i = 0; i < fills && !r.Overrun(); ++i) {
    TFillStyle fill;
    if (!ReadFillStyle(r, version, fill)) return false;
    layer.fills.push_back(std::move(fill));
  }
  size_t lines = StyleCount(r, version);
  for (size_t i = 0; i < lines && !r.Overrun(); ++i) {
    TLineStyle line;
    if (!ReadLineStyle(r, version, line)) return false;
    layer.lines.push_back(line);
  }
  return !r.Overrun();
}

}  // namespace

// Walks the shape records. Indices past the end of the style arrays count as "none"; a record
// list cut short keeps the edges read so far. Glyph shapes (no styles) draw with fill 1.
void DecodeShapeRecords(TSwfReader& r, int version, TShape& shape, bool withStyles) {
  if (shape.layers.empty()) shape.layers.emplace_back();
  uint8_t bits = r.U8();
  int fillBits = bits >> 4, lineBits = bits & 0x0F;
  int32_t x = 0, y = 0;
  uint16_t fill0 = 0, fill1 = 0, line = 0;
  size_t edgeCount = 0;
  // Indices are 1-based, so v may equal count: with two fills, 2 stays and 3 becomes 0.
  auto clampIndex = [&](uint32_t v, size_t count) { return uint16_t(v <= count ? v : 0); };
  while (!r.Overrun()) {
    if (r.UB(1) == 0) {
      uint32_t flags = r.UB(5);
      if (flags == 0) break;
      if (flags & 1) {
        int n = int(r.UB(5));
        // A move gives an absolute position, not an offset from the pen.
        x = r.SB(n);
        y = r.SB(n);
      }
      // Indices stay raw until any new styles are read, as they refer to the new arrays. Those not
      // sent again carry over and are clamped to the new counts as well.
      uint32_t f0 = fill0, f1 = fill1, ln = line;
      if (flags & 2) f0 = r.UB(fillBits);
      if (flags & 4) f1 = r.UB(fillBits);
      if (flags & 8) ln = r.UB(lineBits);
      if ((flags & 16) && withStyles) {
        // Style arrays start on a byte boundary, and the new index widths follow them, so the
        // indices above still use the old widths.
        r.Align();
        TShapeLayer layer;
        if (!ReadStyles(r, version, layer)) break;
        shape.layers.push_back(std::move(layer));
        uint8_t newBits = r.U8();
        fillBits = newBits >> 4;
        lineBits = newBits & 0x0F;
      }
      const TShapeLayer& cur = shape.layers.back();
      size_t fillCount = withStyles ? cur.fills.size() : 1;
      fill0 = clampIndex(f0, fillCount);
      fill1 = clampIndex(f1, fillCount);
      line = clampIndex(ln, cur.lines.size());
      continue;
    }
    TShapeEdge e{};
    e.x0 = x;
    e.y0 = y;
    e.fill0 = fill0;
    e.fill1 = fill1;
    e.line = line;
    bool straight = r.UB(1);
    // The width is stored less two, so four bits cover 2 to 17.
    int n = int(r.UB(4)) + 2;
    if (straight) {
      int32_t dx = 0, dy = 0;
      if (r.UB(1)) {
        dx = r.SB(n);
        dy = r.SB(n);
      } else if (r.UB(1)) {
        dy = r.SB(n);
      } else {
        dx = r.SB(n);
      }
      x = Wrapped(x, dx);
      y = Wrapped(y, dy);
      e.curve = false;
      // The midpoint serves as control point for a straight edge; 64-bit sums keep the addition
      // from overflowing.
      e.cx = int32_t((int64_t(e.x0) + x) / 2);
      e.cy = int32_t((int64_t(e.y0) + y) / 2);
    } else {
      // The control point is relative to the pen, the end point to the control point: from x 100,
      // deltas 20 and 30 give 120 and 150.
      e.cx = Wrapped(x, r.SB(n));
      e.cy = Wrapped(y, r.SB(n));
      x = Wrapped(e.cx, r.SB(n));
      y = Wrapped(e.cy, r.SB(n));
      e.curve = true;
    }
    e.x1 = x;
    e.y1 = y;
    // Checked before storing, so an edge read past the end is dropped. The count runs across all
    // layers.
    if (r.Overrun() || ++edgeCount > kMaxEdgesPerShape) break;
    shape.layers.back().edges.push_back(e);
  }
  r.Align();
}

TShape DecodeShape(uint16_t tagCode, TSwfReader& r) {
  int version = ShapeVersion(tagCode);
  TShape shape;
  shape.bounds = r.Rect();
  if (version == 4) {
    // Version 4 has a second rectangle here, read only to reach the flags.
    r.Rect();
    shape.nonZero = r.U8() & 0x04;
  }
  TShapeLayer first;
  if (!ReadStyles(r, version, first)) return shape;
  shape.layers.push_back(std::move(first));
  DecodeShapeRecords(r, version, shape, true);
  return shape;
}

// Whether a point (shape twips) lies in a fill of the shape, counting crossings of a ray to its
// right the way the renderer winds each fill's edges; curves count as a few straight pieces.
bool ShapeContains(const TShape& shape, double x, double y) {
  constexpr int kCurvePieces = 8;
  const TSwfRect& b = shape.bounds;
  if (x < b.xMin || x > b.xMax || y < b.yMin || y > b.yMax) return false;
  for (const TShapeLayer& layer : shape.layers) {
    for (size_t f = 1; f <= layer.fills.size(); ++f) {
      int winding = 0;
      for (const TShapeEdge& e : layer.edges) {
        // An edge with the same fill on both sides is no boundary, and one without fill f does not
        // matter to it.
        if (e.fill0 == e.fill1 || (e.fill0 != f && e.fill1 != f)) continue;
        int direction = e.fill1 == f ? 1 : -1;
        double px = e.x0, py = e.y0;
        for (int k = 1; k <= (e.curve ? kCurvePieces : 1); ++k) {
          double t = e.curve ? double(k) / kCurvePieces : 1, u = 1 - t;
          double qx = e.curve ? u * u * e.x0 + 2 * u * t * e.cx + t * t * e.x1 : e.x1;
          double qy = e.curve ? u * u * e.y0 + 2 * u * t * e.cy + t * t * e.y1 : e.y1;
          // Counting an end on the ray as above it makes a vertex shared by two pieces count once.
          // Horizontal pieces fail the first test, so the division never sees a zero height.
          if ((py <= y) != (qy <= y) && px + (y - py) * (qx - px) / (qy - py) > x) winding += (qy > py ? 1 : -1) * direction;
          px = qx;
          py = qy;
        }
      }
      if (shape.nonZero ? winding != 0 : (winding & 1)) return true;
    }
  }
  return false;
}
