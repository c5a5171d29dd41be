#include "Layer_p.h"
#include "Paint_p.h"

#include <array>
#include <cmath>
#include <vector>

namespace {

// One channel of a rectangle of pixels, row by row.
struct TPlane {
  int width = 0, height = 0;
  std::vector<uint8_t> v;
  TPlane(int w, int h) : width(w), height(h), v(size_t(w) * size_t(h), 0) {}
  uint8_t At(int x, int y) const {
    return x < 0 || y < 0 || x >= width || y >= height ? 0 : v[size_t(y) * size_t(width) + size_t(x)];
  }
  uint8_t& operator()(int x, int y) { return v[size_t(y) * size_t(width) + size_t(x)]; }
};

// A box blur along one line of `count` values `step` apart; what lies past the ends is clear.
void BoxLine(uint8_t* line, size_t step, int count, int radius, std::vector<uint8_t>& copy) {
  copy.resize(size_t(count));
  for (int i = 0; i < count; ++i) copy[size_t(i)] = line[size_t(i) * step];
  uint32_t width = uint32_t(2 * radius + 1), sum = 0;
  for (int i = 0; i < std::min(radius, count); ++i) sum += copy[size_t(i)];
  for (int i = 0; i < count; ++i) {
    if (i + radius < count) sum += copy[size_t(i + radius)];
    if (i - radius - 1 >= 0) sum -= copy[size_t(i - radius - 1)];
    line[size_t(i) * step] = uint8_t((sum + width / 2) / width);
  }
}

// Each pass blurs the rows, then the columns.
void Blur(TPlane& p, int rx, int ry, int passes) {
  std::vector<uint8_t> copy;
  for (int pass = 0; pass < passes; ++pass) {
    if (rx > 0)
      for (int y = 0; y < p.height; ++y) BoxLine(&p(0, y), 1, p.width, rx, copy);
    if (ry > 0)
      for (int x = 0; x < p.width; ++x) BoxLine(&p(x, 0), size_t(p.width), p.height, ry, copy);
  }
}

// The layer's area grown by a reach on each side, within the layer.
TPixelRect Grown(const TLayerImage& layer, int rx, int ry) {
  const TPixelRect& a = layer.area;
  return {std::max(0, a.x0 - rx), std::max(0, a.y0 - ry), std::min(layer.width, a.x1 + rx), std::min(layer.height, a.y1 + ry)};
}

uint32_t& Pixel(TLayerImage& layer, const TPixelRect& r, int x, int y) {
  return layer.pixels[size_t(y + r.y0) * size_t(layer.width) + size_t(x + r.x0)];
}

TPlane AlphaPlane(TLayerImage& layer, const TPixelRect& r) {
  TPlane a(r.x1 - r.x0, r.y1 - r.y0);
  for (int y = 0; y < a.height; ++y)
    for (int x = 0; x < a.width; ++x) a(x, y) = uint8_t(Pixel(layer, r, x, y) >> 24);
  return a;
}

uint32_t Scale(uint32_t p, uint32_t w) {  // w in 0..255
  uint32_t out = 0;
  for (int shift = 0; shift < 32; shift += 8) out |= ((((p >> shift) & 0xFF) * w + 127) / 255) << shift;
  return out;
}

uint32_t Over(uint32_t top, uint32_t bottom) {
  uint32_t rest = Scale(bottom, 255 - (top >> 24)), out = 0;
  for (int shift = 0; shift < 32; shift += 8)
    out |= std::min<uint32_t>(255, ((top >> shift) & 0xFF) + ((rest >> shift) & 0xFF)) << shift;
  return out;
}

struct TReach {
  int rx, ry, dx, dy;  // blur radii and the offset, device pixels
};

TReach ReachOf(const TFilter& f, double scaleX, double scaleY, bool offset) {
  TReach r{BlurRadius(f.blurX, scaleX) * f.passes, BlurRadius(f.blurY, scaleY) * f.passes, 0, 0};
  if (offset) {
    r.dx = int(std::lround(std::cos(f.angle) * f.distance * scaleX));
    r.dy = int(std::lround(std::sin(f.angle) * f.distance * scaleY));
  }
  return r;
}

// The effect's pixels (premultiplied) combined with the object's. Inner effects lie on the
// object, outer ones behind it; knockout keeps the effect alone where the object was not, and
// hiding the object keeps the effect alone.
uint32_t Combine(uint32_t effect, uint32_t object, const TFilter& f, bool inner, bool onTop) {
  uint32_t objectAlpha = object >> 24;
  if (inner) {
    if (f.knockout || f.hideObject) return effect;
    return Over(effect, object);
  }
  if (f.knockout) return onTop ? effect : Scale(effect, 255 - objectAlpha);
  if (f.hideObject) return effect;
  return onTop ? Over(effect, object) : Over(object, effect);
}

std::array<uint32_t, 256> Ramp(const TFilter& f) {
  TFillStyle fill;
  fill.kind = TFillKind::Linear;
  fill.stops = f.stops;
  TPaint paint;
  std::array<uint32_t, 256> ramp{};
  if (!fill.stops.empty() && MakePaint(fill, TSwfMatrix(), TColorTransform(), paint)) ramp = paint.ramp;
  return ramp;
}

// Drop shadows and glows, plain or gradient: the object's alpha (or its inverse, for inner
// ones) moved by the offset, blurred and strengthened, coloured, and combined with the object.
// Inner ones blur over the grown area too, so the clear surround darkens the object's edge.
void Shadow(const TFilter& f, double scaleX, double scaleY, TLayerImage& layer) {
  bool offset = f.kind == TFilterKind::DropShadow || f.kind == TFilterKind::GradientGlow;
  TReach reach = ReachOf(f, scaleX, scaleY, offset);
  TPixelRect r = Grown(layer, reach.rx + std::abs(reach.dx), reach.ry + std::abs(reach.dy));
  TPlane a = AlphaPlane(layer, r), s(a.width, a.height);
  for (int y = 0; y < s.height; ++y)
    for (int x = 0; x < s.width; ++x) {
      uint8_t v = a.At(x - reach.dx, y - reach.dy);
      s(x, y) = f.inner ? uint8_t(255 - v) : v;
    }
  Blur(s, BlurRadius(f.blurX, scaleX), BlurRadius(f.blurY, scaleY), f.passes);
  bool gradient = f.kind == TFilterKind::GradientGlow;
  std::array<uint32_t, 256> ramp = gradient ? Ramp(f) : std::array<uint32_t, 256>{};
  uint32_t color = PremultipliedBgra(f.color);
  for (int y = 0; y < s.height; ++y)
    for (int x = 0; x < s.width; ++x) {
      uint32_t amount = uint32_t(std::clamp(s(x, y) * f.strength, 0.0, 255.0) + 0.5);
      if (f.inner) amount = (amount * a(x, y) + 127) / 255;
      uint32_t effect = gradient ? Scale(ramp[amount], f.inner ? a(x, y) : 255) : Scale(color, amount);
      uint32_t& p = Pixel(layer, r, x, y);
      p = Combine(effect, p, f, f.inner, gradient && f.onTop);
    }
  layer.area = r;
}

// Bevels, plain or gradient: the blurred alpha seen from either side along the angle gives
// the shadow side and the highlight side.
void Bevel(const TFilter& f, double scaleX, double scaleY, TLayerImage& layer) {
  TReach reach = ReachOf(f, scaleX, scaleY, true);
  bool inner = f.inner && !f.onTop, outer = !f.inner && !f.onTop;
  TPixelRect r = inner ? layer.area : Grown(layer, reach.rx + std::abs(reach.dx), reach.ry + std::abs(reach.dy));
  TPlane a = AlphaPlane(layer, r), b = a;
  Blur(b, BlurRadius(f.blurX, scaleX), BlurRadius(f.blurY, scaleY), f.passes);
  bool gradient = f.kind == TFilterKind::GradientBevel;
  std::array<uint32_t, 256> ramp = gradient ? Ramp(f) : std::array<uint32_t, 256>{};
  uint32_t shadow = PremultipliedBgra(f.color), highlight = PremultipliedBgra(f.highlight);
  for (int y = 0; y < a.height; ++y)
    for (int x = 0; x < a.width; ++x) {
      double lit = (b.At(x + reach.dx, y + reach.dy) - b.At(x - reach.dx, y - reach.dy)) * f.strength;
      lit = std::clamp(lit, -255.0, 255.0);
      uint32_t effect = gradient ? ramp[size_t(std::lround(127.5 + lit / 2))]
                                 : Scale(lit > 0 ? highlight : shadow, uint32_t(std::lround(std::fabs(lit))));
      if (inner) effect = Scale(effect, a(x, y));
      if (outer) effect = Scale(effect, 255 - a(x, y));
      uint32_t& p = Pixel(layer, r, x, y);
      p = Combine(effect, p, f, inner, f.onTop);
    }
  layer.area = r;
}

void BlurFilter(const TFilter& f, double scaleX, double scaleY, TLayerImage& layer) {
  TReach reach = ReachOf(f, scaleX, scaleY, false);
  TPixelRect r = Grown(layer, reach.rx, reach.ry);
  for (int shift = 0; shift < 32; shift += 8) {
    TPlane c(r.x1 - r.x0, r.y1 - r.y0);
    for (int y = 0; y < c.height; ++y)
      for (int x = 0; x < c.width; ++x) c(x, y) = uint8_t(Pixel(layer, r, x, y) >> shift);
    Blur(c, BlurRadius(f.blurX, scaleX), BlurRadius(f.blurY, scaleY), f.passes);
    for (int y = 0; y < c.height; ++y)
      for (int x = 0; x < c.width; ++x) {
        uint32_t& p = Pixel(layer, r, x, y);
        p = (p & ~(0xFFu << shift)) | uint32_t(c(x, y)) << shift;
      }
  }
  layer.area = r;
}

std::array<double, 4> Straight(uint32_t p) {  // r, g, b, a, 0..255
  double a = p >> 24;
  auto c = [&](int shift) { return a > 0 ? ((p >> shift) & 0xFF) * 255.0 / a : 0.0; };
  return {c(16), c(8), c(0), a};
}

uint32_t Premultiplied(const std::array<double, 4>& c) {
  auto byte = [](double v) { return uint8_t(std::lround(std::clamp(v, 0.0, 255.0))); };
  return PremultipliedBgra({byte(c[0]), byte(c[1]), byte(c[2]), byte(c[3])});
}

// Four rows of five numbers over the straight colour and alpha, the fifth an offset.
void ColorMatrix(const TFilter& f, TLayerImage& layer) {
  const TPixelRect& r = layer.area;
  for (int y = r.y0; y < r.y1; ++y)
    for (int x = r.x0; x < r.x1; ++x) {
      uint32_t& p = layer.pixels[size_t(y) * size_t(layer.width) + size_t(x)];
      std::array<double, 4> in = Straight(p), out{};
      for (size_t row = 0; row < 4; ++row) {
        const float* m = f.matrix.data() + row * 5;
        out[row] = m[0] * in[0] + m[1] * in[1] + m[2] * in[2] + m[3] * in[3] + m[4];
      }
      p = Premultiplied(out);
    }
}

// The kernel over the straight colours, divided and biased; outside the object's area the
// edge pixel repeats (clamp) or the default colour stands in.
void Convolution(const TFilter& f, TLayerImage& layer) {
  const TPixelRect r = layer.area;
  int w = r.x1 - r.x0, h = r.y1 - r.y0;
  std::vector<std::array<double, 4>> in(size_t(w) * size_t(h));
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) in[size_t(y) * size_t(w) + size_t(x)] = Straight(Pixel(layer, r, x, y));
  std::array<double, 4> fallback{double(f.color.r), double(f.color.g), double(f.color.b), double(f.color.a)};
  double divisor = f.divisor != 0 && std::isfinite(f.divisor) ? f.divisor : 1;
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      std::array<double, 4> sum{};
      for (int j = 0; j < f.matrixY; ++j)
        for (int i = 0; i < f.matrixX; ++i) {
          int sx = x + i - f.matrixX / 2, sy = y + j - f.matrixY / 2;
          bool inside = sx >= 0 && sy >= 0 && sx < w && sy < h;
          if (!inside && f.clamp) {
            sx = std::clamp(sx, 0, w - 1);
            sy = std::clamp(sy, 0, h - 1);
          }
          const auto& c = inside || f.clamp ? in[size_t(sy) * size_t(w) + size_t(sx)] : fallback;
          double k = f.matrix[size_t(j) * size_t(f.matrixX) + size_t(i)];
          for (size_t n = 0; n < 4; ++n) sum[n] += k * c[n];
        }
      for (double& v : sum) v = v / divisor + f.bias;
      if (f.preserveAlpha) sum[3] = in[size_t(y) * size_t(w) + size_t(x)][3];
      Pixel(layer, r, x, y) = Premultiplied(sum);
    }
}

}  // namespace

int BlurRadius(double blur, double scale) {
  return std::isfinite(blur * scale) ? int(std::clamp(blur * scale / 2, 0.0, 1024.0)) : 0;
}

TPixelRect FilterReach(const TFilter& f, double scaleX, double scaleY, const TPixelRect& area) {
  if (area.Empty()) return area;
  TReach r = ReachOf(f, scaleX, scaleY, true);
  int rx = r.rx + std::abs(r.dx), ry = r.ry + std::abs(r.dy);
  return {area.x0 - rx, area.y0 - ry, area.x1 + rx, area.y1 + ry};
}

void ApplyFilter(const TFilter& f, double scaleX, double scaleY, TLayerImage& layer) {
  if (layer.area.Empty()) return;
  switch (f.kind) {
    case TFilterKind::Blur: return BlurFilter(f, scaleX, scaleY, layer);
    case TFilterKind::DropShadow:
    case TFilterKind::Glow:
    case TFilterKind::GradientGlow: return Shadow(f, scaleX, scaleY, layer);
    case TFilterKind::Bevel:
    case TFilterKind::GradientBevel: return Bevel(f, scaleX, scaleY, layer);
    case TFilterKind::ColorMatrix: return ColorMatrix(f, layer);
    case TFilterKind::Convolution:
      if (f.matrix.size() == size_t(f.matrixX) * size_t(f.matrixY) && !f.matrix.empty()) Convolution(f, layer);
      return;
  }
}
