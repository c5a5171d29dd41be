/*
 * Runs a small SWF movie, whole, cut short, corrupted, nested in itself or full of extreme
 * numbers, through reading, playing and drawing. Sample assembles the bytes, the damage tests
 * alter copies of them, and PlayAnyway plays the result. A refusal while reading is an accepted
 * outcome for damaged input; a crash or a later exception is not.
 */
#include "SwfTestRender_p.h"

#include <gtest/gtest.h>

#include <random>

namespace {

// Reads, plays and draws whatever the bytes allow; returns false if the file was refused.
bool PlayAnyway(const std::vector<uint8_t>& bytes, int ticks = 4) {
  std::shared_ptr<TSwfMovie> movie;
  // Just the reading is guarded: an exception from playing or drawing escapes and fails the
  // calling test.
  try {
    movie = MovieOf(bytes);
  } catch (const std::exception&) {
    return false;
  }
  TSwfPlayer player(movie);
  TSwfRenderer renderer;
  TRenderOptions options;
  options.width = options.height = 24;
  TBgraImage image;
  // Drawing comes before the tick, so the player's state right after construction is drawn too.
  for (int i = 0; i < ticks; ++i) {
    renderer.Render(player, options, image);
    player.Tick();
  }
  return true;
}

// A movie touching most decoders: shapes with curves and strokes, a sprite, actions, labels.
std::vector<uint8_t> Sample(bool compressed = false) {
  TBitWriter curve;
  curve.U16(2);
  curve.Rect(0, 400, 0, 400);
  curve.U8(1); curve.U8(0x10); curve.Matrix(); curve.U8(2); curve.U8(0); curve.U8(1); curve.U8(2); curve.U8(3);
  curve.U8(255); curve.U8(4); curve.U8(5); curve.U8(6);
  curve.U8(1); curve.U16(40); curve.U8(9); curve.U8(9); curve.U8(9);
  curve.U8(0x11);
  curve.UB(0, 1); curve.UB(0b01011, 5); curve.UB(12, 5); curve.SB(10, 12); curve.SB(10, 12); curve.UB(1, 1); curve.UB(1, 1);
  // The outline closes: the curve's deltas (300, 0) and (0, 300) lead from (10, 10) to (310, 310),
  // and the straight edge takes 300 back on both axes. A size field of 10 means 12-bit deltas.
  curve.UB(1, 1); curve.UB(0, 1); curve.UB(10, 4); curve.SB(300, 12); curve.SB(0, 12); curve.SB(0, 12); curve.SB(300, 12);
  curve.UB(1, 1); curve.UB(1, 1); curve.UB(10, 4); curve.UB(1, 1); curve.SB(-300, 12); curve.SB(-300, 12);
  curve.UB(0, 6);
  TTestPlace inner = Placed(1, 1);
  TTestPlace sprite = Placed(2, 10);
  sprite.name = "s";
  sprite.hasColorTransform = true;
  TTestPlace mask = Placed(3, 2);
  mask.clipDepth = 5;
  return Movie(Join({Background(9, 8, 7), DefineShape3(1, {kRed}, {Box(0, 0, 200, 200)}, {{20, kBlue}}), Tag(2, curve.bytes),
                     DefineSprite(10, 2, Join({PlaceObject2(inner), ShowFrame(), DoAction({0x07}), ShowFrame(), End()})),
                     PlaceObject2(sprite), PlaceObject2(mask), FrameLabel("a"), ShowFrame(),
                     DoAction({0x96, 5, 0, 7, 1, 0, 0, 0, 0x9F, 1, 0, 1}), RemoveObject2(2), ShowFrame(), End()}),
               24, 24, compressed);
}

}  // namespace

// The damage tests ignore PlayAnyway's result and would pass even if Sample were refused outright,
// so this one must show that it plays.
TEST(SwfMalformed, TheSampleMoviePlays) {
  EXPECT_TRUE(PlayAnyway(Sample()));
  EXPECT_TRUE(PlayAnyway(Sample(true)));
}

TEST(SwfMalformed, EveryTruncationPlaysOrIsRefused) {
  for (bool compressed : {false, true}) {
    std::vector<uint8_t> full = Sample(compressed);
    for (size_t n = 0; n < full.size(); ++n) {
      std::vector<uint8_t> cut(full.begin(), full.begin() + std::ptrdiff_t(n));
      PlayAnyway(cut, 2);
    }
  }
}

TEST(SwfMalformed, CorruptedBytesNeverCrash) {
  std::mt19937 random(42);
  std::vector<uint8_t> full = Sample();
  for (int n = 0; n < 1500; ++n) {
    std::vector<uint8_t> bad = full;
    int flips = 1 + int(random() % 4);
    // The 8 header bytes (signature, version, length) stay intact, so damage lands behind them.
    // XOR with 1 to 255, not 0, makes a flip change its byte.
    for (int i = 0; i < flips; ++i) bad[8 + random() % (bad.size() - 8)] ^= uint8_t(1 + random() % 255);
    PlayAnyway(bad, 3);
  }
}

// A sprite that places itself must not recurse without end.
TEST(SwfMalformed, SelfPlacingSpritesAreCapped) {
  TTestPlace self = Placed(1, 10);
  TTestPlace twice = Placed(2, 10);
  auto movie = MovieOf(Movie(Join({DefineSprite(10, 1, Join({PlaceObject2(self), PlaceObject2(twice), ShowFrame(), End()})),
                                   PlaceObject2(Placed(1, 10)), ShowFrame(), End()})));
  TSwfPlayer player(movie);
  int deepest = 0;
  const TMovieClip* clip = &player.Root();
  // Follows the first child at each level, before any tick, until a clip has none.
  while (!clip->displayList.empty() && clip->displayList.begin()->second.clip) {
    clip = clip->displayList.begin()->second.clip.get();
    ++deepest;
  }
  EXPECT_LE(deepest, kMaxClipNesting);
  EXPECT_TRUE(PlayAnyway(Movie(Join({DefineSprite(10, 1, Join({PlaceObject2(self), PlaceObject2(twice), ShowFrame(), End()})),
                                     PlaceObject2(Placed(1, 10)), ShowFrame(), End()}))));
}

TEST(SwfMalformed, HugeCoordinatesAndEmptyStagesRender) {
  TBitWriter w;
  w.U16(1);
  w.Rect(0, 400, 0, 400);
  w.U8(1); w.U8(0); w.U8(1); w.U8(2); w.U8(3); w.U8(255);
  w.U8(1); w.U16(65535); w.U8(1); w.U8(2); w.U8(3); w.U8(255);
  w.U8(0x11);
  w.UB(0, 1); w.UB(0b01011, 5); w.UB(31, 5); w.SB(-(1 << 30), 31); w.SB(1 << 29, 31); w.UB(1, 1); w.UB(1, 1);
  // Size field 15 gives 17-bit deltas, and x swings between their limits, 65535 and -65536, while
  // y grows by 32768 per edge.
  for (int i = 0; i < 4; ++i) { w.UB(1, 1); w.UB(1, 1); w.UB(15, 4); w.UB(1, 1); w.SB(i & 1 ? -(1 << 16) : (1 << 16) - 1, 17); w.SB(1 << 15, 17); }
  w.UB(0, 6);
  EXPECT_TRUE(PlayAnyway(Movie(Join({Tag(32, w.bytes), PlaceObject2(Placed(1, 1)), ShowFrame(), End()}))));
  // A stage of zero size has to play, not be refused; the output image is still 24 x 24.
  EXPECT_TRUE(PlayAnyway(Movie(Join({ShowFrame(), End()}), 0, 0)));
}
