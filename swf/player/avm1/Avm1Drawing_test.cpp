// The drawing methods and setMask, seen in rendered pixels.
#include "SwfPlayer.h"
#include "SwfTestBuilder_p.h"
#include "SwfTestRender_p.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using TBytes = std::vector<uint8_t>;

TBytes N(double n) { return Push({Num(n)}); }
TBytes S(const std::string& s) { return Push({Str(s)}); }

// Elements are pushed last to first, so the first lies just under the count: ArrayOf({A, B}) emits
// B, A, 2 and then the operation that builds the array.
TBytes ArrayOf(const std::vector<TBytes>& values) {
  TBytes out;
  for (auto it = values.rbegin(); it != values.rend(); ++it) out = Join({out, *it});
  return Join({out, N(double(values.size())), Op(0x42)});
}

// Each field pushes its name and then its value. The count is of pairs, not of pushed values, so
// six fields give 6 after twelve pushes.
TBytes ObjectOf(const std::vector<std::pair<std::string, TBytes>>& fields) {
  TBytes out;
  for (auto& [name, value] : fields) out = Join({out, S(name), value});
  return Join({out, N(double(fields.size())), Op(0x43)});
}

// target.method(args...) with the result dropped.
TBytes Call(const std::string& target, const std::string& method, const std::vector<TBytes>& args = {}) {
  // An argument is any code that leaves one value on the stack, so a variable lookup works as well
  // as a constant. Arguments go on in reverse, then their count, the target and the method name.
  // The target is looked up by name when the code runs, so NewClip has to come earlier in the
  // actions.
  TBytes out;
  for (auto it = args.rbegin(); it != args.rend(); ++it) out = Join({out, *it});
  return Join({out, N(double(args.size())), S(target), kGetVariable, S(method), Op(0x52), Op(0x17)});
}

TBytes NewClip(const std::string& name, int depth) { return Call("_root", "createEmptyMovieClip", {S(name), N(depth)}); }

// Draws three sides and leaves the pen at (x0, y1). The fourth side is left to the fill, which
// closes itself, so with a line style set that side would get no line.
TBytes Rect(const std::string& clip, double x0, double y0, double x1, double y1) {
  return Join({Call(clip, "moveTo", {N(x0), N(y0)}), Call(clip, "lineTo", {N(x1), N(y0)}),
               Call(clip, "lineTo", {N(x1), N(y1)}), Call(clip, "lineTo", {N(x0), N(y1)})});
}

struct TDrawn {
  TBgraImage image;
  std::string trace;
};

// Runs the actions in a movie of one frame, then renders it. The trace callback writes into out by
// reference, which is why out is declared before the player and outlives it. Each traced line ends
// in a newline.
TDrawn Draw(const TBytes& actions) {
  TDrawn out;
  TSwfPlayer player(MovieOf(Movie(Join({DoAction(actions), ShowFrame(), End()}))),
                    [&](const std::string& line) { out.trace += line + "\n"; });
  out.image = RenderFrame(player);
  return out;
}

// Each case lists points as x, y with the colour expected there, both inside and outside the
// shape.
TEST(Avm1Drawing, FillsLinesAndClearAreDrawn) {
  struct TCase {
    const char* name;
    TBytes actions;
    std::vector<std::pair<std::pair<int, int>, TRgba>> pixels;
  } cases[] = {
    // The fill is closed back to its start by endFill.
    {"fill", Join({NewClip("c", 1), Call("c", "beginFill", {N(0xFF0000)}), Rect("c", 2, 2, 10, 10), Call("c", "endFill")}),
     {{{5, 5}, kRed}, {{15, 15}, kWhite}, {{1, 5}, kWhite}}},
    // An open fill shows closed too.
    {"open fill", Join({NewClip("c", 1), Call("c", "beginFill", {N(0x0000FF)}), Rect("c", 0, 0, 20, 10)}),
     {{{10, 5}, kBlue}, {{10, 15}, kWhite}}},
    {"line", Join({NewClip("c", 1), Call("c", "lineStyle", {N(4), N(0x00FF00)}), Call("c", "moveTo", {N(2), N(10)}),
                   Call("c", "lineTo", {N(18), N(10)})}),
     {{{10, 10}, kGreen}, {{10, 3}, kWhite}}},
    // A later fill paints above an earlier one; the clip's own drawing is moved with the clip.
    {"order", Join({NewClip("c", 1), Call("c", "beginFill", {N(0xFF0000)}), Rect("c", 0, 0, 10, 10),
                    Call("c", "beginFill", {N(0x0000FF)}), Rect("c", 5, 0, 10, 10), Call("c", "endFill"),
                    S("c"), kGetVariable, S("_x"), N(10), Op(0x4F)}),
     {{{12, 5}, kRed}, {{17, 5}, kBlue}, {{5, 5}, kWhite}}},
    {"clear", Join({NewClip("c", 1), Call("c", "beginFill", {N(0xFF0000)}), Rect("c", 0, 0, 20, 20), Call("c", "endFill"),
                    Call("c", "clear")}),
     {{{10, 10}, kWhite}}},
    // beginFill with no colour draws no fill.
    {"no colour", Join({NewClip("c", 1), Call("c", "beginFill"), Rect("c", 0, 0, 20, 20), Call("c", "endFill")}),
     {{{10, 10}, kWhite}}},
  };
  for (auto& c : cases) {
    // Every case gets its own player, so the clip "c" of one case cannot leak into the next.
    TDrawn drawn = Draw(c.actions);
    for (auto& [at, color] : c.pixels) EXPECT_EQ(PixelAt(drawn.image, at.first, at.second), color) << c.name << " at " << at.first << "," << at.second;
  }
}

TEST(Avm1Drawing, GradientFillRunsAcrossItsBox) {
  // The box matches the rectangle filled below, so the ramp from red to blue spans exactly x = 0
  // to 20.
  auto box = ObjectOf({{"matrixType", S("box")}, {"x", N(0)}, {"y", N(0)}, {"w", N(20)}, {"h", N(20)}, {"r", N(0)}});
  TDrawn drawn = Draw(Join({NewClip("c", 1),
                            Call("c", "beginGradientFill", {S("linear"), ArrayOf({N(0xFF0000), N(0x0000FF)}),
                                                            ArrayOf({N(100), N(100)}), ArrayOf({N(0), N(255)}), box}),
                            Rect("c", 0, 0, 20, 20), Call("c", "endFill")}));
  // The samples sit near both ends and at the middle. At x = 1 about 7% of the ramp has passed,
  // which leaves red near 236 and blue near 19, well within the limits below.
  TRgba left = PixelAt(drawn.image, 1, 10), right = PixelAt(drawn.image, 18, 10), middle = PixelAt(drawn.image, 10, 10);
  EXPECT_GT(left.r, 200);
  EXPECT_LT(left.b, 50);
  EXPECT_GT(right.b, 200);
  EXPECT_LT(right.r, 50);
  EXPECT_NEAR(middle.r, middle.b, 40);
  // Equal red and blue would also hold for black, so this makes sure the middle is a real blend.
  EXPECT_GT(middle.r, 60);
}

TEST(Avm1Drawing, SetMaskShowsTheClipOnlyWhereTheMaskDraws) {
  // The clip "a" fills the full 20 by 20 area in blue, while "m" lies above it and covers only the
  // left half in green. The colours tell which of the two was drawn at a point.
  auto scene = Join({NewClip("a", 1), Call("a", "beginFill", {N(0x0000FF)}), Rect("a", 0, 0, 20, 20), Call("a", "endFill"),
                     NewClip("m", 2), Call("m", "beginFill", {N(0x00FF00)}), Rect("m", 0, 0, 10, 20), Call("m", "endFill")});
  TDrawn masked = Draw(Join({scene, Call("a", "setMask", {Join({S("m"), kGetVariable})})}));
  EXPECT_EQ(PixelAt(masked.image, 5, 10), kBlue);  // the mask itself is not drawn
  EXPECT_EQ(PixelAt(masked.image, 15, 10), kWhite);
  // setMask(null) shows the clip whole and the former mask as a clip again.
  TDrawn unmasked = Draw(Join({scene, Call("a", "setMask", {Join({S("m"), kGetVariable})}), Call("a", "setMask", {Push({{2}})})}));
  // The former mask is at the higher depth, so once released it hides the left half of "a" again,
  // and the right half is blue because nothing masks it any more.
  EXPECT_EQ(PixelAt(unmasked.image, 5, 10), kGreen);
  EXPECT_EQ(PixelAt(unmasked.image, 15, 10), kBlue);
}

TEST(Avm1Drawing, BoundsOfADrawingIncludeHalfTheLineWidth) {
  // Reads one property of "c" and traces it at that point of the script, so the readings follow
  // the bounds as the drawing grows.
  auto trace = [](const std::string& property) { return Join({S("c"), kGetVariable, S(property), Op(0x4E), kTrace}); };
  TDrawn drawn = Draw(Join({NewClip("c", 1), trace("_width"), Call("c", "beginFill", {N(0xFF0000)}), Rect("c", 2, 2, 12, 7),
                            trace("_width"), trace("_height"), Call("c", "lineStyle", {N(4)}),
                            Call("c", "lineTo", {N(2), N(17)}), trace("_height")}));
  // An empty clip is 0 wide, and the fill from (2, 2) to (12, 7) measures 10 by 5. The line then
  // runs from the pen's last place, (2, 7), down to (2, 17); half of its width of 4 reaches y =
  // 19, so the height is 19 - 2 = 17.
  EXPECT_EQ(drawn.trace, "0\n10\n5\n17\n");
}

}  // namespace
