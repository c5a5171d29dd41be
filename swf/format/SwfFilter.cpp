/*
 * Reads a placement's filter list and blend mode into plain values. DecodeFilters takes a count
 * and calls ReadFilter for each entry, which reads the kind byte and then that kind's fields in
 * recorded order. Entries carry no length, so one that cannot be read makes the whole list null,
 * while a count of zero gives an empty list.
 */
#include "SwfFilter.h"

#include <bit>

namespace {

// Signed 16.16 fixed point: 0x00018000 is 1.5. Fixed8 is the 8.8 form, where 0x0180 is 1.5.
double Fixed(TSwfReader& r) { return int32_t(r.U32()) / 65536.0; }
double Fixed8(TSwfReader& r) { return int16_t(r.U16()) / 256.0; }
float Float(TSwfReader& r) { return std::bit_cast<float>(r.U32()); }

// The blur, angle, distance and strength shared by shadows, glows and bevels.
void ReadBlur(TSwfReader& r, TFilter& f, bool withOffset) {
  f.blurX = Fixed(r);
  f.blurY = Fixed(r);
  if (withOffset) {
    f.angle = Fixed(r);
    f.distance = Fixed(r);
  }
  f.strength = Fixed8(r);
}

// The closing byte of shadows, glows and bevels: inner, knockout, composite source, then
// either four bits of passes or on-top and four bits of passes.
void ReadFlags(TSwfReader& r, TFilter& f, bool withOnTop) {
  uint8_t flags = r.U8();
  f.inner = flags & 0x80;
  f.knockout = flags & 0x40;
  // The recorded bit says that the object is drawn along with its effect, so it is inverted here.
  f.hideObject = !(flags & 0x20);
  if (withOnTop) f.onTop = flags & 0x10;
  f.passes = withOnTop ? flags & 0x0F : flags & 0x1F;
}

bool ReadFilter(TSwfReader& r, TFilter& f) {
  f.kind = TFilterKind(r.U8());
  switch (f.kind) {
    case TFilterKind::DropShadow:
      f.color = r.Rgba();
      ReadBlur(r, f, true);
      ReadFlags(r, f, false);
      break;
    case TFilterKind::Blur:
      f.blurX = Fixed(r);
      f.blurY = Fixed(r);
      // The pass count is in the upper five bits: 0x08 means one pass.
      f.passes = r.U8() >> 3;
      break;
    case TFilterKind::Glow:
      f.color = r.Rgba();
      ReadBlur(r, f, false);
      ReadFlags(r, f, false);
      break;
    case TFilterKind::Bevel:
      f.color = r.Rgba();
      f.highlight = r.Rgba();
      ReadBlur(r, f, true);
      ReadFlags(r, f, true);
      break;
    case TFilterKind::GradientGlow:
    case TFilterKind::GradientBevel: {
      size_t count = r.U8();
      f.stops.resize(count);
      // All colours come before all ratios, so the stops take two loops.
      for (auto& s : f.stops) s.color = r.Rgba();
      for (auto& s : f.stops) s.ratio = r.U8();
      ReadBlur(r, f, true);
      ReadFlags(r, f, true);
      break;
    }
    case TFilterKind::Convolution: {
      f.matrixX = r.U8();
      f.matrixY = r.U8();
      f.divisor = Float(r);
      f.bias = Float(r);
      // The two size bytes bound this at 255 × 255 = 65025 numbers.
      f.matrix.resize(size_t(f.matrixX) * size_t(f.matrixY));
      for (float& v : f.matrix) v = Float(r);
      f.color = r.Rgba();
      uint8_t flags = r.U8();
      f.clamp = flags & 0x02;
      f.preserveAlpha = flags & 0x01;
      break;
    }
    case TFilterKind::ColorMatrix:
      f.matrix.resize(20);
      for (float& v : f.matrix) v = Float(r);
      break;
    default:
      // The size of an unknown kind is unknown too, so nothing after it could be located.
      return false;
  }
  return !r.Overrun();
}

}  // namespace

TFilterList DecodeFilters(TSwfReader& r) {
  auto filters = std::make_shared<std::vector<TFilter>>();
  for (int count = r.U8(); count > 0; --count) {
    TFilter f;
    if (!ReadFilter(r, f)) return nullptr;
    filters->push_back(std::move(f));
  }
  return r.Overrun() ? nullptr : filters;
}

TBlendMode BlendModeOf(uint8_t value) {
  // The range test covers 1 to 14, the values the enum names.
  return value >= 1 && value <= uint8_t(TBlendMode::HardLight) ? TBlendMode(value) : TBlendMode::Normal;
}
