#include "SwfPlayer.h"
#include "SwfTestBuilder_p.h"
#include "SwfTestRender_p.h"

#include <gtest/gtest.h>

namespace {

// An action's name payload: the bytes and a closing zero, without a push type.
std::vector<uint8_t> Name(const std::string& s) {
  std::vector<uint8_t> out(s.begin(), s.end());
  out.push_back(0);
  return out;
}

std::vector<uint8_t> SetVar(const std::string& name, const std::string& value) {
  return Join({Push({Str(name), Str(value)}), kSetVariable});
}
std::vector<uint8_t> TraceVar(const std::string& name) { return Join({Push({Str(name)}), kGetVariable, kTrace}); }
std::vector<uint8_t> SetTarget(const std::string& path) { return Long(0x8B, Name(path)); }

// function name() { body }
std::vector<uint8_t> Function(const std::string& name, const std::vector<uint8_t>& body) {
  std::vector<uint8_t> header = Join({Name(name), {0, 0, uint8_t(body.size()), uint8_t(body.size() >> 8)}});
  return Join({Long(0x9B, header), body});
}

// The root holds clip "a" (sprite 2, two frames, `spriteFrame2` on its second), which holds
// clip "b"; the root's first frame runs `rootScript`. Traces over two frames.
std::string RunNested(const std::vector<uint8_t>& rootScript, const std::vector<uint8_t>& spriteFrame2 = {},
                      uint8_t version = 10) {
  TTestPlace b = Placed(1, 1), a = Placed(1, 2);
  b.name = "b";
  a.name = "a";
  std::vector<uint8_t> spriteTags = Join({PlaceObject2(b), ShowFrame()});
  if (!spriteFrame2.empty()) spriteTags = Join({spriteTags, DoAction(spriteFrame2)});
  spriteTags = Join({spriteTags, ShowFrame(), End()});
  auto tags = Join({DefineSprite(1, 1, Join({ShowFrame(), End()})), DefineSprite(2, 2, spriteTags),
                    PlaceObject2(a), DoAction(rootScript), ShowFrame(), ShowFrame(), End()});
  std::string out;
  std::vector<uint8_t> movie = Movie(tags);
  movie[3] = version;
  TSwfPlayer player(MovieOf(movie), [&](const std::string& line) { out += line + "\n"; });
  player.Tick();
  return out;
}

TEST(Avm1Paths, PathsWalkClipsAndObjectsFromEachScope) {
  // a.b.v = "deep"; /a:w = "slash"; o = {p: "object"}; _global.g = {h: "global"}
  auto setup = Join({SetVar("a.b.v", "deep"), SetVar("/a:w", "slash"),
                     Push({Str("o"), Str("p"), Str("object"), Num(1)}), Op(0x43), kSetVariable,
                     Push({Str("_global")}), kGetVariable, Push({Str("g"), Str("h"), Str("global"), Num(1)}), Op(0x43),
                     Op(0x4F)});
  const std::pair<const char*, const char*> cases[] = {
    {"a.b.v", "deep"},           {"/a/b:v", "deep"},          {"_root.a.b.v", "deep"},
    {"a/b.v", "deep"},           {"a.b/v", "undefined"},      // after the last '.', "b/v" is one name
    {"a/b._parent:w", "undefined"},  // after a '/', "b._parent" is one name
    {"a:w", "slash"},            {"/a:w", "slash"},           {"a.b._parent.w", "slash"},
    {"a/b/..:w", "slash"},       {"o.p", "object"},           {"g.h", "global"},  // a plain object, the global scope
    {"a.b", "_level0.a.b"},      {"/a/b", "_level0.a.b"},     {"nothing.v", "undefined"},
  };
  for (auto& [path, expected] : cases)
    EXPECT_EQ(RunNested(Join({setup, TraceVar(path)})), std::string(expected) + "\n") << path;
}

TEST(Avm1Paths, ARemovedOrMissingTargetLeavesTheTimelineOfItsHolder) {
  // The root's x is "root", a's is "a"; a's second frame does the tellTarget.
  auto rootScript = Join({SetVar("x", "root"), SetVar("a.x", "a")});
  // tellTarget("nothing") finds no clip: the root's variables are in scope.
  EXPECT_EQ(RunNested(rootScript, Join({SetTarget("nothing"), TraceVar("x"), SetTarget("")})), "root\n");
  // tellTarget(copy) { copy removes itself }: its holder a is in scope again.
  auto copyAndRemove = Join({Push({Str("b"), Str("copy"), Num(5)}), Op(0x24), SetTarget("copy"), SetVar("x", "copy"),
                             TraceVar("x"), Push({Str("")}), Op(0x25), TraceVar("x"), SetTarget("")});
  EXPECT_EQ(RunNested(rootScript, copyAndRemove), "copy\na\n");
}

TEST(Avm1Paths, LocalsInWithBlocksAndTheTimelineOfFunctions) {
  // o = {b: 1}; o.__proto__ = {d: 1}; with (o) { var b = 2; var c = 3; var d = 4; }: only b is o's own.
  auto block = Join({Push({Str("b"), Num(2)}), Op(0x3C), Push({Str("c"), Num(3)}), Op(0x3C), Push({Str("d"), Num(4)}),
                     Op(0x3C)});
  auto with = Join({Push({Str("o"), Str("b"), Num(1), Num(1)}), Op(0x43), kSetVariable,
                    Push({Str("o")}), kGetVariable, Push({Str("__proto__"), Str("d"), Num(1), Num(1)}), Op(0x43), Op(0x4F),
                    Push({Str("o")}), kGetVariable, Long(0x94, {uint8_t(block.size()), 0}), block,
                    TraceVar("o.b"), TraceVar("o.c"), TraceVar("o.d"), TraceVar("c"), TraceVar("d")});
  EXPECT_EQ(RunNested(with), "2\nundefined\n1\n3\n4\n");

  // function g() { trace(x) } x = "root"; a.x = "a"; a.g = g; a.g(): from version 6 g runs where it
  // was made, before on the timeline of `this`.
  auto callOnA = Join({Function("g", TraceVar("x")), SetVar("x", "root"), SetVar("a.x", "a"),
                       Push({Str("a")}), kGetVariable, Push({Str("g"), Str("g")}), kGetVariable, Op(0x4F),
                       Push({Num(0), Str("a")}), kGetVariable, Push({Str("g")}), Op(0x52), Op(0x17)});
  EXPECT_EQ(RunNested(callOnA, {}, 6), "root\n");
  EXPECT_EQ(RunNested(callOnA, {}, 5), "a\n");
}

TEST(Avm1Paths, CallsDeletesAndSpecialNamesFollowThePathOrScopeThatHoldsThem) {
  // a.f = function () { trace(this) }; o = {f: a.f}
  auto setup = Join({Push({Str("a")}), kGetVariable, Push({Str("f")}), Function("", Join({TraceVar("this")})), Op(0x4F),
                     Push({Str("o"), Str("f"), Str("a.f")}), kGetVariable, Push({Num(1)}), Op(0x43), kSetVariable});
  auto callNamed = [](const std::string& name) { return Join({Push({Num(0), Str(name)}), Op(0x3D), Op(0x17)}); };
  auto callF = callNamed("f");
  auto callInWith = Join({Push({Str("o")}), kGetVariable, Long(0x94, {uint8_t(callF.size()), 0}), callF});
  const std::pair<std::vector<uint8_t>, const char*> calls[] = {
      {callNamed("a.f"), "_level0.a"},         // on the clip holding it
      {callNamed("/a:f"), "_level0.a"},
      {callInWith, "[object Object]"},         // on the object of the `with` it was found on
  };
  for (auto& [call, expected] : calls) EXPECT_EQ(RunNested(Join({setup, call})), std::string(expected) + "\n") << expected;

  // delete "a.v" deletes a's member; a timeline variable named _global hides the global object.
  auto deletePath = Join({SetVar("a.v", "1"), Push({Str("a.v")}), Op(0x3B), kTrace, TraceVar("a.v")});
  EXPECT_EQ(RunNested(deletePath), "true\nundefined\n");
  // Through text nothing is deleted, with the reference's warning; through nothing, silently.
  auto deleteThrough = [](const char* path) { return Join({SetVar("s", "text"), Push({Str(path)}), Op(0x3B), kTrace}); };
  EXPECT_EQ(RunNested(deleteThrough("s.length")),
            "Parameters of primitive types are no longer coerced into the required type - Object.\nfalse\n");
  EXPECT_EQ(RunNested(deleteThrough("nothing.length")), "false\n");
  EXPECT_EQ(RunNested(Join({SetVar("_global", "mine"), TraceVar("_global")})), "mine\n");

  // a.createTextField("t", 1, 0, 0, 10, 10); targetPath(a.t), targetPath(a), targetPath({})
  auto field = Join({Push({Num(10), Num(10), Num(0), Num(0), Num(1), Str("t"), Num(6), Str("a")}), kGetVariable,
                     Push({Str("createTextField")}), Op(0x52), Op(0x17)});
  auto targetPath = [](const std::vector<uint8_t>& value) { return Join({value, Op(0x45), kTrace}); };
  EXPECT_EQ(RunNested(Join({field, targetPath(Join({Push({Str("a.t")}), kGetVariable})),
                            targetPath(Join({Push({Str("a")}), kGetVariable})), targetPath(Push({Num(0)}))})),
            "_level0.a.t\n_level0.a\nundefined\n");
}

TEST(Avm1Paths, ScaleAndRotationReadBackAsScriptsSetThem) {
  // Each row sets a's properties in turn, then traces one; a starts unscaled and unturned.
  struct TRow {
    std::vector<std::pair<const char*, double>> sets;
    const char* read;
    const char* expected;
  };
  const TRow rows[] = {
      {{{"a._xscale", -321}}, "a._xscale", "-321"},                     // the matrix alone gives 321, turned
      {{{"a._xscale", -321}}, "a._rotation", "0"},
      {{{"a._yscale", -50}, {"a._rotation", 90}}, "a._yscale", "-50"},  // a turn keeps the scale's sign
      {{{"a._rotation", 270}}, "a._rotation", "-90"},                   // turns wrap to -180..180
      {{{"a._rotation", 200}, {"a._xscale", 50}}, "a._rotation", "-160"},
      {{{"a._xscale", 0}, {"a._xscale", 100}, {"a._rotation", 30}}, "a._rotation", "30"},  // a turn survives scale 0
      {{{"a._rotation", -98}}, "a._rotation", "-98"},  // in degrees as set, without a round trip's noise
  };
  for (auto& row : rows) {
    std::vector<uint8_t> script;
    for (auto& [name, value] : row.sets) script = Join({script, Push({Str(name), Num(value)}), kSetVariable});
    EXPECT_EQ(RunNested(Join({script, TraceVar(row.read)})), std::string(row.expected) + "\n") << row.read;
  }

  // a._x = 5, then undefined or null: nothing changes, also where they would read as 0 (version 6).
  for (uint8_t version : {6, 8})
    for (uint8_t nothing : {2, 3}) {
      auto script = Join({Push({Str("a._x"), Num(5)}), kSetVariable, Push({Str("a._x"), {nothing}}), kSetVariable,
                          TraceVar("a._x")});
      EXPECT_EQ(RunNested(script, {}, version), "5\n") << int(version) << " " << int(nothing);
    }
}

}  // namespace
