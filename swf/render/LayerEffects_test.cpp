#include "SwfRenderer.h"
#include "SwfTestRender_p.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <vector>

namespace {

const TRgba kBlack{0, 0, 0, 255};
constexpr TRgba kUnder{200, 100, 50, 255}, kOver{40, 80, 120, 255};

// A stage of 60 x 40 pixels with one box, pixels 20..39 by 10..29, placed with `place`'s
// effects; the stage colour is `background`.
TBgraImage BoxWith(const TTestPlace& effects, TRgba color = kBlue, TRgba background = kWhite) {
  TTestPlace place = effects;
  place.depth = 1;
  place.characterId = 1;
  auto movie = MovieOf(Movie(Join({Background(background.r, background.g, background.b),
                                   DefineShape3(1, {color}, {Box(400, 200, 800, 600)}), PlaceObject2(place), ShowFrame(), End()}),
                             60, 40));
  TSwfPlayer player(movie);
  return RenderFrame(player);
}

TTestPlace WithFilter(const TFilter& f) {
  TTestPlace p;
  p.filters = {f};
  return p;
}

TTestPlace WithBlend(TBlendMode mode) {
  TTestPlace p;
  p.blendMode = int(mode);
  return p;
}

void ExpectNear(TRgba got, TRgba want, int tolerance, const std::string& what) {
  EXPECT_NEAR(got.r, want.r, tolerance) << what;
  EXPECT_NEAR(got.g, want.g, tolerance) << what;
  EXPECT_NEAR(got.b, want.b, tolerance) << what;
}

TFilter Filter(TFilterKind kind, TRgba color = kBlack) {
  TFilter f;
  f.kind = kind;
  f.color = color;
  return f;
}

}  // namespace

// Each mode over an opaque stage colour, worked out by hand from the usual definitions; none
// equals what plain drawing gives (the top colour). Alpha and erase cut only into a layer: on
// the stage itself they draw nothing.
TEST(LayerEffects, BlendModesCombineWithWhatLiesBelow) {
  struct Case {
    TBlendMode mode;
    TRgba expected;
  } cases[] = {
      {TBlendMode::Multiply, {31, 31, 24, 255}},   {TBlendMode::Screen, {209, 149, 146, 255}},
      {TBlendMode::Lighten, {200, 100, 120, 255}}, {TBlendMode::Darken, {40, 80, 50, 255}},
      {TBlendMode::Difference, {160, 20, 70, 255}}, {TBlendMode::Add, {240, 180, 170, 255}},
      {TBlendMode::Subtract, {160, 20, 0, 255}},   {TBlendMode::Invert, {55, 155, 205, 255}},
      {TBlendMode::Alpha, kUnder},                 {TBlendMode::Erase, kUnder},
      {TBlendMode::Overlay, {162, 63, 47, 255}},   {TBlendMode::HardLight, {63, 63, 47, 255}},
  };
  for (const Case& c : cases) {
    std::string what = "mode " + std::to_string(int(c.mode));
    TBgraImage image = BoxWith(WithBlend(c.mode), kOver, kUnder);
    ExpectNear(PixelAt(image, 30, 20), c.expected, 1, what);
    ExpectNear(PixelAt(image, 5, 5), kUnder, 0, what + ", outside the box");
  }
  for (TBlendMode plain : {TBlendMode::Normal, TBlendMode::Layer}) ExpectNear(PixelAt(BoxWith(WithBlend(plain), kOver, kUnder), 30, 20), kOver, 0, "plain");
}

namespace {

// A sprite of two overlapping blue boxes (pixels 0..19 and 10..29 of row 5), placed half
// see-through with a blend mode; and, when `cutter` is given, a third box over pixels 15..29
// placed with that mode, half see-through itself.
TBgraImage SpriteOfTwo(TBlendMode mode, int cutter = -1) {
  TTestPlace inner = Placed(3, 2);
  inner.hasColorTransform = true;
  inner.mult[3] = 128;
  inner.blendMode = cutter;
  std::vector<uint8_t> sprite = Join({PlaceObject2(Placed(1, 1)), PlaceObject2(At(2, 1, 200, 0)),
                                      cutter >= 0 ? PlaceObject2(inner) : std::vector<uint8_t>{}, ShowFrame(), End()});
  TTestPlace place = Placed(1, 3);
  place.blendMode = int(mode);
  place.hasColorTransform = cutter < 0;
  place.mult[3] = 128;
  auto movie = MovieOf(Movie(Join({DefineShape3(1, {kBlue}, {Box(0, 0, 400, 200)}), DefineShape3(2, {kRed}, {Box(300, 0, 600, 200)}),
                                   DefineSprite(3, 1, sprite), PlaceObject2(place), ShowFrame(), End()}),
                             40, 20));
  TSwfPlayer player(movie);
  return RenderFrame(player);
}

}  // namespace

// A layer takes its colour transform as a whole: half see-through parts do not show through
// each other where they overlap, as they do drawn one by one.
TEST(LayerEffects, ALayerIsSeeThroughAsAWhole) {
  TBgraImage layered = SpriteOfTwo(TBlendMode::Layer), plain = SpriteOfTwo(TBlendMode::Normal);
  ExpectNear(PixelAt(layered, 15, 5), PixelAt(layered, 5, 5), 0, "layer: overlap as one part");
  ExpectNear(PixelAt(layered, 5, 5), {127, 127, 255, 255}, 1, "layer: half blue");
  EXPECT_LT(PixelAt(plain, 15, 5).r, PixelAt(plain, 5, 5).r - 40) << "drawn one by one, the overlap is deeper";
}

// Alpha and erase cut into the layer below them by their own alpha (half here): alpha keeps
// that share of it, erase the rest; beyond the cutting box the layer is untouched.
TEST(LayerEffects, AlphaAndEraseCutIntoTheLayerBelow) {
  for (TBlendMode mode : {TBlendMode::Alpha, TBlendMode::Erase}) {
    TBgraImage image = SpriteOfTwo(TBlendMode::Layer, int(mode));
    ExpectNear(PixelAt(image, 5, 5), kBlue, 0, "uncut");
    ExpectNear(PixelAt(image, 20, 5), {127, 127, 255, 255}, 2, "cut to half");
  }
}

// Each filter on the blue box over white, probed where its effect shows; every probe differs
// from the box drawn plain, so each case fails when its filter is left out or a parameter it
// names is ignored.
TEST(LayerEffects, FiltersDrawTheirEffects) {
  const TRgba kGreen{0, 255, 0, 255}, kClear{0, 0, 0, 0};
  struct Probe {
    int x, y;
    TRgba expected;
  };
  struct Case {
    std::string name;
    TFilter filter;
    std::vector<Probe> probes;
  };
  auto shadow = [&](double angle, double distance) {
    TFilter f = Filter(TFilterKind::DropShadow);
    f.angle = angle;
    f.distance = distance;
    return f;
  };
  auto glow = [&](TRgba color, double blur, double strength) {
    TFilter f = Filter(TFilterKind::Glow, color);
    f.blurX = f.blurY = blur;
    f.strength = strength;
    return f;
  };
  auto with = [](TFilter f, auto&& change) {
    change(f);
    return f;
  };
  auto bevel = [&](TFilterKind kind, bool inner) {
    TFilter f = Filter(kind);
    f.highlight = kGreen;
    f.stops = {{0, kBlack}, {128, kClear}, {255, kGreen}};
    f.distance = 2;
    f.inner = inner;
    return f;
  };
  auto matrix = [](std::vector<float> m) {
    TFilter f = Filter(TFilterKind::ColorMatrix);
    f.matrix = m;
    return f;
  };
  auto convolution = [](int columns, std::vector<float> m, double bias, bool preserveAlpha) {
    TFilter f = Filter(TFilterKind::Convolution, kRed);
    f.matrixX = columns;
    f.matrixY = 1;
    f.matrix = m;
    f.bias = bias;
    f.clamp = false;
    f.preserveAlpha = preserveAlpha;
    return f;
  };
  const double kDown = std::numbers::pi / 2;
  std::vector<Case> cases = {
      {"shadow to the right", shadow(0, 4), {{41, 20, kBlack}, {43, 20, kBlack}, {45, 20, kWhite}, {30, 32, kWhite}}},
      {"shadow downwards", shadow(kDown, 4), {{30, 32, kBlack}, {41, 20, kWhite}}},
      {"shadow, knockout", with(shadow(0, 4), [](TFilter& f) { f.knockout = true; }), {{30, 20, kWhite}, {41, 20, kBlack}}},
      {"shadow, object hidden", with(shadow(0, 4), [](TFilter& f) { f.hideObject = true; }), {{30, 20, kBlack}, {22, 20, kWhite}}},
      {"inner shadow", with(shadow(0, 4), [](TFilter& f) { f.inner = true; }), {{21, 20, kBlack}, {25, 20, kBlue}, {41, 20, kWhite}}},
      {"shadow colour and strength", with(shadow(0, 4), [&](TFilter& f) { f.color = kRed; f.strength = 0.5; }),
       {{41, 20, {255, 127, 127, 255}}}},
      // Blurred 5 pixels wide, the column just past the box has 2 of 5 covered, twice over.
      {"glow", glow(kRed, 4, 2), {{40, 20, {255, 51, 51, 255}}, {30, 20, kBlue}, {43, 20, kWhite}}},
      {"glow, wider", glow(kRed, 8, 2), {{40, 20, {255, 28, 28, 255}}, {43, 20, {255, 198, 198, 255}}}},
      {"glow, two passes", with(glow(kRed, 4, 2), [](TFilter& f) { f.passes = 2; }), {{43, 20, {255, 235, 235, 255}}}},
      {"inner glow", with(glow(kRed, 4, 1), [](TFilter& f) { f.inner = true; }),
       {{20, 20, {102, 0, 153, 255}}, {30, 20, kBlue}, {18, 20, kWhite}}},
      {"glow, knockout", with(glow(kRed, 4, 2), [](TFilter& f) { f.knockout = true; }), {{30, 20, kWhite}, {40, 20, {255, 51, 51, 255}}}},
      {"inner bevel", bevel(TFilterKind::Bevel, true), {{20, 20, kGreen}, {39, 20, kBlack}, {30, 20, kBlue}, {41, 20, kWhite}}},
      {"outer bevel", bevel(TFilterKind::Bevel, false), {{19, 20, kGreen}, {40, 20, kBlack}, {20, 20, kBlue}}},
      {"bevel, knockout", with(bevel(TFilterKind::Bevel, true), [](TFilter& f) { f.knockout = true; }), {{20, 20, kGreen}, {30, 20, kWhite}}},
      {"gradient bevel", bevel(TFilterKind::GradientBevel, true), {{20, 20, kGreen}, {39, 20, kBlack}, {30, 20, kBlue}}},
      {"gradient glow",
       with(glow(kRed, 4, 2), [&](TFilter& f) { f.kind = TFilterKind::GradientGlow; f.stops = {{0, {0, 255, 0, 0}}, {255, kGreen}}; }),
       {{40, 20, {51, 255, 51, 255}}, {30, 20, kBlue}}},
      {"colour matrix", matrix({0, 0, 1, 0, 0, 0, 1, 0, 0, 100, 1, 0, 0, 0, 0, 0, 0, 0, 1, 0}), {{30, 20, {255, 100, 0, 255}}, {45, 20, kWhite}}},
      {"convolution: negative, biased", convolution(1, {-1}, 255, true), {{30, 20, {255, 255, 0, 255}}}},
      {"convolution: default colour past the edge", convolution(3, {1, 0, 0}, 0, false), {{20, 20, kRed}, {21, 20, kBlue}}},
  };
  TBgraImage plain = BoxWith({});
  for (const Case& c : cases) {
    TBgraImage image = BoxWith(WithFilter(c.filter));
    for (const Probe& p : c.probes) {
      std::string what = c.name + " at " + std::to_string(p.x) + ", " + std::to_string(p.y);
      ExpectNear(PixelAt(image, p.x, p.y), p.expected, 3, what);
    }
    bool changed = false;
    for (const Probe& p : c.probes) changed |= !(PixelAt(plain, p.x, p.y) == p.expected);
    EXPECT_TRUE(changed) << c.name << ": some probe must tell the filter from none";
  }
}

// The blur filter against a box blur worked out here: 2 * (blur / 2) + 1 pixels wide, rows
// then columns, once per pass, over the premultiplied box on a clear layer, then over white.
TEST(LayerEffects, BlurIsABoxBlurPerPass) {
  struct Case {
    double blurX, blurY;
    int passes;
  } cases[] = {{8, 4, 1}, {8, 4, 2}, {2, 10, 3}, {0, 6, 1}};
  for (const Case& c : cases) {
    TFilter f = Filter(TFilterKind::Blur);
    f.blurX = c.blurX;
    f.blurY = c.blurY;
    f.passes = c.passes;
    TBgraImage image = BoxWith(WithFilter(f));
    int w = 60, h = 40, rx = int(c.blurX / 2), ry = int(c.blurY / 2);
    std::vector<double> cover(size_t(w * h), 0);  // the box's share of each pixel
    for (int y = 10; y < 30; ++y)
      for (int x = 20; x < 40; ++x) cover[size_t(y * w + x)] = 1;
    auto pass = [&](int r, int dx, int dy) {
      std::vector<double> out(cover.size(), 0);
      for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
          double sum = 0;
          for (int k = -r; k <= r; ++k) {
            int sx = x + k * dx, sy = y + k * dy;
            if (sx >= 0 && sy >= 0 && sx < w && sy < h) sum += cover[size_t(sy * w + sx)];
          }
          out[size_t(y * w + x)] = sum / (2 * r + 1);
        }
      cover = out;
    };
    for (int p = 0; p < c.passes; ++p) {
      pass(rx, 1, 0);
      pass(ry, 0, 1);
    }
    std::string what = std::to_string(c.blurX) + " x " + std::to_string(c.blurY) + ", passes " + std::to_string(c.passes);
    int worst = 0;
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) {
        double a = cover[size_t(y * w + x)];
        TRgba want{uint8_t(std::lround(255 * (1 - a))), uint8_t(std::lround(255 * (1 - a))), 255, 255};
        TRgba got = PixelAt(image, x, y);
        worst = std::max({worst, std::abs(got.r - want.r), std::abs(got.g - want.g), std::abs(got.b - want.b)});
      }
    EXPECT_LE(worst, 3) << what;
  }
}

// Scripts set a clip's blend mode by name or number and read it back by name; an unknown name
// leaves it as it was. The cache hint reads back as set and changes no pixel.
TEST(LayerEffects, ScriptsSetTheBlendModeAndTheCacheHint) {
  auto set = [](const std::string& property, std::vector<uint8_t> value) {
    return Join({Push({Str("box")}), kGetVariable, Push({Str(property)}), Push({value}), Op(0x4F)});
  };
  auto trace = [](const std::string& property) {
    return Join({Push({Str("box")}), kGetVariable, Push({Str(property)}), Op(0x4E), kTrace});
  };
  struct Case {
    std::vector<uint8_t> value;
    std::string traced;
    TRgba pixel;
  } cases[] = {
      {Str("multiply"), "multiply", {31, 31, 24, 255}},
      {Num(4), "screen", {209, 149, 146, 255}},
      {Str("no such mode"), "normal", kOver},
  };
  for (const Case& c : cases) {
    TTestPlace place = Placed(1, 2);
    place.name = "box";
    std::vector<uint8_t> actions = Join({set("blendMode", c.value), trace("blendMode"), set("cacheAsBitmap", Num(1)), trace("cacheAsBitmap")});
    auto movie = MovieOf(Movie(Join({Background(kUnder.r, kUnder.g, kUnder.b), DefineShape3(1, {kOver}, {Box(0, 0, 400, 400)}),
                                     DefineSprite(2, 1, Join({PlaceObject2(Placed(1, 1)), ShowFrame(), End()})), PlaceObject2(place),
                                     DoAction(actions), ShowFrame(), End()})));
    std::string out;
    TSwfPlayer player(movie, [&](const std::string& line) { out += line + "\n"; });
    EXPECT_EQ(out, c.traced + "\ntrue\n");
    ExpectNear(PixelAt(RenderFrame(player), 10, 10), c.pixel, 1, c.traced);
  }
}

namespace {

using TCode = std::vector<uint8_t>;

TCode FlashFilters() { return Join({Push({Str("flash")}), kGetVariable, Push({Str("filters")}), Op(0x4E)}); }

// new flash.filters.NAME(args...), left on the stack.
TCode NewFilter(const std::string& name, std::vector<TCode> args) {
  TCode out;
  for (auto it = args.rbegin(); it != args.rend(); ++it) out = Join({out, *it});
  return Join({out, Push({Num(double(args.size()))}), FlashFilters(), Push({Str(name)}), Op(0x53)});
}

TCode ArrayOf(std::vector<TCode> elements) {
  TCode out;
  for (auto it = elements.rbegin(); it != elements.rend(); ++it) out = Join({out, *it});
  return Join({out, Push({Num(double(elements.size()))}), Op(0x42)});
}

// The box of BoxWith inside a clip named "box", placed with `place`'s effects, after `actions`.
TBgraImage ClipBoxWith(const TTestPlace& effects, const TCode& actions) {
  TTestPlace place = effects;
  place.depth = 1;
  place.characterId = 2;
  place.name = "box";
  auto movie = MovieOf(Movie(Join({Background(255, 255, 255), DefineShape3(1, {kBlue}, {Box(400, 200, 800, 600)}),
                                   DefineSprite(2, 1, Join({PlaceObject2(Placed(1, 1)), ShowFrame(), End()})), PlaceObject2(place),
                                   DoAction(actions), ShowFrame(), End()}),
                             60, 40, false, 8));
  TSwfPlayer player(movie);
  return RenderFrame(player);
}

}  // namespace

// A filter list set by script draws exactly as the same list recorded in the placement, for
// each class; each differs from the clip drawn plain, setting an empty list draws it plain, and
// a recorded list read by script and set again draws unchanged.
TEST(LayerEffects, ScriptFilterListsDrawAsRecordedOnes) {
  auto with = [](TFilter f, auto change) {
    change(f);
    return f;
  };
  std::vector<float> swapRedBlue = {0, 0, 1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 1, 0};
  struct Case {
    const char* name;
    TCode script;
    TFilter recorded;
  } cases[] = {
      {"glow", NewFilter("GlowFilter", {Push({Num(0x00FF00)}), Push({Num(1)}), Push({Num(4)}), Push({Num(4)}), Push({Num(2)})}),
       with(Filter(TFilterKind::Glow, kGreen), [](TFilter& f) { f.blurX = f.blurY = 4; f.strength = 2; })},
      {"drop shadow", NewFilter("DropShadowFilter", {Push({Num(5)}), Push({Num(90)}), Push({Num(0xFF0000)}), Push({Num(1)}), Push({Num(2)}), Push({Num(2)})}),
       with(Filter(TFilterKind::DropShadow, kRed), [](TFilter& f) { f.distance = 5; f.angle = std::numbers::pi / 2; f.blurX = f.blurY = 2; })},
      {"bevel", NewFilter("BevelFilter", {Push({Num(3)}), Push({Num(45)}), Push({Num(0xFFFFFF)}), Push({Num(1)}), Push({Num(0)}), Push({Num(1)}), Push({Num(2)}), Push({Num(2)})}),
       with(Filter(TFilterKind::Bevel), [](TFilter& f) { f.highlight = kWhite; f.distance = 3; f.angle = std::numbers::pi / 4; f.blurX = f.blurY = 2; f.inner = true; })},
      {"blur", NewFilter("BlurFilter", {Push({Num(3)}), Push({Num(3)}), Push({Num(2)})}),
       with(Filter(TFilterKind::Blur), [](TFilter& f) { f.blurX = f.blurY = 3; f.passes = 2; })},
      {"colour matrix", NewFilter("ColorMatrixFilter", {[&] {
         std::vector<TCode> numbers;
         for (float v : swapRedBlue) numbers.push_back(Push({Num(v)}));
         return ArrayOf(numbers);
       }()}),
       with(Filter(TFilterKind::ColorMatrix), [&](TFilter& f) { f.matrix = swapRedBlue; })},
  };
  auto setFilters = [](const TCode& list) { return Join({Push({Str("box")}), kGetVariable, Push({Str("filters")}), list, Op(0x4F)}); };
  TBgraImage plain = ClipBoxWith({}, {});
  for (const Case& c : cases) {
    TBgraImage scripted = ClipBoxWith({}, setFilters(ArrayOf({c.script})));
    TBgraImage recorded = ClipBoxWith(WithFilter(c.recorded), {});
    EXPECT_NE(recorded.pixels, plain.pixels) << c.name;
    int worst = 0;
    for (size_t i = 0; i < scripted.pixels.size(); ++i)
      for (int shift = 0; shift < 32; shift += 8)
        worst = std::max(worst, std::abs(int(scripted.pixels[i] >> shift & 0xFF) - int(recorded.pixels[i] >> shift & 0xFF)));
    EXPECT_LE(worst, 1) << c.name;
    TBgraImage cleared = ClipBoxWith(WithFilter(c.recorded), setFilters(ArrayOf({})));
    EXPECT_EQ(cleared.pixels, plain.pixels) << c.name;
    TBgraImage readBack = ClipBoxWith(WithFilter(c.recorded), setFilters(Join({Push({Str("box")}), kGetVariable, Push({Str("filters")}), Op(0x4E)})));
    EXPECT_EQ(readBack.pixels, recorded.pixels) << c.name << ": the recorded list read by script and set again";
  }
}
