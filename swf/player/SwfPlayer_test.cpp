/*
 * Builds small SWF movies in memory, plays them with TSwfPlayer and checks the display list, the
 * timeline state and rendered pixels. Constructing a player already enters the first frame and
 * runs its actions, so a test can look at that frame before its first Tick; a Tick then takes the
 * playing timelines one frame on. Frame numbers are zero-based. Placements and boxes are in twips,
 * 20 to the pixel, so an object moved to 200 starts at pixel 10 and a probe at pixel 12 hits a 5
 * pixel square there.
 */
#include "SwfPlayer.h"
#include "SwfTestRender_p.h"

#include <gtest/gtest.h>

namespace {

// Shapes 1, 2, 3: red, green and blue squares of 5 x 5 pixels at the origin.
std::vector<uint8_t> Squares() {
  return Join({DefineShape3(1, {kRed}, {Box(0, 0, 100, 100)}), DefineShape3(2, {kGreen}, {Box(0, 0, 100, 100)}),
               DefineShape3(3, {kBlue}, {Box(0, 0, 100, 100)})});
}

// Action codes below 0x80 stand alone; those from 0x80 on are followed by a 16-bit little-endian
// length and that many bytes of data.
const std::vector<uint8_t> kStop = {0x07}, kPlay = {0x06}, kNextFrame = {0x04}, kPreviousFrame = {0x05};

// The frame is zero-based and goes low byte first: GotoFrame(3) gives 81 02 00 03 00 and leads to
// the fourth frame.
std::vector<uint8_t> GotoFrame(uint16_t frame) { return {0x81, 2, 0, uint8_t(frame), uint8_t(frame >> 8)}; }

// The length counts the label and its closing zero, so "three" is sent with 6. Only the low length
// byte is filled in, which limits a label to 254 bytes.
std::vector<uint8_t> GotoLabel(const std::string& label) {
  std::vector<uint8_t> a = {0x8C, uint8_t(label.size() + 1), 0};
  a.insert(a.end(), label.begin(), label.end());
  a.push_back(0);
  return a;
}

}  // namespace

TEST(SwfPlayer, DisplayListMoveReplaceAndRemove) {
  auto movie = MovieOf(Movie(Join({Squares(), PlaceObject2(At(1, 1, 0, 0)), ShowFrame(),
                                  PlaceObject2(MoveTo(1, 200, 0)), ShowFrame(),
                                  PlaceObject2([] { TTestPlace p = MoveTo(1, 200, 200); p.characterId = 3; return p; }()), ShowFrame(),
                                  RemoveObject2(1), ShowFrame(), End()})));
  TSwfPlayer player(movie);
  EXPECT_EQ(player.TotalFrames(), 4);
  EXPECT_EQ(PixelAt(RenderFrame(player), 2, 2), kRed);
  player.Tick();
  TBgraImage moved = RenderFrame(player);
  EXPECT_EQ(PixelAt(moved, 2, 2), kWhite);
  EXPECT_EQ(PixelAt(moved, 12, 2), kRed);
  player.Tick();
  EXPECT_EQ(PixelAt(RenderFrame(player), 12, 12), kBlue);  // same object, new character
  player.Tick();
  EXPECT_TRUE(player.Root().displayList.empty());
  EXPECT_EQ(player.CurrentFrame(), 3);
}

// A new object never displaces one already at its depth; a move of an empty depth does nothing.
TEST(SwfPlayer, PlacingOnAnOccupiedDepthAndMovingAnEmptyOneAreIgnored) {
  auto movie = MovieOf(Movie(Join({Squares(), PlaceObject2(At(1, 1, 0, 0)), PlaceObject2(At(1, 2, 0, 0)),
                                  PlaceObject2(MoveTo(7, 100, 100)), ShowFrame(), End()})));
  TSwfPlayer player(movie);
  ASSERT_EQ(player.Root().displayList.size(), 1u);
  EXPECT_EQ(player.Root().displayList.at(1).characterId, 1);
}

// Replacing swaps shapes only: a sprite keeps its character, and a shape is not turned into one.
TEST(SwfPlayer, ReplacingSwapsShapesOnly) {
  // A move that also carries a character asks for a replacement. Depth 1 holds a shape and is
  // offered a sprite, depth 2 holds a sprite and is offered a shape, so both mixed directions are
  // covered.
  TTestPlace toSprite = MoveTo(1, 0, 0);
  toSprite.characterId = 10;
  TTestPlace toShape = MoveTo(2, 0, 0);
  toShape.characterId = 2;
  auto movie = MovieOf(Movie(Join({Squares(), DefineSprite(10, 1, Join({ShowFrame(), End()})), PlaceObject2(At(1, 1, 0, 0)),
                                  PlaceObject2(At(2, 10, 0, 0)), PlaceObject2(toSprite), PlaceObject2(toShape), ShowFrame(), End()})));
  TSwfPlayer player(movie);
  EXPECT_EQ(player.Root().displayList.at(1).characterId, 1);
  EXPECT_EQ(player.Root().displayList.at(2).characterId, 10);
  EXPECT_TRUE(player.Root().displayList.at(2).clip);
}

// The red square is placed first but at the higher depth, so painting in order of placement would
// leave green on top and fail here.
TEST(SwfPlayer, HigherDepthsDrawAbove) {
  auto movie = MovieOf(Movie(Join({Squares(), PlaceObject2(At(5, 1, 0, 0)), PlaceObject2(At(2, 2, 0, 0)), ShowFrame(), End()})));
  TSwfPlayer player(movie);
  EXPECT_EQ(PixelAt(RenderFrame(player), 2, 2), kRed);
}

// The mask at depth 1 (left 5 pixels) clips depths 2..3; depth 4 is outside its range.
TEST(SwfPlayer, ClipDepthMasksTheDepthsInItsRange) {
  TTestPlace mask = At(1, 4, 0, 0);
  mask.clipDepth = 3;
  auto movie = MovieOf(Movie(Join({Squares(), DefineShape3(4, {kGreen}, {Box(0, 0, 100, 400)}),
                                  DefineShape3(5, {kBlue}, {Box(0, 0, 400, 100)}), DefineShape3(6, {kRed}, {Box(0, 300, 400, 400)}),
                                  PlaceObject2(mask), PlaceObject2(At(2, 5, 0, 0)), PlaceObject2(At(4, 6, 0, 0)), ShowFrame(), End()})));
  TSwfPlayer player(movie);
  TBgraImage image = RenderFrame(player);
  EXPECT_EQ(PixelAt(image, 2, 2), kBlue);     // masked object inside the mask
  EXPECT_EQ(PixelAt(image, 12, 2), kWhite);   // masked object outside the mask
  // Shape 5 is only 5 pixels high, so nothing else covers this point and a painted mask would show
  // green.
  EXPECT_EQ(PixelAt(image, 2, 10), kWhite);   // the mask itself is not drawn
  EXPECT_EQ(PixelAt(image, 12, 17), kRed);    // depth 4 is not masked
}

// A sprite keeps animating while its parent is stopped, and loops on its own.
TEST(SwfPlayer, SpritesRunTheirOwnTimelines) {
  // The second frame moves the square to pixel 10, so the probes at 2 and 12 tell the sprite's two
  // frames apart.
  std::vector<uint8_t> sprite = DefineSprite(10, 2, Join({PlaceObject2(At(1, 1, 0, 0)), ShowFrame(),
                                                          PlaceObject2(MoveTo(1, 200, 0)), ShowFrame(), End()}));
  TTestPlace named = At(1, 10, 0, 0);
  named.name = "clip";
  auto movie = MovieOf(Movie(Join({Squares(), sprite, PlaceObject2(named), DoAction(kStop), ShowFrame(), ShowFrame(), End()})));
  TSwfPlayer player(movie);
  const TMovieClip& clip = *player.Root().displayList.at(1).clip;
  EXPECT_EQ(clip.currentFrame, 0);
  EXPECT_EQ(PixelAt(RenderFrame(player), 2, 2), kRed);
  player.Tick();
  EXPECT_EQ(player.CurrentFrame(), 0);
  EXPECT_EQ(clip.currentFrame, 1);
  EXPECT_EQ(PixelAt(RenderFrame(player), 12, 2), kRed);
  player.Tick();
  EXPECT_EQ(clip.currentFrame, 0);
  EXPECT_EQ(PixelAt(RenderFrame(player), 2, 2), kRed);
}

// The order of nesting shows in the numbers: the inner transform turns red 255, 0, 0 into 255, 0,
// 200, then the outer one scales by 128/256, giving 127 for red and 100 for blue. Applied the
// other way round, blue would come out as 200.
TEST(SwfPlayer, ColourTransformsComposeThroughSprites) {
  TTestPlace inner = At(1, 1, 0, 0);
  inner.hasColorTransform = true;
  inner.add[2] = 200;  // red square gains blue
  TTestPlace outer = At(1, 10, 0, 0);
  outer.hasColorTransform = true;
  outer.mult[0] = outer.mult[2] = 128;  // then everything is halved
  auto movie = MovieOf(Movie(Join({Squares(), DefineSprite(10, 1, Join({PlaceObject2(inner), ShowFrame(), End()})),
                                  PlaceObject2(outer), ShowFrame(), End()})));
  TSwfPlayer player(movie);
  TRgba c = PixelAt(RenderFrame(player), 2, 2);
  EXPECT_EQ(c.r, 127);
  EXPECT_EQ(c.b, 100);
}

// Both movies have the same three frames, but only one closes with an End tag. Three ticks take
// that one through indices 1 and 2 and back to 0, while the other stays at 2 and stops playing.
TEST(SwfPlayer, MainTimelineLoopsOnlyWhenItsListEnds) {
  std::vector<uint8_t> frames = Join({Squares(), PlaceObject2(At(1, 1, 0, 0)), ShowFrame(), RemoveObject2(1), ShowFrame(), ShowFrame()});
  TSwfPlayer looping(MovieOf(Movie(Join({frames, End()}))));
  TSwfPlayer cut(MovieOf(Movie(frames)));
  for (int i = 0; i < 3; ++i) {
    looping.Tick();
    cut.Tick();
  }
  EXPECT_EQ(looping.CurrentFrame(), 0);
  EXPECT_EQ(looping.Root().displayList.size(), 1u);  // frame 1 rebuilt
  EXPECT_EQ(cut.CurrentFrame(), 2);
  EXPECT_FALSE(cut.Playing());
}

// One tick enters index 1, where the action runs. Jumps and steps leave the timeline stopped
// unless play is asked for: with goto 0 and play, both ticks enter index 1 and are sent back to 0,
// still playing. The label row asks for "three" and must find "Three", so the lookup ignores case.
TEST(SwfPlayer, SimpleActionsSteerTheTimeline) {
  struct Case {
    const char* name;
    std::vector<uint8_t> action;  // runs in frame 2 of 4 (frame 3 is labelled "Three")
    int ticks;
    int frame;
    bool playing;
  };
  // Type 7 marks a 32-bit little-endian integer, making 5 bytes of data. A pushed frame number
  // counts from one, so 3 leads to index 2, unlike the number in GotoFrame.
  std::vector<uint8_t> push3 = {0x96, 5, 0, 7, 3, 0, 0, 0};  // push integer 3
  std::vector<uint8_t> pushLabel = {0x96, 7, 0, 0, 'T', 'h', 'r', 'e', 'e', 0};
  pushLabel[1] = 7;
  // In the 0x9F rows the last byte holds the flags: 1 plays on after the jump, 0 stops. In the
  // last row 0x01 has no length field, so just one byte is skipped and the stop behind it must
  // still run.
  const Case cases[] = {
    {"stop", kStop, 3, 1, false},
    {"goto frame 4 (0-based 3) and stop", GotoFrame(3), 1, 3, false},
    {"goto then play", Join({GotoFrame(0), kPlay}), 2, 0, true},
    {"go to label", GotoLabel("three"), 1, 2, false},
    {"next frame", kNextFrame, 1, 2, false},
    {"previous frame", kPreviousFrame, 1, 0, false},
    {"pushed frame number, go and play", Join({push3, {0x9F, 1, 0, 1}}), 1, 2, true},
    {"pushed label", Join({pushLabel, {0x9F, 1, 0, 0}}), 1, 2, false},
    {"unknown action is skipped by its length", Join({{0x01}, kStop}), 3, 1, false},
  };
  for (const Case& c : cases) {
    auto movie = MovieOf(Movie(Join({ShowFrame(), DoAction(c.action), ShowFrame(), FrameLabel("Three"), ShowFrame(), ShowFrame(), End()})));
    TSwfPlayer player(movie);
    for (int i = 0; i < c.ticks; ++i) player.Tick();
    EXPECT_EQ(player.CurrentFrame(), c.frame) << c.name;
    EXPECT_EQ(player.Playing(), c.playing) << c.name;
  }
}

// The sprite is placed before the script in the same frame, so its name can already be found. The
// empty target name hands control back to the root; without it kStop would reach the sprite and
// the root would play on.
TEST(SwfPlayer, SetTargetSteersANamedSprite) {
  TTestPlace named = At(1, 10, 0, 0);
  named.name = "Ball";
  std::vector<uint8_t> setTarget = {0x8B, 5, 0, 'B', 'a', 'l', 'l', 0};
  auto movie = MovieOf(Movie(Join({DefineSprite(10, 3, Join({ShowFrame(), ShowFrame(), ShowFrame(), End()})), PlaceObject2(named),
                                  DoAction(Join({setTarget, GotoFrame(2), {0x8B, 1, 0, 0}, kStop})), ShowFrame(), ShowFrame(), End()})));
  TSwfPlayer player(movie);
  EXPECT_EQ(player.Root().displayList.at(1).clip->currentFrame, 2);
  EXPECT_FALSE(player.Root().displayList.at(1).clip->playing);
  EXPECT_FALSE(player.Playing());
}

// Going back replays the placements: objects are rebuilt as frame 1 had them.
TEST(SwfPlayer, BackwardJumpsRebuildTheDisplayList) {
  auto movie = MovieOf(Movie(Join({Squares(), PlaceObject2(At(1, 1, 0, 0)), ShowFrame(), PlaceObject2(MoveTo(1, 200, 200)),
                                  PlaceObject2(At(2, 2, 0, 0)), ShowFrame(), End()})));
  TSwfPlayer player(movie);
  player.Tick();
  EXPECT_EQ(player.Root().displayList.size(), 2u);
  // The first frame has neither the second object nor the move, so both leftovers of the later
  // frame must be gone.
  player.GotoFrame(0);
  ASSERT_EQ(player.Root().displayList.size(), 1u);
  EXPECT_EQ(player.Root().displayList.at(1).matrix.tx, 0);
}

TEST(SwfPlayer, BackgroundTakesTheFirstColourSet) {
  auto movie = MovieOf(Movie(Join({Background(10, 20, 30), Background(1, 2, 3), ShowFrame(), End()})));
  TSwfPlayer player(movie);
  EXPECT_EQ(PixelAt(RenderFrame(player), 0, 0), (TRgba{10, 20, 30, 255}));
}

// The host's clock may sleep only when no timeline can move: a stopped root with a running
// sprite still animates.
TEST(SwfPlayer, AnimatingWhileAnyTimelineCanMove) {
  TTestPlace sprite = At(1, 10, 0, 0);
  auto movie = MovieOf(Movie(Join({DefineSprite(10, 2, Join({ShowFrame(), ShowFrame(), End()})), PlaceObject2(sprite),
                                  DoAction(kStop), ShowFrame(), ShowFrame(), End()})));
  TSwfPlayer player(movie);
  EXPECT_FALSE(player.Playing());
  EXPECT_TRUE(player.Animating());
  // With a single frame a timeline has nowhere to go: it counts as playing, yet it does not keep
  // the clock awake.
  TSwfPlayer still(MovieOf(Movie(Join({ShowFrame(), End()}))));
  EXPECT_TRUE(still.Playing());
  EXPECT_FALSE(still.Animating());
}

// A clip kept alive past its parent (by its own running script, or by a caller) lets go of the
// parent that is gone; the script goes on without touching it.
TEST(SwfPlayer, AClipOutlivingItsParentLetsGoOfIt) {
  TTestPlace child = At(1, 10, 0, 0);
  child.name = "child";
  auto movieWith = [&](const std::vector<uint8_t>& childScript) {
    std::vector<uint8_t> inner = DefineSprite(10, 1, Join({DoAction(childScript), ShowFrame(), End()}));
    std::vector<uint8_t> outer = DefineSprite(11, 1, Join({PlaceObject2(child), ShowFrame(), End()}));
    return MovieOf(Movie(Join({inner, outer, PlaceObject2(At(1, 11, 0, 0)), DoAction(kStop), ShowFrame(), RemoveObject2(1),
                               ShowFrame(), End()})));
  };
  TSwfPlayer player(movieWith({}));
  std::shared_ptr<TMovieClip> kept = player.Root().displayList.at(1).clip->displayList.at(1).clip;
  ASSERT_TRUE(kept->parent);
  player.GotoFrame(1);
  EXPECT_TRUE(player.Root().displayList.empty());
  EXPECT_EQ(kept->parent, nullptr);
  // The child's script sends the root to the frame without its parent, then reads a variable.
  const std::vector<uint8_t> toRoot = {0x8B, 2, 0, '/', 0}, back = {0x8B, 1, 0, 0};
  std::string traced;
  // The jump removes the parent of the running clip in the middle of its script. One traced line
  // shows that the actions behind the jump still ran, and "undefined" is the value of the unset v.
  TSwfPlayer scripted(movieWith(Join({toRoot, GotoFrame(1), back, Push({Str("v")}), kGetVariable, kTrace})),
                      [&](const std::string& line) { traced += line + "\n"; });
  EXPECT_TRUE(scripted.Root().displayList.empty());
  EXPECT_EQ(traced, "undefined\n");
}
