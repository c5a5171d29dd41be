#include "SwfShape.h"
#include "SwfTestRender_p.h"

#include <gtest/gtest.h>

namespace {

// A 20 x 20 pixel movie showing shape 1 at depth 1.
TBgraImage ShowShape(const std::vector<uint8_t>& shapeTag, int quality = 1) {
  auto movie = MovieOf(Movie(Join({shapeTag, PlaceObject2(Placed(1, 1)), ShowFrame(), End()})));
  TSwfPlayer player(movie);
  return RenderFrame(player, quality);
}

}  // namespace

TEST(SwfShape, RecordsGiveEdgesWithTheirStyles) {
  std::vector<uint8_t> tag = DefineShape3(1, {kRed, kBlue}, {Box(0, 0, 100, 100, 1, 0), Box(100, 0, 200, 100, 2, 1)});
  TSwfReader list(tag);
  TSwfTag parsed;
  ASSERT_TRUE(NextTag(list, parsed));
  parsed.body.U16();
  TShape shape = DecodeShape(parsed.code, parsed.body);
  ASSERT_EQ(shape.layers.size(), 1u);
  const auto& edges = shape.layers[0].edges;
  ASSERT_EQ(edges.size(), 8u);
  EXPECT_EQ(edges[0].x1, 100);
  EXPECT_EQ(edges[4].x0, 100);
  EXPECT_EQ(edges[4].fill1, 2);
  EXPECT_EQ(edges[4].fill0, 1);
  EXPECT_EQ(edges[7].y1, 0);
}

// The inner square runs the other way round (fill on its left): a hole showing the background.
TEST(SwfShape, HolesShowWhatIsBehind) {
  TBgraImage image = ShowShape(DefineShape3(1, {kRed}, {Box(0, 0, 400, 400), {{{100, 100}, {100, 300}, {300, 300}, {300, 100}, {100, 100}}, 0, 1, 0}}));
  EXPECT_EQ(PixelAt(image, 2, 2), kRed);
  EXPECT_EQ(PixelAt(image, 10, 10), kWhite);
  EXPECT_EQ(PixelAt(image, 15, 10), kRed);
  // Drawn the same way round with the fill on its left, the inner square is still a hole.
  image = ShowShape(DefineShape3(1, {kRed}, {Box(0, 0, 400, 400), Box(100, 100, 300, 300, 0, 1)}));
  EXPECT_EQ(PixelAt(image, 10, 10), kWhite);
}

// Two fills meeting on one edge (left fill 1, right fill 2) leave no seam of background.
TEST(SwfShape, SharedEdgesLeaveNoSeam) {
  std::vector<uint8_t> tag = DefineShape3(1, {kRed, kBlue}, {{{{110, 400}, {0, 400}, {0, 0}, {110, 0}}, 0, 1, 0}, {{{110, 0}, {400, 0}, {400, 400}, {110, 400}}, 0, 2, 0}, {{{110, 0}, {110, 400}}, 2, 1, 0}});
  TBgraImage image = ShowShape(tag);
  TRgba seam = PixelAt(image, 5, 10);  // pixel 5 is half red, half blue
  EXPECT_NEAR(seam.r, 128, 2);
  EXPECT_NEAR(seam.b, 128, 2);
  EXPECT_EQ(seam.g, 0);
  EXPECT_EQ(PixelAt(image, 2, 10), kRed);
  EXPECT_EQ(PixelAt(image, 12, 10), kBlue);
}

// A record with NewStyles starts a layer above the first; its indices count in the new arrays.
TEST(SwfShape, NewStylesStartALayerAbove) {
  TBitWriter w;
  w.U16(1);
  w.Rect(0, 400, 0, 400);
  w.U8(1); w.U8(0); w.U8(255); w.U8(0); w.U8(0); w.U8(255);  // fill 1 red
  w.U8(0);
  w.U8(0x20);
  auto box = [&](int32_t x0, int32_t y0, int32_t x1, int32_t y1) {
    int32_t pts[5][2] = {{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}, {x0, y0}};
    for (int i = 1; i < 5; ++i) {
      w.UB(1, 1); w.UB(1, 1); w.UB(10, 4); w.UB(1, 1);
      w.SB(pts[i][0] - pts[i - 1][0], 12);
      w.SB(pts[i][1] - pts[i - 1][1], 12);
    }
  };
  w.UB(0, 1); w.UB(0b00101, 5); w.UB(12, 5); w.SB(0, 12); w.SB(0, 12); w.UB(1, 2);
  box(0, 0, 400, 400);
  // New styles: green as fill 1 and blue as fill 2; the index selects fill 2 of the new array.
  w.UB(0, 1); w.UB(0b10101, 5); w.UB(12, 5); w.SB(100, 12); w.SB(100, 12); w.UB(2, 2);
  w.Align();
  w.U8(2); w.U8(0); w.U8(0); w.U8(255); w.U8(0); w.U8(255); w.U8(0); w.U8(0); w.U8(0); w.U8(255); w.U8(255);
  w.U8(0);
  w.U8(0x20);
  box(100, 100, 300, 300);
  w.UB(0, 6);
  TBgraImage image = ShowShape(Tag(32, w.bytes));
  EXPECT_EQ(PixelAt(image, 2, 2), kRed);
  EXPECT_EQ(PixelAt(image, 10, 10), kBlue);
}

TEST(SwfShape, StrokesHaveTheirWidthAndHairlinesOnePixel) {
  TTestPolygon line{{{40, 200}, {360, 200}}, 0, 0, 1};
  TBgraImage wide = ShowShape(DefineShape3(1, {}, {line}, {{80, kBlue}}));  // 4 pixels wide
  EXPECT_EQ(PixelAt(wide, 10, 8), kBlue);
  EXPECT_EQ(PixelAt(wide, 10, 11), kBlue);
  EXPECT_EQ(PixelAt(wide, 10, 7), kWhite);
  EXPECT_EQ(PixelAt(wide, 10, 12), kWhite);
  TBgraImage hairline = ShowShape(DefineShape3(1, {}, {{{{40, 210}, {360, 210}}, 0, 0, 1}}, {{0, kBlue}}), 0);
  EXPECT_EQ(PixelAt(hairline, 10, 10), kBlue);
  EXPECT_EQ(PixelAt(hairline, 10, 9), kWhite);
  EXPECT_EQ(PixelAt(hairline, 10, 11), kWhite);
}

// A stroke scales with its shape: four times wider across when the shape is stretched sideways.
TEST(SwfShape, StrokesScaleUnevenlyWithTheirShape) {
  TTestPlace stretched = Placed(1, 1);
  stretched.hasMatrix = true;
  stretched.scaleX = 4;
  auto movie = MovieOf(Movie(Join({DefineShape3(1, {}, {{{{40, 0}, {40, 400}}, 0, 0, 1}}, {{40, kBlue}}), PlaceObject2(stretched),
                                  ShowFrame(), End()})));
  TSwfPlayer player(movie);
  TBgraImage image = RenderFrame(player);
  EXPECT_EQ(PixelAt(image, 3, 10), kWhite);
  EXPECT_EQ(PixelAt(image, 4, 10), kBlue);   // 8 +- 4 pixels
  EXPECT_EQ(PixelAt(image, 11, 10), kBlue);
  EXPECT_EQ(PixelAt(image, 12, 10), kWhite);
}

TEST(SwfShape, BadStylesRejectTheShapeAndBadIndicesMeanNone) {
  TBitWriter w;
  w.U16(1);
  w.Rect(0, 400, 0, 400);
  w.U8(1);
  w.U8(0x33);  // no such fill type
  TSwfReader r(w.bytes);
  r.U16();
  EXPECT_TRUE(DecodeShape(32, r).layers.empty());
  // Fill index 3 of a one-fill shape draws nothing.
  TBgraImage image = ShowShape(DefineShape3(1, {kRed}, {Box(0, 0, 400, 400, 3, 0)}));
  EXPECT_EQ(PixelAt(image, 10, 10), kWhite);
}
