#include "Paint_p.h"

#include <algorithm>
#include <cmath>

namespace {

inline uint32_t Mul255(uint32_t a, uint32_t b) {
  uint32_t t = a * b + 128;
  return (t + (t >> 8)) >> 8;
}

double SrgbToLinear(double v) {
  return v <= 0.04045 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
}

double LinearToSrgb(double v) {
  return v <= 0.0031308 ? v * 12.92 : 1.055 * std::pow(v, 1 / 2.4) - 0.055;
}

// 256 ramp entries built the way Flash builds them: walking the records in order, one further
// at most per entry, as soon as the entry reaches the record's ratio. Between a record and a
// later one of higher ratio the entries interpolate, in linear light when asked, where the ramp
// runs one entry ahead. An entry that steps onto a record whose ratio does not rise shows the
// record it left: a run of records sharing one ratio shows each but its last for one entry, and
// records out of order come out as real files show them.
void BuildRamp(const TFillStyle& fill, const TColorTransform& cx, TPaint& paint) {
  std::vector<TGradientStop> stops = fill.stops;
  for (auto& s : stops) s.color = cx.Apply(s.color);
  auto mix = [&](TRgba x, TRgba y, double t) {
    auto channel = [&](uint8_t a, uint8_t b) {
      if (!fill.linearRgb) return uint8_t(std::lround(a + (b - a) * t));
      double v = SrgbToLinear(a / 255.0) + (SrgbToLinear(b / 255.0) - SrgbToLinear(a / 255.0)) * t;
      return uint8_t(std::lround(std::clamp(LinearToSrgb(v), 0.0, 1.0) * 255));
    };
    return TRgba{channel(x.r, y.r), channel(x.g, y.g), channel(x.b, y.b), uint8_t(std::lround(x.a + (y.a - x.a) * t))};
  };
  int ahead = fill.linearRgb ? 1 : 0;
  size_t k = 0;
  for (int i = 0; i < 256; ++i) {
    bool stepped = k + 1 < stops.size() && i >= stops[k].ratio;
    if (stepped) ++k;
    TRgba c = stops[k].color;
    if (k > 0 && stops[k].ratio > stops[k - 1].ratio) {
      double t = std::clamp(double(i + ahead - stops[k - 1].ratio) / (stops[k].ratio - stops[k - 1].ratio), 0.0, 1.0);
      c = mix(stops[k - 1].color, stops[k].color, t);
    } else if (stepped) {
      c = stops[k - 1].color;
    }
    paint.ramp[size_t(i)] = PremultipliedBgra(c);
  }
}

int Wrap(int v, int size) {
  if (unsigned(v) < unsigned(size)) return v;
  v %= size;
  return v < 0 ? v + size : v;
}

// std::floor without the library call, for values well inside the range of int.
inline int Floor(double v) {
  int i = int(v);
  return i - (double(i) > v ? 1 : 0);
}

// Repeating bitmaps tile; clipped ones repeat their edge pixels.
inline int Texel(int v, int size, bool clipped) {
  return clipped ? std::clamp(v, 0, size - 1) : Wrap(v, size);
}

uint32_t Lerp(uint32_t p, uint32_t q, uint32_t w) {  // w in 0..256
  uint32_t rb = ((p & 0x00FF00FF) * (256 - w) + (q & 0x00FF00FF) * w) >> 8;
  uint32_t ag = (((p >> 8) & 0x00FF00FF) * (256 - w) + ((q >> 8) & 0x00FF00FF) * w) >> 8;
  return (rb & 0x00FF00FF) | ((ag & 0x00FF00FF) << 8);
}

}  // namespace

// One pixel of a bitmap paint at a position in bitmap pixels: the general path, which also
// takes positions far outside the bitmap or not finite.
uint32_t SampleBitmap(const TPaint& paint, double u, double v) {
  const TBitmap& b = *paint.bitmap;
  if (!std::isfinite(u) || !std::isfinite(v)) return 0;
  u = std::clamp(u, -1e9, 1e9);
  v = std::clamp(v, -1e9, 1e9);
  if (!paint.smoothed) {
    int ix = Texel(Floor(u), b.width, paint.clipped), iy = Texel(Floor(v), b.height, paint.clipped);
    return b.pixels[size_t(iy) * size_t(b.width) + size_t(ix)];
  }
  double fu = u - 0.5, fv = v - 0.5;
  int x0 = Floor(fu), y0 = Floor(fv);
  uint32_t wx = uint32_t((fu - x0) * 256), wy = uint32_t((fv - y0) * 256);
  int xa = Texel(x0, b.width, paint.clipped), xb = Texel(x0 + 1, b.width, paint.clipped);
  int ya = Texel(y0, b.height, paint.clipped), yb = Texel(y0 + 1, b.height, paint.clipped);
  const uint32_t* rowA = b.pixels.data() + size_t(ya) * size_t(b.width);
  const uint32_t* rowB = b.pixels.data() + size_t(yb) * size_t(b.width);
  return Lerp(Lerp(rowA[xa], rowA[xb], wx), Lerp(rowB[xa], rowB[xb], wx), wy);
}

namespace {

// Four texels per pixel blended by their weights in 256ths, channel by channel in 16 bits
// (Lerp's arithmetic: every intermediate fits), so that the loop vectorises.
template <int kChunk>
void Blend(const uint32_t (&q)[4][kChunk], const int32_t* __restrict wu, const int32_t* __restrict wv, int n, uint32_t* out) {
  const uint8_t* __restrict p[4];
  for (int k = 0; k < 4; ++k) p[k] = reinterpret_cast<const uint8_t*>(q[k]);
  uint8_t* __restrict dst = reinterpret_cast<uint8_t*>(out);
  auto lerp = [](uint16_t a, uint16_t b, uint16_t w) {
    uint16_t sum = uint16_t(a * uint16_t(256 - w) + b * w);
    return uint16_t(sum >> 8);
  };
  for (int i = 0; i < n; ++i)
    for (int k = 0; k < 4; ++k) {
      int c = 4 * i + k;
      uint16_t x = uint16_t(wu[i]), y = uint16_t(wv[i]);
      dst[c] = uint8_t(lerp(lerp(p[0][c], p[1][c], x), lerp(p[2][c], p[3][c], x), y));
    }
}

// A bitmap position along a row in 32.32 fixed point.
struct TFixedAxis {
  static constexpr double kOne = 4294967296.0;
  int64_t at = 0, step = 0;  // at the span's first pixel; per pixel
  int64_t size = 0;          // the bitmap side, in fixed point
};

// The whole texel of a fixed-point position, and the one after it: clamped to the edge, or
// wrapped (the position itself is kept wrapped as it steps).
template <bool Clipped>
inline void Texels(int64_t at, int32_t side, int32_t& a, int32_t& b) {
  int32_t t = int32_t(at >> 32);
  if constexpr (Clipped) {
    a = std::clamp(t, 0, side - 1);
    b = std::clamp(t + 1, 0, side - 1);
  } else {
    a = t;
    b = t + 1 == side ? 0 : t + 1;
  }
}

// A span of bitmap paint whose positions all lie well inside the range of int. Positions are
// 32.32 fixed point, the row's position at column 0 plus the column times the step, exact in
// integers, so a pixel does not depend on where its span starts; they are stepped along the
// span. Smoothed, the four texels are blended by the top 8 bits of the fractions, in a loop
// that vectorises.
template <bool Smoothed, bool Clipped>
void BitmapSpan(const TPaint& paint, int x, double rowX, double rowY, int count, uint32_t* out) {
  constexpr int kChunk = 256;
  const TBitmap& b = *paint.bitmap;
  const TSwfMatrix& m = paint.inverse;
  const uint32_t* pixels = b.pixels.data();
  const double bias = Smoothed ? 0.5 : 0.0;
  auto axis = [&](double scale, double row, int side) {
    TFixedAxis f;
    f.step = std::llround(scale * TFixedAxis::kOne);
    // Wrapping arithmetic: the sum is exact whatever the product does on the way.
    f.at = int64_t(uint64_t(std::llround((scale * 0.5 + row - bias) * TFixedAxis::kOne)) + uint64_t(x) * uint64_t(f.step));
    f.size = int64_t(side) << 32;
    if (!Clipped) {
      f.at = (f.at % f.size + f.size) % f.size;
      f.step = (f.step % f.size + f.size) % f.size;
    }
    return f;
  };
  TFixedAxis u = axis(m.a, rowX, b.width), v = axis(m.b, rowY, b.height);
  auto advance = [](TFixedAxis& f) {
    f.at += f.step;
    if (!Clipped && f.at >= f.size) f.at -= f.size;
  };
  int32_t wu[kChunk], wv[kChunk];
  uint32_t q[4][kChunk];
  for (int i0 = 0; i0 < count; i0 += kChunk) {
    int n = std::min(kChunk, count - i0);
    for (int i = 0; i < n; ++i) {
      int32_t xa, xb, ya, yb;
      Texels<Clipped>(u.at, b.width, xa, xb);
      Texels<Clipped>(v.at, b.height, ya, yb);
      const uint32_t* rowA = pixels + size_t(ya) * size_t(b.width);
      if constexpr (!Smoothed) {
        out[i0 + i] = rowA[xa];
      } else {
        const uint32_t* rowB = pixels + size_t(yb) * size_t(b.width);
        q[0][i] = rowA[xa];
        q[1][i] = rowA[xb];
        q[2][i] = rowB[xa];
        q[3][i] = rowB[xb];
        wu[i] = int32_t(uint64_t(u.at) >> 24 & 0xFF);
        wv[i] = int32_t(uint64_t(v.at) >> 24 & 0xFF);
      }
      advance(u);
      advance(v);
    }
    if constexpr (Smoothed) Blend(q, wu, wv, n, out + i0);
  }
}

// The ramp entry of an unspread position (0 pads, 1 reflects, 2 repeats), written without
// branches or library calls so that a row of them vectorises.
template <int Spread>
inline uint32_t RampIndex(double t) {
  t = (t > -1e9 && t < 1e9) ? t : 0.0;  // NaN or past any sensible repeat
  if constexpr (Spread == 0) {
    return uint32_t(int32_t(std::clamp(t, 0.0, 1.0) * 255 + 0.5));
  } else {
    double whole = double(int32_t(t));
    whole = whole > t ? whole - 1 : whole;
    double f = t - whole;
    if constexpr (Spread == 1) {
      double half = whole * 0.5;
      f = half != double(int32_t(half)) ? 1 - f : f;
    }
    return uint32_t(int32_t(std::min(f * 255 + 0.5, 255.0)));
  }
}

// Positions become ramp indices in one loop and colours in another.
template <int Spread, typename F>
void RampSpan(const TPaint& paint, int count, uint32_t* __restrict out, F&& position) {
  for (int i = 0; i < count; ++i) out[i] = RampIndex<Spread>(position(i));
  for (int i = 0; i < count; ++i) out[i] = paint.ramp[out[i]];
}

template <typename F>
void RampSpan(const TPaint& paint, int count, uint32_t* out, F&& position) {
  if (paint.spread == 0) RampSpan<0>(paint, count, out, position);
  else if (paint.spread == 1) RampSpan<1>(paint, count, out, position);
  else RampSpan<2>(paint, count, out, position);
}

// Channel arithmetic in 16 bits (every intermediate fits), so that loops over the bytes of
// BGRA pixels vectorise eight channels at a time. A pixel's bytes are B, G, R, A in memory.
inline uint16_t Mul255Narrow(uint16_t a, uint16_t b) {
  uint16_t t = uint16_t(a * b + 128);
  return uint16_t((t + (t >> 8)) >> 8);
}

// Premultiplied source channels over a destination pixel's bytes.
inline void Over(const uint16_t* source, uint8_t* __restrict d) {
  uint16_t inv = uint16_t(255 - source[3]);
  for (int k = 0; k < 4; ++k) d[k] = uint8_t(std::min<uint16_t>(uint16_t(source[k] + Mul255Narrow(d[k], inv)), 255));
}

// A span of premultiplied pixels times their coverage (and mask weight) over the image.
template <bool Masked>
void DrawBytes(const uint8_t* __restrict src, const uint8_t* __restrict coverage, const uint8_t* __restrict weight,
               uint8_t* __restrict dst, int n) {
  for (int i = 0; i < n; ++i) {
    uint16_t source[4];
    for (int k = 0; k < 4; ++k) {
      source[k] = Mul255Narrow(src[4 * i + k], coverage[i]);
      if constexpr (Masked) source[k] = Mul255Narrow(source[k], weight[i]);
    }
    Over(source, dst + 4 * i);
  }
}

// Pixels mixed into the image by weight: the pixel times the weight plus the image times the
// rest.
void MixBytes(const uint8_t* __restrict src, const uint8_t* __restrict weight, uint8_t* __restrict dst, int n) {
  for (int i = 0; i < n; ++i) {
    uint16_t m = weight[i], rest = uint16_t(255 - m);
    for (int k = 0; k < 4; ++k)
      dst[4 * i + k] = uint8_t(std::min<uint16_t>(uint16_t(Mul255Narrow(src[4 * i + k], m) + Mul255Narrow(dst[4 * i + k], rest)), 255));
  }
}

// The straight value of each premultiplied channel value under each alpha (row 0 unused).
const uint8_t* Unpremultiplied() {
  static const std::vector<uint8_t> table = [] {
    std::vector<uint8_t> t(256 * 256, 0);
    for (uint32_t a = 1; a < 256; ++a)
      for (uint32_t v = 0; v < 256; ++v) t[a * 256 + v] = uint8_t(std::min<uint32_t>(255, (v * 255 + a / 2) / a));
    return t;
  }();
  return table.data();
}

// A premultiplied pixel through the paint's colour transform, by table.
uint32_t Transformed(uint32_t pixel, const TPaint& paint) {
  uint32_t a = pixel >> 24;
  if (a == 0) return 0;
  const uint8_t* straight = Unpremultiplied() + a * 256;
  const uint8_t* t = paint.transfer.data();
  return PremultipliedBgra({t[straight[(pixel >> 16) & 0xFF]], t[256 + straight[(pixel >> 8) & 0xFF]],
                            t[512 + straight[pixel & 0xFF]], t[768 + a]});
}

// Bitmap paint of a span: the fast path when the row's column 0 and the span's end (and so
// every position between them) lie well inside the range of int, else pixel by pixel. Colour
// transforms go pixel by pixel; a run of equal texels (a bitmap drawn larger) is transformed
// once.
void BitmapSpan(const TPaint& paint, int x, double rowX, double rowY, int count, uint32_t* out) {
  const TSwfMatrix& m = paint.inverse;
  auto inRange = [](double u) { return u > -1e9 && u < 1e9; };
  double first = 0.5, last = x + count - 0.5;  // column 0 and the span's last pixel
  bool steps = std::fabs(m.a) < 1e6 && std::fabs(m.b) < 1e6;  // false for NaN too
  if (steps && inRange(m.a * first + rowX) && inRange(m.a * last + rowX) && inRange(m.b * first + rowY) && inRange(m.b * last + rowY)) {
    if (paint.smoothed) {
      if (paint.clipped) BitmapSpan<true, true>(paint, x, rowX, rowY, count, out);
      else BitmapSpan<true, false>(paint, x, rowX, rowY, count, out);
    } else {
      if (paint.clipped) BitmapSpan<false, true>(paint, x, rowX, rowY, count, out);
      else BitmapSpan<false, false>(paint, x, rowX, rowY, count, out);
    }
  } else {
    for (int i = 0; i < count; ++i) {
      double px = x + i + 0.5;
      out[i] = SampleBitmap(paint, m.a * px + rowX, m.b * px + rowY);
    }
  }
  if (!paint.transformed) return;
  uint32_t in = 0, result = 0;  // a clear texel stays clear
  for (int i = 0; i < count; ++i) {
    if (out[i] != in) {
      in = out[i];
      result = Transformed(in, paint);
    }
    out[i] = result;
  }
}

}  // namespace

// One row of paint. Each pixel is mapped on its own from its column and the row's offsets, so
// a pixel's paint does not depend on where its span starts.
void PaintSpan(const TPaint& paint, int x, int y, int count, uint32_t* out) {
  if (paint.kind == TFillKind::Solid) {
    std::fill(out, out + count, paint.color);
    return;
  }
  const TSwfMatrix& m = paint.inverse;
  double py = y + 0.5, rowX = m.c * py + m.tx, rowY = m.d * py + m.ty;
  auto gx = [&](int i) { return m.a * (x + i + 0.5) + rowX; };
  auto gy = [&](int i) { return m.b * (x + i + 0.5) + rowY; };
  if (paint.kind == TFillKind::Bitmap) {
    BitmapSpan(paint, x, rowX, rowY, count, out);
    return;
  }
  if (paint.kind == TFillKind::Linear) {
    RampSpan(paint, count, out, [&](int i) { return (gx(i) + 16384) * (1.0 / 32768); });
  } else if (paint.kind == TFillKind::Radial || paint.focal == 0) {
    RampSpan(paint, count, out, [&](int i) {
      double u = gx(i), v = gy(i);
      return std::sqrt(u * u + v * v) * (1.0 / 16384);
    });
  } else {
    RampSpan(paint, count, out, [&](int i) { return GradientPosition(paint, gx(i), gy(i)); });
  }
}

uint32_t PaintPixel(const TPaint& paint, int x, int y) {
  uint32_t out = 0;
  PaintSpan(paint, x, y, 1, &out);
  return out;
}

void MultiplyCoverage(uint8_t* __restrict inner, const uint8_t* __restrict outer, size_t count) {
  for (size_t i = 0; i < count; ++i) inner[i] = uint8_t(Mul255Narrow(inner[i], outer[i]));
}

uint32_t PremultipliedBgra(TRgba c) {
  uint32_t a = c.a;
  return a << 24 | Mul255(c.r, a) << 16 | Mul255(c.g, a) << 8 | Mul255(c.b, a);
}

int BitmapLevel(const TBitmap& bitmap, const TSwfMatrix& toDevice, bool clipped) {
  double area = std::fabs(toDevice.a * toDevice.d - toDevice.b * toDevice.c);  // device pixels per bitmap pixel
  if (!(area > 0) || !std::isfinite(area)) return 0;
  double shrink = 1 / std::sqrt(area);
  int level = 0;
  for (int w = bitmap.width, h = bitmap.height; shrink >= 2 && w > 1 && h > 1; shrink /= 2, ++level) {
    if (!clipped && (w % 2 || h % 2)) break;
    w = (w + 1) / 2;
    h = (h + 1) / 2;
  }
  return level;
}

TBitmap HalfBitmap(const TBitmap& b) {
  TBitmap half;
  half.width = (b.width + 1) / 2;
  half.height = (b.height + 1) / 2;
  half.pixels.resize(size_t(half.width) * size_t(half.height));
  for (int y = 0; y < half.height; ++y)
    for (int x = 0; x < half.width; ++x) {
      int x0 = 2 * x, y0 = 2 * y, x1 = std::min(x0 + 1, b.width - 1), y1 = std::min(y0 + 1, b.height - 1);
      uint32_t p[4] = {b.pixels[size_t(y0) * size_t(b.width) + size_t(x0)], b.pixels[size_t(y0) * size_t(b.width) + size_t(x1)],
                       b.pixels[size_t(y1) * size_t(b.width) + size_t(x0)], b.pixels[size_t(y1) * size_t(b.width) + size_t(x1)]};
      uint32_t out = 0;
      for (int shift = 0; shift < 32; shift += 8) {
        uint32_t sum = 2;
        for (uint32_t q : p) sum += (q >> shift) & 0xFF;
        out |= (sum / 4) << shift;
      }
      half.pixels[size_t(y) * size_t(half.width) + size_t(x)] = out;
    }
  return half;
}

// Position on the ramp (unspread) of a point in the gradient square (-16384..16384).
double GradientPosition(const TPaint& paint, double gx, double gy) {
  if (paint.kind == TFillKind::Linear) return (gx + 16384) / 32768;
  double px = gx / 16384, py = gy / 16384;
  if (paint.kind == TFillKind::Radial || paint.focal == 0) return std::sqrt(px * px + py * py);
  // Focal: the fraction of the way from the focal point to the circle along the ray through P.
  double f = paint.focal, dx = px - f, dy = py;
  double dd = dx * dx + dy * dy;
  if (dd < 1e-18) return 0;
  double fd = f * dx;
  double u = (-fd + std::sqrt(fd * fd - dd * (f * f - 1))) / dd;
  return u > 0 ? 1 / u : 1;
}

bool MakePaint(const TFillStyle& fill, const TSwfMatrix& device, const TColorTransform& cx, TPaint& paint,
               const TBitmap* bitmap, bool smooth) {
  paint.kind = fill.kind;
  switch (fill.kind) {
    case TFillKind::Solid:
      paint.color = PremultipliedBgra(cx.Apply(fill.color));
      return true;
    case TFillKind::Bitmap:
      if (!bitmap || bitmap->pixels.empty() || !(device * fill.matrix).Invert(paint.inverse)) return false;
      paint.bitmap = bitmap;
      paint.clipped = fill.bitmapClipped;
      paint.smoothed = smooth && fill.bitmapSmoothed;
      paint.transformed = !cx.IsIdentity();
      for (size_t k = 0; k < 4 && paint.transformed; ++k)
        for (int v = 0; v < 256; ++v)
          paint.transfer[k * 256 + size_t(v)] = uint8_t(std::clamp<int64_t>(((int64_t(v) * cx.mult[k]) >> 8) + cx.add[k], 0, 255));
      return true;
    default:
      if (fill.stops.empty() || !(device * fill.matrix).Invert(paint.inverse)) return false;
      paint.spread = fill.spread;
      paint.focal = std::clamp(fill.focalPoint, -0.98, 0.98);
      BuildRamp(fill, cx, paint);
      return true;
  }
}

void TLayerBuffer::Reset(int width, int height) {
  width_ = width;
  height_ = height;
  color_.assign(size_t(width) * size_t(height) * 4, 0);
  cover_.assign(size_t(width) * size_t(height), 0);
  opaque_.assign(size_t(width), 255);
  rowMin_.assign(size_t(height), 1 << 30);
  rowMax_.assign(size_t(height), -1);
  gathered_.assign(size_t(height) * size_t(width / kChunk + 1), 0);
  finalMin_ = rowMin_;
  finalMax_ = rowMax_;
  yMin_ = 0;
  yMax_ = -1;
}

void TLayerBuffer::Target(uint32_t* pixels, const uint8_t* mask, bool onePaint) {
  pixels_ = pixels;
  mask_ = mask;
  onePaint_ = onePaint;
}

void TLayerBuffer::Include(int y, std::vector<int>& rowMin, std::vector<int>& rowMax, int x0, int x1) {
  rowMin[size_t(y)] = std::min(rowMin[size_t(y)], x0);
  rowMax[size_t(y)] = std::max(rowMax[size_t(y)], x1);
  yMin_ = yMax_ < yMin_ ? y : std::min(yMin_, y);
  yMax_ = std::max(yMax_, y);
}

// The per-pixel loops below have no branch and restrict pointers, so they vectorise.
void TLayerBuffer::AddSpan(int y, int x, int count, const uint8_t* coverage, bool full, const TPaint& paint) {
  size_t start = size_t(y) * size_t(width_) + size_t(x);
  if (span_.size() < size_t(count)) span_.resize(size_t(count));
  PaintSpan(paint, x, y, count, span_.data());
  if (full && StoreFinal(y, x, count)) return;
  if (onePaint_) return DrawSpan(start, count, coverage);
  const uint32_t* __restrict src = span_.data();
  const uint8_t* __restrict in = coverage;
  uint16_t* __restrict acc = color_.data() + start * 4;
  uint8_t* __restrict cover = cover_.data() + start;
  uint32_t touched = 0;
  for (int i = 0; i < count; ++i) {
    uint32_t c = std::min<uint32_t>(in[i], 255u - cover[i]), s = src[i];
    acc[4 * i] = uint16_t(acc[4 * i] + (s & 0xFF) * c);
    acc[4 * i + 1] = uint16_t(acc[4 * i + 1] + ((s >> 8) & 0xFF) * c);
    acc[4 * i + 2] = uint16_t(acc[4 * i + 2] + ((s >> 16) & 0xFF) * c);
    acc[4 * i + 3] = uint16_t(acc[4 * i + 3] + (s >> 24) * c);
    cover[i] = uint8_t(cover[i] + Mul255(c, s >> 24));
    touched |= c;
  }
  if (!touched) return;
  Include(y, rowMin_, rowMax_, x, x + count - 1);
  uint8_t* gathered = gathered_.data() + size_t(y) * size_t(width_ / kChunk + 1);
  std::fill(gathered + x / kChunk, gathered + (x + count - 1) / kChunk + 1, uint8_t(1));
}

// A fully covered span of opaque paint that no paint in front reached is what compositing
// the layer would give there: the paint, or the paint over the image by the mask's weight.
// Its gathered colour stays 0, which composites to the image unchanged.
bool TLayerBuffer::StoreFinal(int y, int x, int count) {
  size_t start = size_t(y) * size_t(width_) + size_t(x);
  const uint32_t* __restrict src = span_.data();
  uint8_t* __restrict cover = cover_.data() + start;
  uint32_t alpha = 0xFF, reached = 0;
  for (int i = 0; i < count; ++i) {
    alpha &= src[i] >> 24;
    reached |= cover[i];
  }
  if (alpha != 0xFF || reached) return false;
  uint32_t* __restrict dst = pixels_ + start;
  if (!mask_) {
    std::copy_n(src, count, dst);
  } else {
    // Masks are mostly wholly in or out: chunks of whole weights are copied or left alone.
    for (int i0 = 0; i0 < count; i0 += kChunk) {
      int n = std::min(kChunk, count - i0);
      const uint8_t* __restrict weight = mask_ + start + size_t(i0);
      uint32_t all = 0xFF, any = 0;
      for (int i = 0; i < n; ++i) {
        all &= weight[i];
        any |= weight[i];
      }
      if (all == 0xFF) std::copy_n(src + i0, n, dst + i0);
      if (all == 0xFF || !any) continue;
      MixBytes(reinterpret_cast<const uint8_t*>(src + i0), weight, reinterpret_cast<uint8_t*>(dst + i0), n);
    }
  }
  std::fill_n(cover, count, uint8_t(255));
  Include(y, finalMin_, finalMax_, x, x + count - 1);
  return true;
}

// Source over for the whole layer, weighted by the mask when one is active; clears as it goes.
// Only chunks where colour was gathered are composited: pixels stored final in between are
// left alone.
void TLayerBuffer::Composite() {
  for (int y = yMin_; y <= yMax_; ++y) {
    size_t rowStart = size_t(y) * size_t(width_);
    if (int x0 = finalMin_[size_t(y)], n = finalMax_[size_t(y)] - x0 + 1; n > 0) {
      std::fill_n(cover_.data() + rowStart + size_t(x0), n, uint8_t(0));
      finalMin_[size_t(y)] = 1 << 30;
      finalMax_[size_t(y)] = -1;
    }
    int xMin = rowMin_[size_t(y)], xEnd = rowMax_[size_t(y)] + 1;
    uint8_t* gathered = gathered_.data() + size_t(y) * size_t(width_ / kChunk + 1);
    for (int c = xMin / kChunk, cEnd = (xEnd - 1) / kChunk + 1; c < cEnd && xMin < xEnd;) {
      if (!gathered[c]) {
        ++c;
        continue;
      }
      int c1 = c + 1;
      while (c1 < cEnd && gathered[c1]) ++c1;
      int x0 = std::max(c * kChunk, xMin), x1 = std::min(c1 * kChunk, xEnd);
      CompositeRun(rowStart + size_t(x0), x1 - x0);
      std::fill(gathered + c, gathered + c1, uint8_t(0));
      c = c1;
    }
    rowMin_[size_t(y)] = 1 << 30;
    rowMax_[size_t(y)] = -1;
  }
  yMin_ = 0;
  yMax_ = -1;
}

// Pixels the layer left empty come out unchanged (no source, and the destination times 255).
void TLayerBuffer::CompositeRun(size_t start, int n) {
  uint16_t* __restrict acc = color_.data() + start * 4;
  const uint8_t* __restrict weight = mask_ ? mask_ + start : opaque_.data();
  uint8_t* __restrict dst = reinterpret_cast<uint8_t*>(pixels_ + start);
  for (int i = 0; i < n; ++i) {
    uint16_t source[4];
    for (int k = 0; k < 4; ++k) {
      uint16_t v = uint16_t(std::min<uint16_t>(acc[4 * i + k], 65025) + 128);
      source[k] = Mul255Narrow(uint16_t((v + (v >> 8)) >> 8), weight[i]);  // acc / 255, rounded
    }
    Over(source, dst + 4 * i);
  }
  std::fill_n(acc, size_t(n) * 4, uint16_t(0));
  std::fill_n(cover_.data() + start, n, uint8_t(0));
}

// The one paint of a layer, straight over the image: what gathering (colour times coverage)
// and compositing would give. Without a mask the weight is 255, which changes nothing.
void TLayerBuffer::DrawSpan(size_t start, int n, const uint8_t* coverage) {
  const uint8_t* src = reinterpret_cast<const uint8_t*>(span_.data());
  uint8_t* dst = reinterpret_cast<uint8_t*>(pixels_ + start);
  if (mask_) DrawBytes<true>(src, coverage, mask_ + start, dst, n);
  else DrawBytes<false>(src, coverage, nullptr, dst, n);
}
