#include "Avm1Case.h"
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
  // NaN is the lowest integer there, whose digits fall below '0' in the digit table.
  EXPECT_EQ(NumberToRadix(NAN, 16), "-(0000000");
  EXPECT_EQ(NumberToRadix(NAN, 2), "-/" + std::string(31, '0'));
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
  // Hexadecimal and octal wrap to 32 bits and then take their sign; blanks before them make decimal.
  const std::pair<const char*, double> wrapped[] = {
    {"037777777777", -1}, {"-037777777777", 1}, {"0x1999999981ffffff", -2113929217}, {"0x-10", -16},
    {"-0x10", -16}, {" 010", 10}, {" -010", -10}, {"+010", 8},
  };
  for (auto& [text, n] : wrapped) EXPECT_EQ(TextToNumber(text, 6), n) << text;
  EXPECT_TRUE(std::isnan(TextToNumber("0x", 6)));
  EXPECT_TRUE(std::isnan(TextToNumber(" 0x10", 6)));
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

TEST(Avm1Machine, WhatAFrameLeavesOnTheStackIsGoneInTheNext) {
  EXPECT_EQ(TraceOf({Push({Str("left")}), kTrace}, 1), "undefined\n");
}

TEST(Avm1Machine, ASetterThatSetsItselfNestsSoDeepThenTheScriptGoesOn) {
  auto function = [](const std::vector<uint8_t>& body) {
    return Join({Long(0x9B, {0, 0, 0, uint8_t(body.size()), uint8_t(body.size() >> 8)}), body});
  };
  // this.addProperty("v", function () {}, function () { trace("s"); v = 1; }); v = 1; trace("end")
  auto setter = function(Join({Push({Str("s")}), kTrace, Push({Str("v"), Num(1)}), kSetVariable}));
  auto script = Join({setter, function({}), Push({Str("v"), Num(3), Str("this")}), kGetVariable,
                      Push({Str("addProperty")}), Op(0x52), Op(0x17), Push({Str("v"), Num(1)}), kSetVariable,
                      Push({Str("end")}), kTrace});
  std::string expected;
  for (int i = 0; i < 65; ++i) expected += "s\n";
  EXPECT_EQ(TraceOf({script}), expected + "end\n");
}

TEST(Avm1Machine, AnObjectWithoutPrimitiveValueIsNeitherLessNorGreater) {
  auto object = Join({Push({Num(0)}), Op(0x43)});  // {}: its valueOf gives itself
  EXPECT_EQ(TraceOf({Join({object, Push({Num(0)}), Op(0x48), kTrace})}), "false\n");
  EXPECT_EQ(TraceOf({Join({Push({Num(0)}), object, Op(0x67), kTrace})}), "false\n");
  EXPECT_EQ(TraceOf({Join({Push({Str("a"), Num(0)}), Op(0x48), kTrace})}), "undefined\n");  // NaN against a number
  EXPECT_EQ(TraceOf({Join({Push({Num(1), Num(2)}), Op(0x48), kTrace})}), "true\n");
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

// startDrag(target, lock, left, top, right, bottom): the edges are there only when the constrain
// flag below the lock flag is set; the value under the operands is left for the trace.
TEST(Avm1Machine, StartDragTakesTheEdgesOnlyWhenConstrained) {
  auto locked = Push({Str("below"), Num(0), Num(1), Str("")});
  auto constrained = Push({Str("below"), Num(1), Num(2), Num(3), Num(4), Num(1), Num(0), Str("")});
  for (auto& operands : {locked, constrained})
    EXPECT_EQ(TraceOf({Join({operands, Op(0x27), kTrace})}), "below\n");
}

TEST(Avm1Machine, WithOnNothingSkipsItsBlock) {
  auto block = Join({Push({Str("inside")}), kTrace});
  for (uint8_t nothing : {2, 3}) {  // null, undefined
    auto with = Join({Push({{nothing}}), Long(0x94, {uint8_t(block.size()), 0}), block, Push({Str("after")}), kTrace});
    EXPECT_EQ(TraceOf({with}), "after\n");
  }
  auto object = Join({Push({Num(0)}), Op(0x43), Long(0x94, {uint8_t(block.size()), 0}), block});
  EXPECT_EQ(TraceOf({object}), "inside\n");
}

TEST(Avm1Case, LettersMapByTheReferencePlayersTable) {
  const struct { char16_t unit, lower, upper; } cases[] = {
    {u'A', u'a', u'A'}, {u'z', u'z', u'Z'}, {u'1', u'1', u'1'},
    {0x00C4, 0x00E4, 0x00C4}, {0x00FF, 0x00FF, 0x0178}, {0x00D7, 0x00D7, 0x00D7},  // Ä, ÿ, ×
    {0x01F1, 0x01F3, 0x01F1}, {0x01F2, 0x01F3, 0x01F1}, {0x01F3, 0x01F3, 0x01F1},  // Ǳ ǲ ǳ
    {0x0130, u'i', 0x0130}, {0x017F, 0x017F, u'S'},  // İ, ſ
    {0x03C2, 0x03C2, 0x03A2},  // ς goes to an unassigned unit, as the reference does
    {0x03F7, 0x03F7, 0x03F7}, {0x023A, 0x023A, 0x023A}, {0x2C65, 0x2C65, 0x2C65},  // newer letters: no case
    {0xFF21, 0xFF41, 0xFF21}, {0xD83D, 0xD83D, 0xD83D},
  };
  for (auto& c : cases) {
    EXPECT_EQ(LowerUnit(c.unit), c.lower) << int(c.unit);
    EXPECT_EQ(UpperUnit(c.unit), c.upper) << int(c.unit);
  }
}

TEST(Avm1Case, NamesMatchWithoutCaseByTheSameTable) {
  const struct { const char* a; const char* b; bool same; } cases[] = {
    {"FoO", "foo", true}, {"clip\xC3\x84\xC7\xB2", "clip\xC3\xA4\xC7\xB1", true},  // clipÄǲ, clipäǱ
    {"\xC8\xBA", "\xE2\xB1\xA5", false},  // Ⱥ and ⱥ have no case there
    {"\xC4x", "\xC4X", true}, {"\xC4", "\xE4", false},  // bytes that are not UTF-8 stay as they are
    {"ab", "abc", false},
  };
  for (auto& c : cases) {
    EXPECT_EQ(CaselessEqual(c.a, c.b), c.same) << c.a << " / " << c.b;
    EXPECT_EQ(CaselessKey(c.a) == CaselessKey(c.b), c.same) << c.a << " / " << c.b;
  }
}

TEST(Avm1Value, OlderMoviesTextIsInTheWesternCodePage) {
  EXPECT_EQ(CodePageToUtf8("test\xC5test"), "test\xC3\x85test");  // Å
  EXPECT_EQ(CodePageToUtf8("\x80\x9F\x81"), "\xE2\x82\xAC\xC5\xB8\xC2\x81");  // €, Ÿ, an unassigned byte
  EXPECT_EQ(CodePageToUtf8("plain"), "plain");
}

TEST(Avm1Machine, StringMethodsReadIndicesAsThirtyTwoBitIntegers) {
  struct TCall {
    const char* method;
    std::vector<std::vector<uint8_t>> args;  // first argument first
    const char* result;
  };
  const std::vector<uint8_t> undefined = {3}, null = {2};
  const TCall cases[] = {
    {"charAt", {Num(4294967297.0)}, "e"}, {"charAt", {Num(-1)}, ""}, {"charCodeAt", {Num(9)}, "NaN"},
    {"indexOf", {}, "undefined"}, {"indexOf", {Str("l"), Num(-1)}, "2"}, {"indexOf", {Str(""), Num(5)}, "5"},
    {"indexOf", {Str(""), Num(6)}, "-1"}, {"indexOf", {null}, "-1"},
    {"lastIndexOf", {Str("l"), Num(2)}, "2"}, {"lastIndexOf", {Str("l"), Num(-1)}, "-1"},
    {"lastIndexOf", {Str("l"), undefined}, "3"}, {"lastIndexOf", {Str(""), Num(100)}, "5"},
    {"slice", {}, "undefined"}, {"slice", {Num(4294967296.0), Num(4294967298.0)}, "He"}, {"slice", {Num(-3), Num(-1)}, "ll"},
    {"slice", {undefined, undefined}, "Hello"}, {"slice", {null, null}, ""},
    {"substr", {Num(4294967296.0), Num(-4294967294.0)}, "He"}, {"substr", {Num(-2)}, "lo"}, {"substr", {Num(1), null}, ""},
    {"substr", {Num(1), undefined}, "ello"}, {"substring", {Num(3), Num(1)}, "el"}, {"substring", {Num(3), null}, "Hel"},
    {"substring", {Num(-5)}, "Hello"}, {"substring", {}, "undefined"},
  };
  for (auto& c : cases) {
    std::vector<uint8_t> code;
    for (auto it = c.args.rbegin(); it != c.args.rend(); ++it) code = Join({code, Push({*it})});
    code = Join({code, Push({Num(double(c.args.size())), Str("Hello"), Str(c.method)}), Op(0x52), kTrace});
    EXPECT_EQ(TraceOf({code}), std::string(c.result) + "\n") << c.method << " with " << c.args.size() << " arguments";
  }
}

}  // namespace
