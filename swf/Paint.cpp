/*
 * Resolves a fill into a paint and blends it into rows of premultiplied BGRA. MakePaint does the
 * work that is the same for the whole fill: a solid becomes one word, a gradient an inverse matrix
 * and a 256-entry ramp. CompositeSpan then asks for the colour of each covered pixel; for a
 * gradient that maps the pixel back to the gradient square, finds its position, applies the spread
 * and reads the ramp. A paint is ready only once MakePaint has returned true.
 */
#include "Paint_p.h"

#include <algorithm>
#include <cmath>

namespace {

// a * b / 255 rounded to nearest without a division, for operands of 0..255: 128 * 128 gives 64,
// and 255 * b gives b.
inline uint32_t Mul255(uint32_t a, uint32_t b) {
  uint32_t t = a * b + 128;
  return (t + (t >> 8)) >> 8;
}

// Works on 0..1, not on bytes; LinearToSrgb undoes it.
double SrgbToLinear(double v) {
  return v <= 0.04045 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
}

double LinearToSrgb(double v) {
  return v <= 0.0031308 ? v * 12.92 : 1.055 * std::pow(v, 1 / 2.4) - 0.055;
}

// 256 ramp entries: the first colour before the first stop, the last after the last, linear
// in between (in linear light when the gradient asks for it).
void BuildRamp(const TFillStyle& fill, const TColorTransform& cx, TPaint& paint) {
  std::vector<TGradientStop> stops = fill.stops;
  for (auto& s : stops) s.color = cx.Apply(s.color);
  // Stable, so stops sharing a ratio keep their order and make a hard edge: with stops at 0, 128,
  // 128 and 255, entry 127 still runs towards the first 128 and entry 128 has the colour of the
  // second.
  std::stable_sort(stops.begin(), stops.end(), [](const TGradientStop& a, const TGradientStop& b) { return a.ratio < b.ratio; });
  size_t k = 0;
  for (int i = 0; i < 256; ++i) {
    while (k + 1 < stops.size() && stops[k + 1].ratio <= i) ++k;
    TRgba c;
    if (i <= stops.front().ratio) c = stops.front().color;
    else if (k + 1 >= stops.size()) c = stops.back().color;
    else {
      const TGradientStop& a = stops[k];
      const TGradientStop& b = stops[k + 1];
      // With stops at 50 and 100, entry 60 gets t = 0.2.
      double t = b.ratio == a.ratio ? 0 : double(i - a.ratio) / (b.ratio - a.ratio);
      auto mix = [&](uint8_t x, uint8_t y) {
        if (!fill.linearRgb) return uint8_t(std::lround(x + (y - x) * t));
        double v = SrgbToLinear(x / 255.0) + (SrgbToLinear(y / 255.0) - SrgbToLinear(x / 255.0)) * t;
        return uint8_t(std::lround(std::clamp(LinearToSrgb(v), 0.0, 1.0) * 255));
      };
      // Alpha is not a light value, so it is mixed directly even when the colours are mixed in
      // linear light.
      c = {mix(a.color.r, b.color.r), mix(a.color.g, b.color.g), mix(a.color.b, b.color.b),
           uint8_t(std::lround(a.color.a + (b.color.a - a.color.a) * t))};
    }
    // Premultiplied only after mixing, since the mix works on straight colours.
    paint.ramp[size_t(i)] = PremultipliedBgra(c);
  }
}

// Mode 1 mirrors (1.25 gives 0.75), mode 2 repeats (1.25 gives 0.25, -0.25 gives 0.75), other
// modes clamp. Infinity and NaN become 0, as the caller converts the result to an int.
double Spread(double t, uint8_t spread) {
  if (!std::isfinite(t)) return 0;
  if (spread == 1) {
    t = std::fmod(std::fabs(t), 2.0);
    return t > 1 ? 2 - t : t;
  }
  if (spread == 2) return t - std::floor(t);
  return std::clamp(t, 0.0, 1.0);
}

uint32_t PixelColor(const TPaint& paint, int x, int y) {
  if (paint.kind == TFillKind::Solid) return paint.color;
  // Sampled at the pixel's centre.
  double px = x + 0.5, py = y + 0.5;
  double gx = paint.inverse.MapX(px, py), gy = paint.inverse.MapY(px, py);
  double t = Spread(GradientPosition(paint, gx, gy), paint.spread);
  return paint.ramp[size_t(std::clamp(int(t * 255 + 0.5), 0, 255))];
}

}  // namespace

uint32_t PremultipliedBgra(TRgba c) {
  uint32_t a = c.a;
  return a << 24 | Mul255(c.r, a) << 16 | Mul255(c.g, a) << 8 | Mul255(c.b, a);
}

// Position on the ramp (unspread) of a point in the gradient square (-16384..16384).
double GradientPosition(const TPaint& paint, double gx, double gy) {
  if (paint.kind == TFillKind::Linear) return (gx + 16384) / 32768;
  double px = gx / 16384, py = gy / 16384;
  if (paint.kind == TFillKind::Radial || paint.focal == 0) return std::sqrt(px * px + py * py);
  // Focal: the fraction of the way from the focal point to the circle along the ray through P.
  double f = paint.focal, dx = px - f, dy = py;
  double dd = dx * dx + dy * dy;
  // At the focal point itself the ray has no direction and the division below would be by zero.
  if (dd < 1e-18) return 0;
  double fd = f * dx;
  // u is how many times the step from the focal point to P fits up to the unit circle. With f =
  // 0.5 and P = (0.75, 0), u is 2, so P lies at 0.5.
  double u = (-fd + std::sqrt(fd * fd - dd * (f * f - 1))) / dd;
  return u > 0 ? 1 / u : 1;
}

bool MakePaint(const TFillStyle& fill, const TSwfMatrix& device, const TColorTransform& cx, TPaint& paint) {
  paint.kind = fill.kind;
  switch (fill.kind) {
    case TFillKind::Solid:
      paint.color = PremultipliedBgra(cx.Apply(fill.color));
      return true;
    case TFillKind::Bitmap:
      return false;
    default:
      // BuildRamp reads the first stop, so an empty list has to be turned away here.
      if (fill.stops.empty() || !(device * fill.matrix).Invert(paint.inverse)) return false;
      paint.spread = fill.spread;
      // Keeps the focal point inside the circle, so the square root in GradientPosition has no
      // negative operand.
      paint.focal = std::clamp(fill.focalPoint, -0.98, 0.98);
      BuildRamp(fill, cx, paint);
      return true;
  }
}

// coverage is indexed from the start of the span, row and mask from the start of the row.
void CompositeSpan(uint32_t* row, int y, int x, int count, const uint8_t* coverage, const uint8_t* mask, const TPaint& paint) {
  for (int i = 0; i < count; ++i) {
    uint32_t cov = coverage[i];
    if (mask) cov = Mul255(cov, mask[x + i]);
    if (cov == 0) continue;
    uint32_t src = PixelColor(paint, x + i, y);
    if (cov == 255 && (src >> 24) == 255) {
      row[x + i] = src;
      continue;
    }
    // Source over destination: coverage scales the source's alpha and colours alike. Opaque white
    // at coverage 128 over opaque black gives sa 128, inv 127, colour 128 and alpha 128 + 127 =
    // 255.
    uint32_t sa = Mul255(src >> 24, cov);
    uint32_t inv = 255 - sa;
    uint32_t dst = row[x + i], out = 0;
    for (int shift = 0; shift < 32; shift += 8) {
      uint32_t s = Mul255((src >> shift) & 0xFF, cov);
      uint32_t d = Mul255((dst >> shift) & 0xFF, inv);
      // The two products are rounded separately; the limit keeps a sum above 255 from carrying
      // into the next channel.
      out |= std::min<uint32_t>(s + d, 255) << shift;
    }
    row[x + i] = out;
  }
}
