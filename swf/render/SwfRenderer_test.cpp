#include "SwfRenderer.h"
#include "SwfTestRender_p.h"

#include <gtest/gtest.h>

#include <algorithm>

// One renderer kept across frames keeps flattened shapes; every frame must still match what a
// fresh renderer draws: moved, scaled, repeated, replaced and removed shapes.
TEST(SwfRenderer, KeptShapesFollowEveryMatrixChange) {
  TTestPolygon triangle{{{0, 0}, {100, 0}, {0, 100}, {0, 0}}};
  TTestPlace scaled = MoveTo(1, 40, 20);
  scaled.scaleX = 2.5;
  auto movie = MovieOf(Movie(Join({DefineShape3(1, {kRed}, {triangle}), DefineShape3(2, {kBlue}, {Box(0, 0, 60, 60)}),
                                   PlaceObject2(At(1, 1, 0, 0)), ShowFrame(),
                                   PlaceObject2(MoveTo(1, 30, 10)), ShowFrame(),
                                   PlaceObject2(scaled), PlaceObject2(At(2, 1, 200, 200)), ShowFrame(),
                                   ShowFrame(),
                                   PlaceObject2([] { TTestPlace p = MoveTo(1, 30, 10); p.characterId = 2; return p; }()), ShowFrame(),
                                   RemoveObject2(2), ShowFrame(), End()})));
  TSwfPlayer player(movie);
  TSwfRenderer kept;
  TRenderOptions options;
  options.width = 40;
  options.height = 40;
  std::vector<uint32_t> previous;
  int changes = 0;
  for (int frame = 0; frame < 6; ++frame) {
    TBgraImage cached, fresh;
    kept.Render(player, options, cached);
    TSwfRenderer().Render(player, options, fresh);
    EXPECT_EQ(cached.pixels, fresh.pixels) << "frame " << frame;
    changes += cached.pixels != previous;
    previous = cached.pixels;
    player.Tick();
  }
  EXPECT_EQ(changes, 5);  // every frame but the repeated one looks different
}

namespace {

// Renders one stroke shape placed with a scale, at one stage pixel per pixel.
TBgraImage Stroked(const TTestLineStyle& style, const std::vector<std::pair<int32_t, int32_t>>& points, int width, int height,
                   double scaleX = 1, double scaleY = 1) {
  TTestPlace place = At(1, 1, 0, 0);
  place.scaleX = scaleX;
  place.scaleY = scaleY;
  auto movie = MovieOf(Movie(Join({DefineShape4(1, {style}, {TTestPolygon{points, 0, 0, 1}}), PlaceObject2(place), ShowFrame(), End()}),
                             width, height));
  TSwfPlayer player(movie);
  return RenderFrame(player);
}

bool Inked(const TBgraImage& image, int x, int y) {
  return PixelAt(image, x, y).r < 128;
}

}  // namespace

TEST(SwfRenderer, StrokesFilledWithAGradientFollowIt) {
  TTestLineStyle style;
  style.width = 100;
  style.gradient = {{0, kRed}, {255, kBlue}};
  TBgraImage image = Stroked(style, {{20, 200}, {380, 200}}, 20, 20);
  TRgba left = PixelAt(image, 2, 10), middle = PixelAt(image, 10, 10), right = PixelAt(image, 17, 10);
  EXPECT_GT(left.r, 200);
  EXPECT_LT(left.b, 60);
  EXPECT_GT(right.b, 200);
  EXPECT_LT(right.r, 60);
  EXPECT_NEAR(middle.r, 127, 20);
  EXPECT_NEAR(middle.b, 127, 20);
  EXPECT_EQ(PixelAt(image, 10, 2), kWhite);
}

// A stroke 10 pixels wide along row 10 of a 40 x 20 stage, filled with a 2 x 1 bitmap (red,
// blue) at 5 pixels per bitmap pixel: its pixels come from the bitmap, repeated or with the edge
// pixel held as the fill type says, blended between texels when smoothed.
TEST(SwfRenderer, StrokesFilledWithABitmapTakeItsPixels) {
  struct Case {
    uint8_t fillType;
    std::vector<std::pair<int, TRgba>> pixels;  // along row 10
    int mixedAt;  // a pixel blending red and blue, or -1
  };
  const Case cases[] = {
    {0x42, {{2, kRed}, {7, kBlue}, {12, kRed}, {17, kBlue}, {24, kRed}}, -1},  // repeating
    {0x43, {{2, kRed}, {7, kBlue}, {12, kBlue}, {37, kBlue}}, -1},             // clipped
    {0x40, {{2, kRed}, {7, kBlue}, {12, kRed}}, 9},   // smoothed: blue blends into the next tile's red
    {0x41, {{2, kRed}, {7, kBlue}, {9, kBlue}, {30, kBlue}}, 4},
  };
  for (const Case& c : cases) {
    TTestLineStyle style;
    style.width = 200;
    style.cap = 1;
    style.bitmapId = 7;
    style.bitmapFillType = c.fillType;
    style.bitmapTwips = 100;
    TTestPlace place = At(1, 1, 0, 0);
    auto movie = MovieOf(Movie(Join({DefineBitsLossless(7, 2, 1, {0, 255, 0, 0, 0, 0, 0, 255}),
                                     DefineShape4(1, {style}, {TTestPolygon{{{0, 200}, {800, 200}}, 0, 0, 1}}), PlaceObject2(place),
                                     ShowFrame(), End()}),
                               40, 20));
    TSwfPlayer player(movie);
    TBgraImage image = RenderFrame(player);
    // Smoothed pixels on a texel's centre may take a 256th of its neighbour.
    auto near = [](TRgba a, TRgba b) { return std::abs(a.r - b.r) <= 1 && std::abs(a.g - b.g) <= 1 && std::abs(a.b - b.b) <= 1 && a.a == b.a; };
    for (auto [x, colour] : c.pixels) {
      EXPECT_TRUE(near(PixelAt(image, x, 10), colour)) << "fill type " << int(c.fillType) << " at " << x;
      EXPECT_TRUE(near(PixelAt(image, x, 6), colour)) << "fill type " << int(c.fillType) << " at " << x << " near the stroke's edge";
    }
    if (c.mixedAt >= 0) {
      TRgba mixed = PixelAt(image, c.mixedAt, 10);
      EXPECT_TRUE(mixed.r > 60 && mixed.b > 60 && mixed.g == 0) << "fill type " << int(c.fillType) << " at " << c.mixedAt;
    }
    EXPECT_EQ(PixelAt(image, 20, 2), kWhite) << "fill type " << int(c.fillType);  // outside the stroke
  }
}

// A 16 x 16 checkerboard of red and blue texels drawn at an eighth of a pixel per texel: smoothed,
// each pixel averages the 64 texels it covers (purple everywhere, repeated or clipped); unsmoothed,
// each pixel still takes one texel.
TEST(SwfRenderer, SmoothedBitmapsDrawnMuchSmallerAverageTheirTexels) {
  std::vector<uint8_t> checker;
  for (int y = 0; y < 16; ++y)
    for (int x = 0; x < 16; ++x) {
      bool red = (x + y) % 2 == 0;
      checker.insert(checker.end(), {255, uint8_t(red ? 255 : 0), 0, uint8_t(red ? 0 : 255)});
    }
  for (uint8_t fillType : {0x40, 0x41, 0x42}) {
    TTestLineStyle style;
    style.width = 200;
    style.cap = 1;
    style.bitmapId = 7;
    style.bitmapFillType = fillType;
    style.bitmapTwips = 20.0 / 8;
    auto movie = MovieOf(Movie(Join({DefineBitsLossless(7, 16, 16, checker), DefineShape4(1, {style}, {TTestPolygon{{{0, 200}, {800, 200}}, 0, 0, 1}}),
                                     PlaceObject2(At(1, 1, 0, 0)), ShowFrame(), End()}),
                               40, 20));
    TSwfPlayer player(movie);
    TBgraImage image = RenderFrame(player);
    int averaged = 0;
    for (int y = 7; y <= 12; ++y)
      for (int x = 1; x < 39; ++x) {
        TRgba c = PixelAt(image, x, y);
        averaged += std::abs(c.r - 128) <= 8 && std::abs(c.b - 128) <= 8;
      }
    if (fillType == 0x42) EXPECT_EQ(averaged, 0) << "unsmoothed";
    else EXPECT_EQ(averaged, 6 * 38) << "fill type " << int(fillType);
  }
}

// A sharp corner pointing up: its miter reaches 12.2 pixels above the corner at y = 16, half a
// width of 2 pixels. Past the limit the point is cut off at the limit times the half width.
TEST(SwfRenderer, MitersPastTheLimitAreCutNotBevelled) {
  struct Case {
    uint8_t join;
    double limit;
    bool inkAt8, inkAt11;
  };
  const Case cases[] = {{2, 7, true, true}, {2, 3, false, true}, {1, 3, false, false}};
  for (const Case& c : cases) {
    TTestLineStyle style;
    style.width = 80;
    style.join = c.join;
    style.miterLimit = c.limit;
    TBgraImage image = Stroked(style, {{250, 1280}, {410, 320}, {570, 1280}}, 41, 24);
    EXPECT_EQ(Inked(image, 20, 8), c.inkAt8) << "join " << int(c.join) << " limit " << c.limit;
    EXPECT_EQ(Inked(image, 20, 11), c.inkAt11) << "join " << int(c.join) << " limit " << c.limit;
    EXPECT_FALSE(Inked(image, 20, 2));
  }
}

// A 2-pixel stroke in a shape stretched 4 times along one axis. Its width follows the mean
// scale (2.92 / 20), the vertical one alone (1 / 20) when it keeps its width under horizontal
// scaling, the horizontal one alone (4 / 20) the other way round, or none; its outline is
// still stretched with the shape: a vertical line 2 pixels wide comes out 2 * 4 / 2.92 = 2.74.
TEST(SwfRenderer, StrokesKeepTheirWidthUnderTheScalingTheyOptOutOf) {
  struct Case {
    bool noH, noV;
    double scaleX, scaleY;
    double thickness;  // ink across the line, in pixels
  };
  const Case cases[] = {
    {false, false, 4, 1, 8}, {true, false, 4, 1, 2.744}, {false, true, 4, 1, 10.976}, {true, true, 4, 1, 2.744},
    {false, false, 1, 4, 8}, {true, false, 1, 4, 10.976}, {false, true, 1, 4, 2.744},
  };
  for (const Case& c : cases) {
    TTestLineStyle style;
    style.width = 40;
    style.cap = 1;
    style.noHScale = c.noH;
    style.noVScale = c.noV;
    // A vertical line when stretched sideways, a horizontal one when stretched up and down.
    bool vertical = c.scaleX > 1;
    std::vector<std::pair<int32_t, int32_t>> points = vertical ? std::vector<std::pair<int32_t, int32_t>>{{100, 20}, {100, 780}}
                                                               : std::vector<std::pair<int32_t, int32_t>>{{20, 100}, {780, 100}};
    TBgraImage image = Stroked(style, points, 40, 40, c.scaleX, c.scaleY);
    double ink = 0;
    for (int i = 0; i < 40; ++i) ink += (255 - (vertical ? PixelAt(image, i, 20) : PixelAt(image, 20, i)).r) / 255.0;
    EXPECT_NEAR(ink, c.thickness, 0.05) << "noH " << c.noH << " noV " << c.noV << " scale " << c.scaleX << " x " << c.scaleY;
  }
}

// A line 10.3 pixels down: hinted, a 1-pixel stroke fills row 10 alone and a 2-pixel one rows 9
// and 10, solidly; unhinted, they spread over a row more in part.
TEST(SwfRenderer, PixelHintingPutsStrokesOnWholePixels) {
  struct Case {
    uint16_t width;
    bool hinted;
    std::vector<int> solidRows, partRows;
  };
  const Case cases[] = {{20, true, {10}, {}}, {40, true, {9, 10}, {}}, {20, false, {}, {9, 10}}, {40, false, {10}, {9, 11}}};
  for (const Case& c : cases) {
    TTestLineStyle style;
    style.width = c.width;
    style.cap = 1;
    style.pixelHinting = c.hinted;
    TBgraImage image = Stroked(style, {{0, 206}, {400, 206}}, 20, 20);
    for (int y = 6; y < 14; ++y) {
      uint8_t r = PixelAt(image, 10, y).r;
      bool solid = std::count(c.solidRows.begin(), c.solidRows.end(), y) > 0, part = std::count(c.partRows.begin(), c.partRows.end(), y) > 0;
      if (solid) EXPECT_EQ(r, 0) << "row " << y << " width " << c.width << " hinted " << c.hinted;
      else if (part) EXPECT_TRUE(r > 0 && r < 255) << "row " << y << " width " << c.width << " hinted " << c.hinted;
      else EXPECT_EQ(r, 255) << "row " << y << " width " << c.width << " hinted " << c.hinted;
    }
  }
}

// The stage is the frame's size rounded to whole pixels: a frame of 101.3 x 25.3 pixels from
// (-0.65, -0.65) shown at 101 x 25 is drawn at one pixel per 20 twips from its corner, and at
// twice that size at two; a frame of whole pixels is unchanged.
TEST(SwfRenderer, TheStageIsTheFrameRoundedToWholePixels) {
  struct Case {
    TSwfRect frame;
    int width, height;
    double scale, tx, ty;  // pixels per stage pixel, and where twip (0, 0) lands
  } cases[] = {
      {{-13, 2013, -13, 493}, 101, 25, 1, 0.65, 0.65},
      {{-13, 2013, -13, 493}, 202, 50, 2, 1.3, 1.3},
      {{0, 2000, 0, 480}, 100, 24, 1, 0, 0},
      {{0, 2000, 0, 480}, 200, 96, 2, 0, 24},  // shown whole, centred
  };
  for (const Case& c : cases) {
    TRenderOptions o;
    o.width = c.width;
    o.height = c.height;
    TSwfMatrix m = StageMatrix(c.frame, o);
    EXPECT_DOUBLE_EQ(m.a * 20, c.scale) << c.width;
    EXPECT_DOUBLE_EQ(m.d * 20, c.scale) << c.width;
    EXPECT_NEAR(m.tx, c.tx, 1e-9) << c.width;
    EXPECT_NEAR(m.ty, c.ty, 1e-9) << c.width;
  }
}

// A saver plays movies one after another, and a new movie can take the place of the last one in
// memory: the renderer must let go of the old movie's morph shapes all the same.
TEST(SwfRenderer, LetsGoOfTheMorphShapesOfMoviesThatAreGone) {
  alignas(TSwfMovie) unsigned char storage[sizeof(TSwfMovie)];
  TSwfRenderer renderer;
  std::weak_ptr<const TMorphShape> firstMorph;
  for (uint16_t ratio : {0, 65535}) {
    auto* movie = new (storage) TSwfMovie(DecodeMovie(ReadSwfBytes(Movie(Join({DefineMorphShape(1), PlaceWithRatio(1, 1, ratio, false), ShowFrame(), End()})))));
    if (firstMorph.expired()) firstMorph = movie->dictionary.at(1).morph;
    TSwfPlayer player(std::shared_ptr<const TSwfMovie>(movie, [](const TSwfMovie* m) { m->~TSwfMovie(); }));
    TBgraImage image;
    renderer.Render(player, {}, image);
    EXPECT_EQ(PixelAt(image, 15, 15), ratio ? kBlue : kWhite);
  }
  EXPECT_TRUE(firstMorph.expired());
}

namespace {

// Plays a movie, drawing each frame both by its changes and whole; the two must not differ by a
// byte. Returns the rectangles redrawn per frame.
std::vector<std::vector<TPixelRect>> ExpectChangesDrawnAsWhole(TSwfPlayer& player, int frames, int width, int height,
                                                               const std::string& name) {
  TSwfRenderer changes, whole;
  TRenderOptions options;
  options.width = width;
  options.height = height;
  TBgraImage changed, full;
  std::vector<std::vector<TPixelRect>> redrawn;
  for (int frame = 0; frame < frames; ++frame) {
    redrawn.push_back(changes.RenderChanges(player, options, changed));
    whole.Render(player, options, full);
    EXPECT_EQ(changed.pixels, full.pixels) << name << " at " << width << "x" << height << ", frame " << frame + 1;
    if (changed.pixels != full.pixels) break;
    player.Tick();
  }
  return redrawn;
}

int64_t PixelsIn(const std::vector<TPixelRect>& rects) {
  int64_t sum = 0;
  for (const TPixelRect& r : rects) sum += int64_t(r.x1 - r.x0) * (r.y1 - r.y0);
  return sum;
}

}  // namespace

// What moves is redrawn, and only about that: a box moves, stands still, a box with a drop
// shadow comes and moves, a mask moves over a third one.
TEST(SwfRenderer, RedrawsOnlyWhatChanged) {
  TFilter shadow;
  shadow.kind = TFilterKind::DropShadow;
  shadow.color = {0, 0, 0, 255};
  shadow.blurX = shadow.blurY = 4;
  shadow.distance = 6;
  shadow.angle = 0.785;
  TTestPlace shadowed = At(2, 1, 2000, 2000);
  shadowed.filters = {shadow};
  TTestPlace mask = At(3, 1, 600, 3000);
  mask.clipDepth = 4;
  auto movie = MovieOf(Movie(Join({DefineShape3(1, {kRed}, {Box(0, 0, 400, 400)}), DefineShape3(2, {kBlue}, {Box(0, 0, 1600, 1600)}),
                                   PlaceObject2(At(1, 1, 0, 0)), ShowFrame(),
                                   PlaceObject2(MoveTo(1, 800, 0)), ShowFrame(),
                                   ShowFrame(),
                                   PlaceObject2(shadowed), ShowFrame(),
                                   PlaceObject2(MoveTo(2, 2400, 2000)), ShowFrame(),
                                   PlaceObject2(mask), PlaceObject2(At(4, 2, 0, 2400)), ShowFrame(),
                                   PlaceObject2(MoveTo(3, 900, 3000)), ShowFrame(), End()}),
                             200, 200));
  TSwfPlayer player(movie);
  auto redrawn = ExpectChangesDrawnAsWhole(player, 7, 0, 0, "builder movie");
  ASSERT_EQ(redrawn.size(), 7u);
  struct TCase {
    int frame;
    int64_t least, most;  // pixels redrawn
  } cases[] = {
    {1, 200 * 200, 200 * 200},  // the first frame is drawn whole
    {2, 2 * 20 * 20, 1500},     // the box where it was and where it is
    {3, 0, 0},                  // nothing changed
    {4, 20 * 20 + 6 * 6, 3000}, // the new box with its shadow's reach
    {5, 2 * 20 * 20, 5000},
    {6, 80 * 40, 84 * 84},      // the masked box, about its own size
    {7, 80 * 20, 84 * 84},
  };
  for (const TCase& c : cases) {
    int64_t pixels = PixelsIn(redrawn[size_t(c.frame - 1)]);
    EXPECT_GE(pixels, c.least) << "frame " << c.frame;
    EXPECT_LE(pixels, c.most) << "frame " << c.frame;
  }
}

// The corpus movies of masks, morphs, layers, buttons, bitmaps and jumps, drawn both ways at
// their own size and at 1920x1080: regions never change a pixel of the final frame.
TEST(SwfRenderer, CorpusMoviesDrawTheSameByChanges) {
  const char* shared = std::getenv("QUILLORA_SHARED");
  std::string corpus = std::string(shared ? shared : "../../../shared") + "/corpus/swf/";
  const char* kSample[] = {"ruffle-visual-masks", "swfdec-mask-and-clip-1-8", "ruffle-visual-cab-morph", "ruffle-visual-layers",
                           "ruffle-shumway-acid-video-output-10", "ruffle-gnash-loop-simple-loop-test-frame3",
                           "ruffle-visual-cab-avm2-button-state", "swfdec-clip-change-backward-6", "ruffle-shumway-acid-bitmap-fill"};
  for (const char* name : kSample) {
    auto movie = std::make_shared<TSwfMovie>(LoadMovie(corpus + name + "/movie.swf"));
    for (auto [width, height] : {std::pair{0, 0}, std::pair{1920, 1080}}) {
      TSwfPlayer player(movie);
      ExpectChangesDrawnAsWhole(player, 16, width, height, name);
    }
  }
}
