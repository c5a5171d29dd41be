// The MovieClip drawing methods (lineStyle, beginFill, lineTo, ...) and setMask.
#include "Avm1Builtins.h"
#include "Avm1Machine.h"

#include "ClipDrawing.h"
#include "SwfPlayer.h"

#include <algorithm>
#include <cmath>

namespace {

// Callers can ask for any slot: one past the end reads as undefined, so LineStyle may look at
// index 7 when called with two arguments.
TAvmValue Arg(std::span<const TAvmValue> args, size_t i) { return i < args.size() ? args[i] : TAvmValue(); }

// The drawing is made on first use, so even a lone endFill gives the clip an empty one. The clip
// owns it and Clear drops it, so the pointer is meant for the current call. Null means self is no
// clip, and every caller has to test for that.
TClipDrawing* DrawingOf(TAvm1& m, const TAvmValue& self) {
  TMovieClip* clip = m.ClipOf(self);
  if (!clip) return nullptr;
  if (!clip->drawing) clip->drawing = std::make_shared<TClipDrawing>();
  return clip->drawing.get();
}

// Pixels to twips; what is not a finite number counts as 0.
int32_t Twips(TAvm1& m, const TAvmValue& v) {
  // 1.5 pixels become 30 twips. The finite test comes after the multiplication, so a product that
  // overflows to infinity counts as 0 too.
  double n = m.ToNumber(v) * 20;
  return std::isfinite(n) ? ScriptTwips(n) : 0;
}

// An RGB number and an alpha in percent (100 when left out).
TRgba Color(TAvm1& m, const TAvmValue& rgb, const TAvmValue& alpha) {
  uint32_t c = ToUint32(m.ToNumber(rgb));
  double a = alpha.IsUndefined() ? 100 : m.ToNumber(alpha);
  // Must come before the clamp, which would let NaN through to lround, where the result is
  // unspecified. Infinity also ends as 0 here, not as full alpha.
  if (!std::isfinite(a)) a = 0;
  // The bytes are taken from 0xRRGGBB, so 0xFF8000 gives 255, 128, 0 and higher bits are dropped.
  // An alpha of 50 gives 127.5, rounded to 128.
  return {uint8_t(c >> 16), uint8_t(c >> 8), uint8_t(c), uint8_t(std::lround(std::clamp(a, 0.0, 100.0) * 255 / 100))};
}

TAvmValue LineStyle(TAvm1& m, const TAvmValue& self, std::span<const TAvmValue> args) {
  TClipDrawing* d = DrawingOf(m, self);
  if (!d) return TAvmValue();
  // An undefined width switches lines off, which differs from width 0. Past this test args[0] is
  // known to exist.
  if (Arg(args, 0).IsUndefined()) {
    d->SetLineStyle(std::nullopt);
    return TAvmValue();
  }
  double width = m.ToNumber(args[0]);
  TLineStyle line;
  // Clamping to 255 pixels keeps the result at 5100 twips or less, which fits 16 bits.
  line.widthTwips = uint16_t(std::lround(std::isfinite(width) ? std::clamp(width, 0.0, 255.0) * 20 : 0));
  line.color = Color(m, Arg(args, 1), Arg(args, 2));
  std::string scale = m.ToString(Arg(args, 4)), caps = m.ToString(Arg(args, 5)), joint = m.ToString(Arg(args, 6));
  // "none" sets both flags. Other words, and the text a missing argument turns into, leave both
  // clear; unknown caps and joints likewise fall back to round.
  line.noHScale = scale == "none" || scale == "horizontal";
  line.noVScale = scale == "none" || scale == "vertical";
  line.startCap = line.endCap = caps == "none" ? TCapStyle::None : caps == "square" ? TCapStyle::Square : TCapStyle::Round;
  line.join = joint == "miter" ? TJoinStyle::Miter : joint == "bevel" ? TJoinStyle::Bevel : TJoinStyle::Round;
  double limit = Arg(args, 7).IsUndefined() ? 3 : m.ToNumber(args[7]);
  // A limit of 0 is raised to 1, while one that is not finite goes back to the default of 3.
  line.miterLimit = std::isfinite(limit) ? std::clamp(limit, 1.0, 255.0) : 3;
  d->SetLineStyle(line);
  return TAvmValue();
}

TAvmValue BeginFill(TAvm1& m, const TAvmValue& self, std::span<const TAvmValue> args) {
  TClipDrawing* d = DrawingOf(m, self);
  if (!d) return TAvmValue();
  // Null or undefined ends the current fill instead of starting a black one.
  if (Arg(args, 0).IsNullish()) {
    d->EndFill();
    return TAvmValue();
  }
  TFillStyle fill;
  fill.color = Color(m, args[0], Arg(args, 1));
  d->BeginFill(fill);
  return TAvmValue();
}

// The gradient's matrix in pixels: {a, b, c, d, tx, ty}, or a box {matrixType: "box", x, y, w, h, r}.
// Either maps the gradient square (-819.2..819.2 pixels) onto the clip.
TSwfMatrix GradientMatrix(TAvm1& m, TAvmObject* o) {
  auto number = [&](const char* name) {
    double n = m.ToNumber(m.Get(o, name));
    return std::isfinite(n) ? n : 0.0;
  };
  TSwfMatrix g;
  if (m.ToString(m.Get(o, "matrixType")) == "box") {
    double w = number("w"), h = number("h"), r = number("r");
    // 1638.4 is the side of the gradient square, twice 819.2. With w = 20 and r = 0, a is 20 /
    // 1638.4, so the square's edges land 10 pixels either side of its middle.
    g.a = std::cos(r) * w / 1638.4;
    g.b = std::sin(r) * w / 1638.4;
    g.c = -std::sin(r) * h / 1638.4;
    g.d = std::cos(r) * h / 1638.4;
    // The square is centred on the origin, so it moves to the box's centre, not its corner: x = 0
    // and w = 20 give 200 twips.
    g.tx = (number("x") + w / 2) * 20;
    g.ty = (number("y") + h / 2) * 20;
  } else {
    g.a = number("a");
    g.b = number("b");
    g.c = number("c");
    g.d = number("d");
    g.tx = number("tx") * 20;
    g.ty = number("ty") * 20;
  }
  return g;
}

// beginGradientFill(type, colors, alphas, ratios, matrix, spread, interpolation, focalPoint):
// with a bad type or arrays of different lengths no fill is made.
TAvmValue BeginGradientFill(TAvm1& m, const TAvmValue& self, std::span<const TAvmValue> args) {
  TClipDrawing* d = DrawingOf(m, self);
  if (!d) return TAvmValue();
  std::string type = m.ToString(Arg(args, 0));
  TAvmValue colors = Arg(args, 1), alphas = Arg(args, 2), ratios = Arg(args, 3), matrix = Arg(args, 4);
  bool arrays = colors.IsObject() && alphas.IsObject() && ratios.IsObject() && matrix.IsObject();
  // Unless all four are objects the count stays 0, and the count test below then stops before the
  // lengths of alphas and ratios are read.
  size_t count = arrays ? m.ArrayLength(colors.object) : 0;
  if ((type != "linear" && type != "radial") || count == 0 || m.ArrayLength(alphas.object) != count ||
      m.ArrayLength(ratios.object) != count) {
    d->EndFill();
    return TAvmValue();
  }
  TFillStyle fill;
  fill.kind = type == "linear" ? TFillKind::Linear : TFillKind::Radial;
  // Stops past the fifteenth are dropped, though the length check above compared the full arrays.
  for (size_t i = 0; i < std::min<size_t>(count, 15); ++i) {
    std::string index = std::to_string(i);
    double ratio = m.ToNumber(m.Get(ratios.object, index));
    TGradientStop stop;
    stop.ratio = uint8_t(std::isfinite(ratio) ? std::clamp(ratio, 0.0, 255.0) : 0);
    stop.color = Color(m, m.Get(colors.object, index), m.Get(alphas.object, index));
    fill.stops.push_back(stop);
  }
  fill.matrix = GradientMatrix(m, matrix.object);
  std::string spread = m.ToString(Arg(args, 5));
  fill.spread = spread == "reflect" ? 1 : spread == "repeat" ? 2 : 0;
  fill.linearRgb = m.ToString(Arg(args, 6)) == "linearRGB";
  double focal = m.ToNumber(Arg(args, 7));
  // A missing focal point converts to NaN or 0, so the gradient stays plain radial. Linear
  // gradients ignore the argument.
  if (fill.kind == TFillKind::Radial && std::isfinite(focal) && focal != 0) {
    fill.kind = TFillKind::Focal;
    fill.focalPoint = std::clamp(focal, -1.0, 1.0);
  }
  d->BeginFill(fill);
  return TAvmValue();
}

TAvmValue EndFill(TAvm1& m, const TAvmValue& self, std::span<const TAvmValue>) {
  if (TClipDrawing* d = DrawingOf(m, self)) d->EndFill();
  return TAvmValue();
}

// With fewer than two arguments the call is ignored before a drawing is made for the clip.
TAvmValue MoveTo(TAvm1& m, const TAvmValue& self, std::span<const TAvmValue> args) {
  if (args.size() < 2) return TAvmValue();
  if (TClipDrawing* d = DrawingOf(m, self)) d->MoveTo(Twips(m, args[0]), Twips(m, args[1]));
  return TAvmValue();
}

TAvmValue LineTo(TAvm1& m, const TAvmValue& self, std::span<const TAvmValue> args) {
  if (args.size() < 2) return TAvmValue();
  if (TClipDrawing* d = DrawingOf(m, self)) d->LineTo(Twips(m, args[0]), Twips(m, args[1]));
  return TAvmValue();
}

TAvmValue CurveTo(TAvm1& m, const TAvmValue& self, std::span<const TAvmValue> args) {
  if (args.size() < 4) return TAvmValue();
  if (TClipDrawing* d = DrawingOf(m, self))
    d->CurveTo(Twips(m, args[0]), Twips(m, args[1]), Twips(m, args[2]), Twips(m, args[3]));
  return TAvmValue();
}

// Drops the whole drawing, with its line style and open fill; the next drawing method starts a
// fresh one. It avoids DrawingOf so that a clip without a drawing does not get one.
TAvmValue Clear(TAvm1& m, const TAvmValue& self, std::span<const TAvmValue>) {
  if (TMovieClip* clip = m.ClipOf(self)) clip->drawing.reset();
  return TAvmValue();
}

// setMask(clip) shows this clip only where that one draws; setMask(null) shows it whole again.
TAvmValue SetMask(TAvm1& m, const TAvmValue& self, std::span<const TAvmValue> args) {
  TMovieClip* clip = m.ClipOf(self);
  if (!clip) return false;
  // The link is stored at both ends as weak pointers, so neither clip keeps the other alive and
  // both ends have to be cleared together.
  if (auto old = clip->mask.lock()) old->maskedClip.reset();
  clip->mask.reset();
  TMovieClip* mask = m.ClipOf(Arg(args, 0));
  // The old mask is already gone here, so null, a value that is no clip, or the clip itself just
  // leaves it unmasked and still reports true.
  if (!mask || mask == clip) return true;
  // A mask serves one clip at a time: after a.setMask(m) and b.setMask(m), a is whole again.
  if (auto previous = mask->maskedClip.lock()) previous->mask.reset();
  clip->mask = mask->weak_from_this();
  mask->maskedClip = clip->weak_from_this();
  return true;
}

}  // namespace

// The methods go on the prototype shared by clips, under the names scripts call.
void InstallDrawing(TAvm1& m) {
  const std::pair<const char*, TAvmNative> methods[] = {
    {"lineStyle", LineStyle}, {"beginFill", BeginFill}, {"beginGradientFill", BeginGradientFill},
    {"endFill", EndFill}, {"moveTo", MoveTo}, {"lineTo", LineTo}, {"curveTo", CurveTo}, {"clear", Clear},
    {"setMask", SetMask},
  };
  for (auto& [name, native] : methods) m.Define(m.clipProto, name, native);
}
