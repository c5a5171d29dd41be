/*
 * Applies a colour transform to a layer and blends a layer into a target, both limited to the
 * layer's area. BlendLayer unpacks the two premultiplied pixels to doubles, has BlendPixel compute
 * the mode's full result, moves the target towards it by the mask's weight and packs it again.
 * Layer, target and mask are indexed with the same offsets, so all three must share the layer's
 * width and origin.
 */
#include "Layer_p.h"
#include "Paint_p.h"

#include <cmath>

namespace {

struct TColor {
  double b, g, r, a;  // premultiplied, 0..1
};

TColor Unpack(uint32_t p) {
  return {(p & 0xFF) / 255.0, ((p >> 8) & 0xFF) / 255.0, ((p >> 16) & 0xFF) / 255.0, (p >> 24) / 255.0};
}

uint32_t Pack(const TColor& c) {
  auto byte = [](double v) { return uint32_t(std::lround(std::clamp(v, 0.0, 1.0) * 255)); };
  uint32_t a = byte(c.a);
  // No channel may exceed alpha in a premultiplied pixel, so the excess is cut here after
  // rounding. The clamp above also takes the sums over 1 from Add and the negative differences
  // from Subtract.
  auto channel = [&](double v) { return std::min(byte(v), a); };
  return a << 24 | channel(c.r) << 16 | channel(c.g) << 8 | channel(c.b);
}

// A separable mode: the blend of one premultiplied channel, plus what each side shows where
// the other is clear.
template <typename F>
TColor Separable(const TColor& s, const TColor& d, F&& f) {
  auto one = [&](double sc, double dc) { return f(sc, dc) + sc * (1 - d.a) + dc * (1 - s.a); };
  return {one(s.b, d.b), one(s.g, d.g), one(s.r, d.r), s.a + d.a - s.a * d.a};
}

// Both branches give sa * dc where 2 * sc equals sa, so there is no jump. With both sides opaque
// and dc 0.5, sc 0.25 gives 0.25 and sc 0.75 gives 0.75.
double HardLight(double sc, double dc, double sa, double da) {
  return 2 * sc <= sa ? 2 * sc * dc : sa * da - 2 * (da - dc) * (sa - sc);
}

TColor BlendPixel(const TColor& s, const TColor& d, TBlendMode mode) {
  auto each = [](const TColor& c, auto&& f) { return TColor{f(c.b), f(c.g), f(c.r), f(c.a)}; };
  switch (mode) {
    case TBlendMode::Multiply: return Separable(s, d, [](double sc, double dc) { return sc * dc; });
    case TBlendMode::Screen: return {s.b + d.b - s.b * d.b, s.g + d.g - s.g * d.g, s.r + d.r - s.r * d.r, s.a + d.a - s.a * d.a};
    // Multiplying each channel by the other side's alpha puts both on the scale s.a * d.a, so the
    // straight colours are compared.
    case TBlendMode::Lighten: return Separable(s, d, [&](double sc, double dc) { return std::max(sc * d.a, dc * s.a); });
    case TBlendMode::Darken: return Separable(s, d, [&](double sc, double dc) { return std::min(sc * d.a, dc * s.a); });
    case TBlendMode::Difference:
      return Separable(s, d, [&](double sc, double dc) { return sc * d.a + dc * s.a - 2 * std::min(sc * d.a, dc * s.a); });
    case TBlendMode::Add: return {s.b + d.b, s.g + d.g, s.r + d.r, s.a + d.a};
    case TBlendMode::Subtract: return {d.b - s.b, d.g - s.g, d.r - s.r, d.a};
    case TBlendMode::Invert: {
      // The source's colour plays no part, only its alpha: over an opaque target, 0.2 becomes 0.8
      // at s.a 1 and 0.5 at s.a 0.5.
      auto invert = [&](double dc) { return dc * (1 - s.a) + (d.a - dc) * s.a; };
      return {invert(d.b), invert(d.g), invert(d.r), d.a};
    }
    case TBlendMode::Alpha: return each(d, [&](double v) { return v * s.a; });
    case TBlendMode::Erase: return each(d, [&](double v) { return v * (1 - s.a); });
    case TBlendMode::Overlay:
      // Overlay is hard light with the sides swapped, so the target's channel chooses the branch.
      return Separable(s, d, [&](double sc, double dc) { return HardLight(dc, sc, d.a, s.a); });
    case TBlendMode::HardLight:
      return Separable(s, d, [&](double sc, double dc) { return HardLight(sc, dc, s.a, d.a); });
    default: return {s.b + d.b * (1 - s.a), s.g + d.g * (1 - s.a), s.r + d.r * (1 - s.a), s.a + d.a * (1 - s.a)};
  }
}

}  // namespace

void TransformLayer(TLayerImage& layer, const TColorTransform& cx) {
  for (int y = layer.area.y0; y < layer.area.y1; ++y) {
    uint32_t* row = layer.pixels + size_t(y) * size_t(layer.width);
    for (int x = layer.area.x0; x < layer.area.x1; ++x) {
      uint32_t p = row[x], a = p >> 24;
      // Skipping clear pixels avoids dividing by zero below, and means an alpha offset in the
      // transform cannot make them visible.
      if (a == 0) continue;
      // Undoes the premultiplication, rounding to nearest: 64 at alpha 128 gives (16320 + 64) /
      // 128 = 128.
      auto straight = [&](uint32_t v) { return uint8_t(std::min<uint32_t>(255, (v * 255 + a / 2) / a)); };
      TRgba c{straight((p >> 16) & 0xFF), straight((p >> 8) & 0xFF), straight(p & 0xFF), uint8_t(a)};
      row[x] = PremultipliedBgra(cx.Apply(c));
    }
  }
}

void BlendLayer(const TLayerImage& layer, uint32_t* target, const uint8_t* mask, TBlendMode mode, bool overImage) {
  if (overImage && (mode == TBlendMode::Alpha || mode == TBlendMode::Erase)) return;
  for (int y = layer.area.y0; y < layer.area.y1; ++y) {
    size_t row = size_t(y) * size_t(layer.width);
    for (int x = layer.area.x0; x < layer.area.x1; ++x) {
      uint32_t p = layer.pixels[row + size_t(x)];
      double weight = mask ? mask[row + size_t(x)] / 255.0 : 1;
      bool cutting = mode == TBlendMode::Alpha || mode == TBlendMode::Erase;
      // A clear source pixel still counts for Alpha, where it wipes the target.
      if ((p == 0 && !cutting) || weight == 0) continue;
      uint32_t& out = target[row + size_t(x)];
      TColor d = Unpack(out), r = BlendPixel(Unpack(p), d, mode);
      out = Pack({d.b + (r.b - d.b) * weight, d.g + (r.g - d.g) * weight, d.r + (r.r - d.r) * weight, d.a + (r.a - d.a) * weight});
    }
  }
}
