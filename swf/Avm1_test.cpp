#include "Avm1Object.h"
#include "SwfPlayer.h"
#include "SwfTestBuilder_p.h"
#include "SwfTestRender_p.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

TEST(Avm1Value, NumbersPrintAsTheReferencePlayerWritesThem) {
  const std::pair<double, const char*> cases[] = {
    {0.1 + 0.2, "0.3"}, {1e21, "1e+21"}, {1.5e-7, "1.5e-7"}, {-0.0, "0"}, {NAN, "NaN"}, {-INFINITY, "-Infinity"},
    {123456789012345680000.0, "1.23456789012346e+20"}, {0.00001, "0.00001"}, {0.000001, "1e-6"},
    {1e15, "1e+15"}, {999999999999999, "999999999999999"}, {-2.5, "-2.5"}, {1 / 3.0, "0.333333333333333"},
  };
  for (auto& [n, text] : cases) EXPECT_EQ(NumberToText(n), text) << n;
  EXPECT_EQ(NumberToRadix(255, 16), "ff");
  EXPECT_EQ(NumberToRadix(-5, 2), "-101");
}

TEST(Avm1Value, TextToNumberFollowsTheVersionRules) {
  EXPECT_EQ(TextToNumber("0x96", 6), 150);
  EXPECT_EQ(TextToNumber("010", 6), 8);
  EXPECT_EQ(TextToNumber(" 12.5e1", 6), 125);
  EXPECT_TRUE(std::isnan(TextToNumber("12a", 6)));
  EXPECT_TRUE(std::isnan(TextToNumber("", 6)));
  EXPECT_TRUE(std::isnan(TextToNumber("0x10", 5)));  // hexadecimal and octal text come with SWF 6
  EXPECT_EQ(TextToNumber("010", 5), 10);
  EXPECT_EQ(TextToNumber("12a", 4), 12);  // SWF 4 takes the leading number
  EXPECT_EQ(TextToNumber("", 4), 0);
  EXPECT_EQ(ToInt32(4294967297.0), 1);
  EXPECT_EQ(ToInt32(-1), -1);
}

TEST(Avm1Object, VersionFlagsHidePropertiesFromOlderMovies) {
  const struct { uint16_t flags; int version; bool visible; } cases[] = {
    {0, 5, true}, {0x80, 5, false}, {0x80, 6, true}, {0x400, 6, false}, {0x400, 7, true},
    {0x1000, 7, false}, {0x1000, 8, true}, {0x2000, 8, false}, {0x4000, 9, false}, {0x4000, 10, true},
    {0x100 | 0x200 | 0x800, 5, true},  // bits without a version meaning
    {kDontEnum | kReadOnly, 5, true},
  };
  for (auto& c : cases) {
    TAvmProperty p;
    p.flags = c.flags;
    EXPECT_EQ(p.VisibleIn(c.version), c.visible) << c.flags << " in " << c.version;
  }
}

TEST(Avm1Machine, OperatorsConvertAndTraceValues) {
  EXPECT_EQ(TraceOf({Join({Push({Num(1), Num(2)}), kAdd2, kTrace})}), "3\n");
  EXPECT_EQ(TraceOf({Join({Push({Str("a"), Num(2)}), kAdd2, kTrace})}), "a2\n");
  EXPECT_EQ(TraceOf({Join({Push({{3}}), kTrace, Push({{2}}), kTrace})}), "undefined\nnull\n");
  // typeof of a new Array, and its join.
  auto array = Join({Push({Str("b"), Str("a"), Num(2)}), Op(0x42)});
  EXPECT_EQ(TraceOf({Join({array, Op(0x44), kTrace})}), "object\n");
  EXPECT_EQ(TraceOf({Join({Push({Num(0)}), array, Push({Str("sort")}), Op(0x52), kTrace})}), "a,b\n");
}

TEST(Avm1Machine, VariablesFunctionsAndExceptions) {
  // x = 5; trace(x * 2)
  EXPECT_EQ(TraceOf({Join({Push({Str("x"), Num(5)}), kSetVariable, Push({Str("x")}), kGetVariable, Push({Num(2)}),
                           Op(0x0C), kTrace})}), "10\n");
  // function twice(n) { return n + n; } trace(twice(4))
  auto body = Join({Push({Str("n")}), kGetVariable, Push({Str("n")}), kGetVariable, kAdd2, Op(0x3E)});
  auto define = Long(0x9B, Join({Str("twice"), {1, 0}, Str("n"), {uint8_t(body.size()), 0}}));
  define.erase(define.begin() + 3);  // Str() starts with a type byte; names have none
  define.erase(define.begin() + 3 + 6 + 2);
  define[1] = uint8_t(define.size() - 3);
  EXPECT_EQ(TraceOf({Join({define, body, Push({Num(4), Num(1), Str("twice")}), Op(0x3D), kTrace})}), "8\n");
  // try { throw "oops" } catch (e) { trace(e) }
  auto tryBody = Join({Push({Str("oops")}), Op(0x2A)});
  auto catchBody = Join({Push({Str("e")}), kGetVariable, kTrace});
  std::vector<uint8_t> tryHeader = {1, uint8_t(tryBody.size()), 0, uint8_t(catchBody.size()), 0, 0, 0, 'e', 0};
  EXPECT_EQ(TraceOf({Join({Long(0x8F, tryHeader), tryBody, catchBody})}), "oops\n");
  // An uncaught throw ends the script and is reported.
  EXPECT_EQ(TraceOf({Join({Push({Str("bad")}), Op(0x2A), Push({Str("never")}), kTrace})}),
            "Warning: Uncaught exception, bad\n");
}

TEST(Avm1Machine, RunawayScriptsEndAndTheMovieGoesOn) {
  // Frame 1 loops forever; frame 2 still runs.
  auto forever = Jump(0x99, -5);
  EXPECT_EQ(TraceOf({forever, Join({Push({Str("frame 2")}), kTrace})}, 1), "frame 2\n");
  // A function that calls itself without end is cut off at the depth limit.
  std::vector<uint8_t> body = Join({Push({Num(0), Str("f")}), Op(0x3D), Op(0x3E)});
  std::vector<uint8_t> define = {0x9B, 0, 0, 'f', 0, 0, 0, uint8_t(body.size()), 0};
  define[1] = uint8_t(define.size() - 3);
  EXPECT_EQ(TraceOf({Join({define, body, Push({Num(0), Str("f")}), Op(0x3D), Op(0x17)}),
                     Join({Push({Str("after")}), kTrace})}, 1), "after\n");
  // A frame whose script calls its own frame is cut off the same way.
  std::vector<uint8_t> callItself = Join({Push({Str("1")}), Long(0x9E, {})});
  EXPECT_EQ(TraceOf({callItself, Join({Push({Str("frame 2")}), kTrace})}, 1), "frame 2\n");
}

}  // namespace
