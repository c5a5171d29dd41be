#include "Paint_p.h"
#include "Rasterizer_p.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>

namespace {

using TCoverage = std::vector<std::vector<int>>;

void AddPolygon(TRasterizer& r, const std::vector<TPointF>& pts) {
  for (size_t i = 0; i < pts.size(); ++i) r.Line(pts[i], pts[(i + 1) % pts.size()]);
}

TCoverage Sweep(TRasterizer& r, bool nonZero, int quality = 1) {
  TCoverage cov(size_t(r.Height()), std::vector<int>(size_t(r.Width()), 0));
  r.Sweep(nonZero, QualityParams(quality), [&](int y, int x, int count, const uint8_t* c, bool full) {
    for (int i = 0; i < count; ++i) {
      EXPECT_TRUE(!full || c[i] == 255) << "run marked full at " << x + i << "," << y;
      cov[size_t(y)][size_t(x + i)] = c[i];
    }
  });
  return cov;
}

// Reference: the share of 64 x 64 sample points of each pixel inside the triangle.
double SampledCoverage(const std::vector<TPointF>& t, int px, int py) {
  int inside = 0;
  for (int sy = 0; sy < 64; ++sy)
    for (int sx = 0; sx < 64; ++sx) {
      double x = px + (sx + 0.5) / 64, y = py + (sy + 0.5) / 64;
      int sign = 0;
      bool in = true;
      for (int i = 0; i < 3 && in; ++i) {
        const TPointF& a = t[size_t(i)];
        const TPointF& b = t[size_t((i + 1) % 3)];
        double cross = (b.x - a.x) * (y - a.y) - (b.y - a.y) * (x - a.x);
        int s = cross > 0 ? 1 : -1;
        if (sign == 0) sign = s;
        else if (s != sign) in = false;
      }
      inside += in;
    }
  return inside / 4096.0;
}

}  // namespace

TEST(Rasterizer, CoverageIsTheExactAreaOfHalfCoveredPixels) {
  TRasterizer r;
  r.Reset(4, 2);
  AddPolygon(r, {{0.5, 0}, {2.5, 0}, {2.5, 1}, {0.5, 1}});
  TCoverage c = Sweep(r, false);
  EXPECT_EQ(c[0], (std::vector<int>{128, 255, 128, 0}));
  EXPECT_EQ(c[1], (std::vector<int>{0, 0, 0, 0}));
}

// The accumulation against a plain sampling of random triangles (fixed seed).
TEST(Rasterizer, MatchesSampledCoverageOnRandomTriangles) {
  std::mt19937 random(1234);
  std::uniform_real_distribution<double> coord(-2, 18);
  TRasterizer r;
  r.Reset(16, 16);
  for (int n = 0; n < 50; ++n) {
    std::vector<TPointF> t = {{coord(random), coord(random)}, {coord(random), coord(random)}, {coord(random), coord(random)}};
    AddPolygon(r, t);
    TCoverage c = Sweep(r, true);
    for (int y = 0; y < 16; ++y)
      for (int x = 0; x < 16; ++x)
        ASSERT_NEAR(c[size_t(y)][size_t(x)] / 255.0, SampledCoverage(t, x, y), 0.02) << "triangle " << n << " at " << x << "," << y;
  }
}

// Two squares drawn the same way round: even-odd leaves the overlap empty, non-zero fills it.
TEST(Rasterizer, FillRulesDifferOnlyWhereContoursOverlap) {
  TRasterizer r;
  r.Reset(6, 1);
  const std::vector<TPointF> a = {{0, 0}, {4, 0}, {4, 1}, {0, 1}}, b = {{2, 0}, {6, 0}, {6, 1}, {2, 1}};
  AddPolygon(r, a);
  AddPolygon(r, b);
  EXPECT_EQ(Sweep(r, false)[0], (std::vector<int>{255, 255, 0, 0, 255, 255}));
  AddPolygon(r, a);
  AddPolygon(r, b);
  EXPECT_EQ(Sweep(r, true)[0], (std::vector<int>{255, 255, 255, 255, 255, 255}));
}

// Rows wider than a chunk of cells: untouched chunks take the coverage of the sum coming into
// them (whole inside, nothing in the hole) and whole ones come as runs marked full.
TEST(Rasterizer, WideRowsCoverUntouchedChunksFromTheRunningSum) {
  TRasterizer r;
  r.Reset(100, 2);
  const std::vector<TPointF> outer = {{3.5, 0}, {90.5, 0}, {90.5, 2}, {3.5, 2}}, hole = {{40, 0}, {60, 0}, {60, 2}, {40, 2}};
  std::vector<int> evenOdd(100, 0), nonZero(100, 255);
  evenOdd[3] = nonZero[3] = evenOdd[90] = nonZero[90] = 128;
  std::fill(evenOdd.begin() + 4, evenOdd.begin() + 90, 255);
  std::fill(evenOdd.begin() + 40, evenOdd.begin() + 60, 0);
  std::fill(nonZero.begin(), nonZero.begin() + 3, 0);
  std::fill(nonZero.begin() + 91, nonZero.end(), 0);
  for (bool rule : {false, true}) {
    AddPolygon(r, outer);
    AddPolygon(r, hole);
    int fullPixels = 0;
    r.Sweep(rule, QualityParams(1), [&](int, int, int count, const uint8_t*, bool full) { fullPixels += full ? count : 0; });
    EXPECT_GE(fullPixels, 2 * 32);
    AddPolygon(r, outer);
    AddPolygon(r, hole);
    TCoverage c = Sweep(r, rule);
    EXPECT_EQ(c[0], rule ? nonZero : evenOdd);
    EXPECT_EQ(c[1], c[0]);
  }
}

TEST(Rasterizer, QualityLevelsQuantiseCoverage) {
  TRasterizer r;
  r.Reset(3, 1);
  const std::vector<TPointF> p = {{0.3, 0}, {2.6, 0}, {2.6, 1}, {0.3, 1}};
  r.SetCentreSampling(true);
  AddPolygon(r, p);
  EXPECT_EQ(Sweep(r, false, 0)[0], (std::vector<int>{255, 255, 255}));  // centres inside: 0.5, 1.5, 2.5
  r.SetCentreSampling(false);
  AddPolygon(r, p);
  EXPECT_EQ(Sweep(r, false, 2)[0], (std::vector<int>{191, 255, 127}));  // 0.7 and 0.6 to quarters
  AddPolygon(r, p);
  TCoverage high = Sweep(r, false, 1);
  EXPECT_NEAR(high[0][0], 0.7 * 255, 1);
  EXPECT_NEAR(high[0][2], 0.6 * 255, 1);
}

// Without anti-aliasing the pixel centre decides, not the covered area: a triangle holding the
// centre of pixel 0 but less than half its area fills it, one beside the centre does not.
TEST(Rasterizer, LowQualitySamplesPixelCentres) {
  TRasterizer r;
  r.Reset(2, 1);
  r.SetCentreSampling(true);
  AddPolygon(r, {{0, 0}, {1, 0}, {0.5, 0.8}});
  AddPolygon(r, {{1, 0}, {2, 0}, {1.5, 0.4}});
  EXPECT_EQ(Sweep(r, true, 0)[0], (std::vector<int>{255, 0}));
}

// Edges outside the bitmap: those to the left still carry their cover, the rest is cut.
TEST(Rasterizer, EdgesOutsideTheBitmapAreClampedNotWritten) {
  TRasterizer r;
  r.Reset(4, 2);
  AddPolygon(r, {{-100, -5}, {2, -5}, {2, 1}, {-100, 1}});
  AddPolygon(r, {{3, 1}, {1e9, 1}, {1e9, 1e9}, {3, 1e9}});
  TCoverage c = Sweep(r, false);
  EXPECT_EQ(c[0], (std::vector<int>{255, 255, 0, 0}));
  EXPECT_EQ(c[1], (std::vector<int>{0, 0, 0, 255}));
  const double nan = std::numeric_limits<double>::quiet_NaN(), inf = std::numeric_limits<double>::infinity();
  r.Line({nan, 0}, {1, 1});
  r.Line({0, -inf}, {1, inf});
  EXPECT_EQ(r.LineCount(), 0u);
}

TEST(Rasterizer, FlatteningFollowsTheCurveWithinTheTolerance) {
  std::vector<TPointF> out;
  FlattenQuad({0, 0}, {50, 100}, {100, 0}, 0.1, out);
  EXPECT_GT(out.size(), 10u);
  for (size_t i = 0; i < out.size(); ++i) {
    double t = double(i + 1) / out.size();
    EXPECT_NEAR(out[i].y, 2 * (1 - t) * t * 100, 1e-9);
  }
  out.clear();
  FlattenQuad({0, 0}, {1, 0}, {2, 0}, 0.1, out);
  EXPECT_EQ(out.size(), 1u);
}

namespace {

TCoverage Stroke(const TPolyline& line, const TStrokeStyle& style, int w = 20, int h = 20) {
  TRasterizer r;
  r.Reset(w, h);
  std::vector<TSegment> outline;
  StrokePolyline(line, style, 0.1, TSwfMatrix(), outline);
  for (const TSegment& s : outline) r.Line(s.p0, s.p1);
  return Sweep(r, true);
}

}  // namespace

TEST(Stroker, CapsDecideHowFarAStrokeReachesPastItsEnds) {
  TPolyline line;
  line.points = {{5, 10}, {15, 10}};
  struct Case { TStrokeCap cap; int firstCovered, lastCovered; };
  const Case cases[] = {{TStrokeCap::None, 5, 14}, {TStrokeCap::Square, 3, 16}, {TStrokeCap::Round, 3, 16}};
  for (const Case& c : cases) {
    TStrokeStyle style;
    style.halfWidth = 2;
    style.startCap = style.endCap = c.cap;
    TCoverage cov = Stroke(line, style);
    int first = -1, last = -1;
    for (int x = 0; x < 20; ++x)
      if (cov[10][size_t(x)] > 128) {
        if (first < 0) first = x;
        last = x;
      }
    EXPECT_EQ(first, c.firstCovered) << int(c.cap);
    EXPECT_EQ(last, c.lastCovered) << int(c.cap);
    EXPECT_EQ(cov[7][10], 0) << int(c.cap);
    EXPECT_EQ(cov[8][10], 255) << int(c.cap);
    EXPECT_EQ(cov[11][10], 255) << int(c.cap);
    EXPECT_EQ(cov[12][10], 0) << int(c.cap);
  }
  // Round caps: the corner of the cap's square stays empty.
  TStrokeStyle round;
  round.halfWidth = 2;
  EXPECT_LT(Stroke(line, round)[8][3], 100);
}

TEST(Stroker, JoinsFillTheOuterCornerAsAsked) {
  TPolyline corner;
  corner.points = {{4, 4}, {14, 4}, {14, 14}};
  TStrokeStyle style;
  style.halfWidth = 2;
  style.startCap = style.endCap = TStrokeCap::None;
  style.join = TStrokeJoin::Miter;
  EXPECT_EQ(Stroke(corner, style)[2][15], 255);  // the miter reaches the corner (16, 2)
  style.join = TStrokeJoin::Bevel;
  EXPECT_EQ(Stroke(corner, style)[2][15], 0);
  EXPECT_GT(Stroke(corner, style)[3][14], 128);
  style.join = TStrokeJoin::Miter;
  style.miterLimit = 1.2;  // a right angle needs sqrt(2): the point is cut 1.2 half widths out
  EXPECT_GT(Stroke(corner, style)[2][15], 0);
  EXPECT_LT(Stroke(corner, style)[2][15], 255);
  style.join = TStrokeJoin::Round;
  TCoverage round = Stroke(corner, style);
  EXPECT_GT(round[3][15], 200);
  EXPECT_LT(round[2][15], 128);
}

TEST(Stroker, ClosedPathsJoinAtTheStartAndDotsShowTheirCaps) {
  TPolyline square;
  square.points = {{4, 4}, {14, 4}, {14, 14}, {4, 14}, {4, 4}};
  square.closed = true;
  TStrokeStyle style;
  style.halfWidth = 1;
  style.join = TStrokeJoin::Miter;
  style.startCap = style.endCap = TStrokeCap::None;
  TCoverage c = Stroke(square, style);
  EXPECT_EQ(c[3][3], 255);   // mitred start corner
  EXPECT_EQ(c[9][9], 0);     // inside stays empty
  TPolyline dot;
  dot.points = {{10, 10}, {10, 10}};
  style.startCap = TStrokeCap::Round;
  style.halfWidth = 3;
  EXPECT_GT(Stroke(dot, style)[10][10], 200);
}

TEST(Paint, GradientSquareMapsToTheRamp) {
  TPaint p;
  p.kind = TFillKind::Linear;
  EXPECT_DOUBLE_EQ(GradientPosition(p, -16384, 999), 0);
  EXPECT_DOUBLE_EQ(GradientPosition(p, 0, 0), 0.5);
  EXPECT_DOUBLE_EQ(GradientPosition(p, 16384, -5), 1);
  p.kind = TFillKind::Radial;
  EXPECT_DOUBLE_EQ(GradientPosition(p, 0, 0), 0);
  EXPECT_DOUBLE_EQ(GradientPosition(p, 0, -16384), 1);
  EXPECT_NEAR(GradientPosition(p, 8192, 0), 0.5, 1e-12);
  p.kind = TFillKind::Focal;
  p.focal = 0.5;
  EXPECT_NEAR(GradientPosition(p, 8192, 0), 0, 1e-12);       // at the focal point
  EXPECT_NEAR(GradientPosition(p, 16384, 0), 1, 1e-12);      // on the circle
  EXPECT_NEAR(GradientPosition(p, -4096, 0), 0.5, 1e-12);    // half way from 0.5 to -1
}

namespace {

// One row of 8 pixels painted with a linear gradient that spans pixels 0..4 of it.
std::vector<uint32_t> GradientRow(uint8_t spread, bool linearRgb = false) {
  TFillStyle fill;
  fill.kind = TFillKind::Linear;
  fill.spread = spread;
  fill.linearRgb = linearRgb;
  fill.stops = {{0, {0, 0, 0, 255}}, {255, {255, 255, 255, 255}}};
  fill.matrix.a = fill.matrix.d = 4.0 / 32768;
  fill.matrix.tx = 2;
  TPaint paint;
  EXPECT_TRUE(MakePaint(fill, TSwfMatrix(), TColorTransform(), paint));
  std::vector<uint32_t> row(8, 0);
  std::vector<uint8_t> full(8, 255);
  TLayerBuffer layer;
  layer.Reset(8, 1);
  layer.Target(row.data(), nullptr, false);
  layer.AddSpan(0, 0, 8, full.data(), false, paint);
  layer.Composite();
  return row;
}

int Blue(uint32_t p) { return int(p & 0xFF); }

}  // namespace

TEST(Paint, SpreadModesPadReflectAndRepeat) {
  auto pad = GradientRow(0), reflect = GradientRow(1), repeat = GradientRow(2);
  EXPECT_EQ(Blue(pad[0]), 32);   // pixel centre 0.5 of 4
  EXPECT_EQ(Blue(pad[3]), 223);
  EXPECT_EQ(Blue(pad[6]), 255);
  EXPECT_EQ(Blue(reflect[4]), 223);  // 4.5 mirrors to 3.5
  EXPECT_EQ(Blue(reflect[7]), 32);
  EXPECT_EQ(Blue(repeat[4]), 32);    // 4.5 wraps to 0.5
  EXPECT_GT(Blue(GradientRow(0, true)[1]), Blue(pad[1]));  // linear light is brighter mid-way
}

TEST(Paint, RampTakesEndColoursOutsideItsStopsAndTheColourTransform) {
  TFillStyle fill;
  fill.kind = TFillKind::Linear;
  fill.stops = {{128, {255, 0, 0, 255}}, {200, {0, 0, 255, 255}}};
  TColorTransform half;
  half.mult[3] = 128;
  TPaint paint;
  ASSERT_TRUE(MakePaint(fill, TSwfMatrix(), half, paint));
  EXPECT_EQ(paint.ramp[0], paint.ramp[128]);
  EXPECT_EQ(paint.ramp[255], paint.ramp[200]);
  EXPECT_EQ(paint.ramp[0] >> 24, 127u);  // alpha halved, colour premultiplied
  EXPECT_EQ((paint.ramp[0] >> 16) & 0xFF, 127u);
  fill.stops.clear();
  EXPECT_FALSE(MakePaint(fill, TSwfMatrix(), half, paint));
}

// Records are walked in file order, at most one further per entry, as soon as an entry reaches
// a record's ratio; an entry stepping onto a record that does not rise shows the one it left, so
// of a run sharing one ratio each but the last shows for one entry. Linear light runs one entry
// ahead.
TEST(Paint, RampFollowsRecordsSharingOrReversingRatiosAsFlashDoes) {
  const TRgba red{255, 0, 0, 255}, green{0, 255, 0, 255}, blue{0, 0, 255, 255}, black{0, 0, 0, 255};
  struct TCase {
    const char* name;
    std::vector<TGradientStop> stops;
    bool linearRgb;
    std::vector<std::pair<int, TRgba>> entries;
  } cases[] = {
      {"backwards", {{254, red}, {0, blue}, {0, green}}, false, {{253, red}, {254, red}, {255, blue}}},
      {"run at the start", {{6, red}, {6, green}, {6, blue}, {6, black}, {150, red}}, false,
       {{5, red}, {6, red}, {7, green}, {8, blue}, {9, {5, 0, 0, 255}}}},
      {"run at the end", {{100, red}, {250, blue}, {250, green}, {250, black}}, false,
       {{250, blue}, {251, green}, {252, black}, {255, black}}},
      {"run inside", {{0, red}, {70, green}, {70, blue}, {140, red}}, false, {{70, green}, {71, {4, 0, 251, 255}}, {140, red}}},
      {"out of order", {{31, red}, {80, green}, {50, blue}, {100, red}}, false, {{80, green}, {81, {158, 0, 97, 255}}}},
      {"linear light ahead", {{0, black}, {255, blue}}, true, {{0, {0, 0, 13, 255}}, {254, blue}}},
  };
  for (const TCase& c : cases) {
    TFillStyle fill;
    fill.kind = TFillKind::Radial;
    fill.stops = c.stops;
    fill.linearRgb = c.linearRgb;
    TPaint paint;
    ASSERT_TRUE(MakePaint(fill, TSwfMatrix(), TColorTransform(), paint));
    for (auto [entry, colour] : c.entries) EXPECT_EQ(paint.ramp[size_t(entry)], PremultipliedBgra(colour)) << c.name << " entry " << entry;
  }
}

// The ramp reaches the pixels: a radial run sharing ratio 70 shows its first colour up to the
// ring at 70 and blends from its last outward, with no ring of a colour of its own.
TEST(Paint, RadialRunsSharingARatioLeaveNoRing) {
  TFillStyle fill;
  fill.kind = TFillKind::Radial;
  fill.stops = {{70, {255, 0, 0, 255}}, {70, {0, 255, 0, 255}}, {255, {0, 0, 255, 255}}};
  fill.matrix.a = fill.matrix.d = 256.0 / 16384;  // radius 256 pixels: one entry per pixel
  TPaint paint;
  ASSERT_TRUE(MakePaint(fill, TSwfMatrix(), TColorTransform(), paint));
  for (int x = 0; x < 256; ++x) {
    uint32_t pixel = PaintPixel(paint, x, 0);
    if (x <= 70) EXPECT_EQ(pixel, PremultipliedBgra({255, 0, 0, 255})) << x;
    else EXPECT_GE(pixel & 0xFF, 1u) << x << " shows the run's middle colour alone";
  }
}

// Whole spans of opaque paint that nothing in front reached, and the spans of a layer's only
// paint, go straight into the image: that must give what gathering and compositing gives, with
// and without a mask (whole, empty and partial weights); the paint behind gets no share there.
TEST(Paint, WholeOpaqueSpansStoredAtOnceMatchGatheredOnes) {
  constexpr int kWidth = 48;
  TPaint front, back;
  front.color = PremultipliedBgra({255, 0, 0, 255});
  back.color = PremultipliedBgra({0, 0, 255, 128});
  std::vector<uint8_t> weights(kWidth, 255), full(kWidth, 255);
  std::fill(weights.begin() + 16, weights.begin() + 32, 0);
  for (int i = 32; i < kWidth; ++i) weights[size_t(i)] = uint8_t(i * 37);
  for (const uint8_t* mask : {static_cast<const uint8_t*>(nullptr), static_cast<const uint8_t*>(weights.data())}) {
    std::vector<uint32_t> rows[2];
    for (int stored = 0; stored < 2; ++stored) {
      rows[stored].assign(kWidth, PremultipliedBgra({64, 64, 64, 200}));
      TLayerBuffer layer;
      layer.Reset(kWidth, 1);
      layer.Target(rows[stored].data(), mask, false);
      layer.AddSpan(0, 4, kWidth - 8, full.data(), stored, front);
      layer.AddSpan(0, 0, kWidth, full.data(), stored, back);
      layer.Composite();
    }
    EXPECT_EQ(rows[1], rows[0]) << (mask ? "with" : "without") << " a mask";
    if (!mask) {
      EXPECT_EQ(rows[1][20], front.color);
    }
    // A layer's only paint goes straight into the image, partial coverage and all.
    std::vector<uint8_t> partial(kWidth);
    for (int i = 0; i < kWidth; ++i) partial[size_t(i)] = uint8_t(i * 53);
    for (int alone = 0; alone < 2; ++alone) {
      rows[alone].assign(kWidth, PremultipliedBgra({64, 64, 64, 200}));
      TLayerBuffer layer;
      layer.Reset(kWidth, 1);
      layer.Target(rows[alone].data(), mask, alone);
      layer.AddSpan(0, 0, kWidth, partial.data(), false, back);
      layer.Composite();
    }
    EXPECT_EQ(rows[1], rows[0]) << "one paint " << (mask ? "with" : "without") << " a mask";
  }
}

namespace {

// A 5 x 3 bitmap of distinct, partly see-through premultiplied pixels.
TBitmap SmallBitmap() {
  TBitmap b;
  b.width = 5;
  b.height = 3;
  for (int i = 0; i < 15; ++i) {
    uint8_t a = uint8_t(255 - i * 9);
    b.pixels.push_back(PremultipliedBgra({uint8_t(i * 17), uint8_t(255 - i * 13), uint8_t(i * 40 % 256), a}));
  }
  return b;
}

}  // namespace

// Spans of bitmap paint step fixed-point positions along the row; the general path maps each
// pixel on its own in doubles. With matrices of binary fractions both are exact, so they must
// agree on every pixel, at texel edges too. Spans start at several columns and run past a
// sampling chunk, over both edges of the bitmap, scaled up and down, mirrored and sheared.
TEST(Paint, BitmapSpansMatchPixelByPixelSampling) {
  TBitmap bitmap = SmallBitmap();
  struct TCase {
    const char* name;
    double a, b, c, d, tx, ty;
  };
  const TCase cases[] = {
    {"one to one", 1, 0, 0, 1, 0, 0},
    {"larger, off the left edge", 0.125, 0, 0, 0.25, -3.5, -1.75},
    {"smaller", 2.5, 0, 0, 1.5, 0.25, 0.5},
    {"mirrored", -0.375, 0, 0, -0.5, 40.0, 7.25},
    {"sheared", 0.25, 0.0625, -0.125, 0.5, -2, -6.5},
    {"far along the row", 0.0078125, 0, 0, 0.0078125, -3, 1},
  };
  constexpr int kWidth = 700;
  for (const TCase& c : cases)
    for (int mode = 0; mode < 8; ++mode) {
      TFillStyle fill;
      fill.kind = TFillKind::Bitmap;
      fill.bitmapClipped = mode & 1;
      fill.bitmapSmoothed = mode & 2;
      TColorTransform cx;
      if (mode & 4) cx = {{128, 256, 200, 256}, {40, -20, 0, 0}};
      TPaint paint;
      ASSERT_TRUE(MakePaint(fill, TSwfMatrix(), cx, paint, &bitmap));
      paint.inverse = {c.a, c.b, c.c, c.d, c.tx, c.ty};
      for (int y : {0, 3, 11}) {
        std::vector<uint32_t> span(kWidth);
        int x0 = 3 + y;
        PaintSpan(paint, x0, y, kWidth, span.data());
        for (int i = 0; i < kWidth; ++i) {
          uint32_t alone = PaintPixel(paint, x0 + i, y);
          double px = x0 + i + 0.5, py = y + 0.5;
          uint32_t general = SampleBitmap(paint, c.a * px + c.c * py + c.tx, c.b * px + c.d * py + c.ty);
          ASSERT_EQ(span[size_t(i)], alone) << c.name << " mode " << mode << " at " << x0 + i << "," << y;
          // Colour-transformed texels are transformed once per run of equal ones.
          if (!paint.transformed) {
            ASSERT_EQ(span[size_t(i)], general) << c.name << " mode " << mode << " at " << x0 + i << "," << y;
          }
        }
      }
    }
}

// A mask inside another: each coverage value times the other's over 255, rounded, for every
// pair of values (rows long enough for the vector loop and its tail).
TEST(Paint, NestedMaskCoverageMultipliesRounded) {
  for (int outer = 0; outer < 256; ++outer) {
    std::vector<uint8_t> inner(256), by(256, uint8_t(outer));
    for (int v = 0; v < 256; ++v) inner[size_t(v)] = uint8_t(v);
    MultiplyCoverage(inner.data(), by.data(), inner.size());
    for (int v = 0; v < 256; ++v) ASSERT_EQ(inner[size_t(v)], (v * outer + 127) / 255) << v << " in " << outer;
  }
}
