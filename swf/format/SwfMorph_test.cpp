#include "SwfMorph.h"
#include "SwfTestRender_p.h"

#include <gtest/gtest.h>

// Positions and colours follow the ratio of the placement, frame by frame.
TEST(SwfMorph, RatioInterpolatesEdgesAndFills) {
  auto movie = MovieOf(Movie(Join({DefineMorphShape(1), PlaceWithRatio(1, 1, 0, false), ShowFrame(),
                                   PlaceWithRatio(1, 1, 32768, true), ShowFrame(), PlaceWithRatio(1, 1, 65535, true), ShowFrame(), End()})));
  TSwfPlayer player(movie);
  TBgraImage start = RenderFrame(player);
  EXPECT_EQ(PixelAt(start, 5, 5), kRed);
  EXPECT_EQ(PixelAt(start, 15, 15), kWhite);
  player.Tick();
  TBgraImage middle = RenderFrame(player);
  EXPECT_EQ(PixelAt(middle, 2, 2), kWhite);
  EXPECT_EQ(PixelAt(middle, 10, 10), (TRgba{127, 0, 127, 255}));
  EXPECT_EQ(PixelAt(middle, 17, 17), kWhite);
  player.Tick();
  TBgraImage end = RenderFrame(player);
  EXPECT_EQ(PixelAt(end, 5, 5), kWhite);
  EXPECT_EQ(PixelAt(end, 15, 15), kBlue);
}

// Gradients mix their matrices and records; a straight edge facing a curve bends half way.
TEST(SwfMorph, StylesAndEdgeKindsMix) {
  TMorphShape morph;
  TShapeLayer a, b;
  TFillStyle fa, fb;
  fa.kind = fb.kind = TFillKind::Linear;
  fa.stops = {{0, {0, 0, 0, 255}}, {100, {200, 0, 0, 255}}};
  fb.stops = {{50, {0, 0, 0, 255}}, {200, {0, 0, 200, 255}}};
  fb.matrix.tx = 1000;
  a.fills = {fa};
  b.fills = {fb};
  a.edges = {{0, 0, 50, 0, 100, 0, false, 0, 1, 0}};
  b.edges = {{0, 100, 50, 200, 100, 100, true, 0, 1, 0}};
  morph.start.layers = {a};
  morph.end.layers = {b};
  TShape half = MorphAt(morph, 32768);
  const TShapeLayer& l = half.layers.at(0);
  EXPECT_EQ(l.fills[0].stops[0].ratio, 25);
  EXPECT_EQ(l.fills[0].stops[1].ratio, 150);
  EXPECT_EQ(l.fills[0].stops[1].color, (TRgba{99, 0, 100, 255}));
  EXPECT_NEAR(l.fills[0].matrix.tx, 500, 0.01);
  ASSERT_EQ(l.edges.size(), 1u);
  EXPECT_TRUE(l.edges[0].curve);
  EXPECT_EQ(l.edges[0].y0, 50);
  EXPECT_EQ(l.edges[0].cy, 100);
  EXPECT_EQ(l.edges[0].x1, 100);
  // Morphs whose lists differ in length pair what they can; an empty morph draws nothing.
  morph.end.layers[0].edges.clear();
  EXPECT_TRUE(MorphAt(morph, 100).layers.at(0).edges.empty());
  EXPECT_TRUE(MorphAt(TMorphShape(), 0).layers.empty());
}
