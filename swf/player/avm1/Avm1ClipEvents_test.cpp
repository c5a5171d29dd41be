/*
 * Builds tiny movies out of byte code and tags, plays them and compares the lines their scripts
 * trace with the expected text. Small helpers return bytes, which Join strings together into
 * scripts and then into tags; TraceMovie adds the end tag, runs the movie and collects the trace.
 * Scripts work on a stack, so the order of joining is the order of pushing, and call arguments go
 * in last one first. No test passes a tick count, so the expected lines come out while the player
 * is being constructed.
 */
#include "SwfPlayer.h"
#include "SwfTestBuilder_p.h"
#include "SwfTestRender_p.h"

#include <gtest/gtest.h>

namespace {

// Byte code pieces: a function (named, or pushed when the name is empty), a method call that
// drops its result, a trace of text and a trace of `this` member.
std::vector<uint8_t> Function(const std::string& name, const std::vector<uint8_t>& body) {
  // The action's own length covers only this head: the name, its closing zero, a parameter count
  // of 0 and the body size, low byte first. The body follows outside that length; a body of 300
  // bytes is announced as 44, 1.
  std::vector<uint8_t> head(name.begin(), name.end());
  head.insert(head.end(), {0, 0, 0, uint8_t(body.size()), uint8_t(body.size() >> 8)});
  return Join({Long(0x9B, head), body});
}
// kGetVariable swaps the object's name for its value before the method name goes on top. The
// result stays on the stack: callers add Op(0x17) to drop it or kTrace to print it.
std::vector<uint8_t> CallMethod(const std::string& object, const std::string& method, std::vector<uint8_t> argsReversed,
                                int count) {
  return Join({argsReversed, Push({Num(count), Str(object)}), kGetVariable, Push({Str(method)}), Op(0x52)});
}
std::vector<uint8_t> Say(const std::string& text) { return Join({Push({Str(text)}), kTrace}); }
// The label waits on the stack under the member lookup, so kAdd2 finds label and value side by
// side and a single line is traced.
std::vector<uint8_t> SayMember(const std::string& label, const std::string& member) {
  return Join({Push({Str(label), Str("this")}), kGetVariable, Push({Str(member)}), Op(0x4E), kAdd2, kTrace});
}
// Object.registerClass("sym", a constructor that traces "ctor " + this._name and the given member).
std::vector<uint8_t> RegisterSym(const std::string& member = "_name") {
  // The unnamed function leaves itself on the stack and "sym" goes above it, so both already stand
  // there as reversed arguments. That is why CallMethod gets no arguments to push, yet a count of
  // 2.
  auto constructor = Function("", SayMember("ctor ", member));
  return Join({constructor, Push({Str("sym")}), CallMethod("Object", "registerClass", {}, 2), Op(0x17)});
}

// The sprite id leads, low byte first, and the zero byte at the end closes the action list.
std::vector<uint8_t> DoInitAction(uint16_t spriteId, const std::vector<uint8_t>& actions) {
  return Tag(59, Join({{uint8_t(spriteId), uint8_t(spriteId >> 8)}, actions, {0}}));
}
std::vector<uint8_t> Export(uint16_t id, const std::string& name) {
  TBitWriter w;
  w.U16(1);
  w.U16(id);
  w.Str(name);
  return Tag(56, w.bytes);
}
// Sprite 1, exported as "sym", whose only frame traces "frame " + its name.
std::vector<uint8_t> SymSprite() {
  return Join({DefineSprite(1, 1, Join({DoAction(SayMember("frame ", "_name")), ShowFrame()})), Export(1, "sym")});
}
TTestPlace Named(uint16_t depth, int32_t characterId, const std::string& name) {
  TTestPlace p = Placed(depth, characterId);
  p.name = name;
  return p;
}

std::string TraceMovie(const std::vector<uint8_t>& tags, int ticks = 0) {
  std::string out;
  // The callback writes into out by reference, so out has to be declared before the player.
  TSwfPlayer player(MovieOf(Movie(Join({tags, End()}))), [&](const std::string& line) { out += line + "\n"; });
  for (int i = 0; i < ticks; ++i) player.Tick();
  return out;
}

TEST(Avm1ClipEvents, ScriptsOfAFrameRunInTheReferenceOrder) {
  // Reads as attachMovie("sym", "b", 1, init). The init object is the last argument and is
  // therefore pushed first; without it the count is 3.
  const auto attach = [](const std::vector<uint8_t>& init, int count) {
    return CallMethod("this", "attachMovie", Join({init, Push({Num(1), Str("b"), Str("sym")})}), count);
  };
  const auto initX = Join({Push({Str("x"), Num(5), Num(1)}), Op(0x43)});
  // In the second row the constructor traces x instead of the name, so "ctor 5" proves that x was
  // set before it ran, while the clip's own frame script still waits for the attaching script to
  // finish. In the last row the root script goes to the 0-based frame 1 and stops; that frame
  // removes clip a, whose waiting "frame a" is then never traced.
  const struct {
    const char* what;
    std::vector<uint8_t> tags;
    const char* expected;
  } cases[] = {
    {"initialisation actions run before the frame's other tags, wherever they stand; constructors of placed "
     "clips run before the frame scripts",
     Join({SymSprite(), DoAction(Say("root")), PlaceObject2(Named(1, 1, "a")), DoInitAction(1, Join({Say("init"), RegisterSym()})),
           ShowFrame()}),
     "init\nctor a\nroot\nframe a\n"},
    {"a clip attached by a script is constructed at once, after its init object's properties",
     Join({SymSprite(), DoInitAction(1, RegisterSym("x")), DoAction(Join({Say("before"), attach(initX, 4), Op(0x17), Say("after")})),
           ShowFrame()}),
     "before\nctor 5\nafter\nframe b\n"},
    {"without a registered class nothing is constructed",
     Join({SymSprite(), DoAction(Join({attach({}, 3), Op(0x17)})), PlaceObject2(Named(1, 1, "a")), ShowFrame()}),
     "frame a\nframe b\n"},
    {"queued frame scripts of a clip that left the stage do not run",
     Join({SymSprite(), DoAction(Join({Say("root"), Long(0x81, {1, 0}), Op(0x07)})), PlaceObject2(Named(1, 1, "a")),
           ShowFrame(), RemoveObject2(1), ShowFrame()}),
     "root\n"},
  };
  for (auto& c : cases) EXPECT_EQ(TraceMovie(c.tags), c.expected) << c.what;
}

TEST(Avm1ClipEvents, RegisterClassTakesAFunctionOrNull) {
  // Read the pushes of a row from the end: the last one is the first argument, so the third row is
  // registerClass("sym", 12). The bare byte 2 pushes null.
  const struct {
    std::vector<uint8_t> argsReversed;
    int count;
    const char* expected;
  } cases[] = {
    {{}, 0, "false"},
    {Push({Str("sym")}), 1, "false"},
    {Push({Num(12), Str("sym")}), 2, "false"},
    {Join({Push({Num(0)}), Op(0x43), Push({Str("sym")})}), 2, "false"},  // a plain object
    {Push({{2}, Str("sym")}), 2, "true"},  // null unregisters
    {Join({Function("", {}), Push({Str("sym")})}), 2, "true"},
    {Join({Function("", {}), Push({{2}})}), 2, "true"},  // any name, even null
  };
  for (auto& c : cases)
    EXPECT_EQ(TraceMovie(Join({DoAction(Join({CallMethod("Object", "registerClass", c.argsReversed, c.count), kTrace})),
                               ShowFrame()})),
              std::string(c.expected) + "\n")
        << c.count << " arguments";
}

TEST(Avm1ClipEvents, SuperCalledAsAFunctionRunsTheConstructorAbove) {
  auto base = Function("A", Say("A"));
  // Calls super by name with 0 arguments and drops the result, then reads super as a plain
  // variable, which must still give an object.
  auto derived = Function("B", Join({Push({Num(0), Str("super")}), Op(0x3D), Op(0x17), Push({Str("super")}), kGetVariable, kTrace}));
  // The class above is taken from the top of the stack, so B is pushed before A. This has to run
  // before B is constructed, or super would have nothing to lead to.
  auto extends = Join({Push({Str("B")}), kGetVariable, Push({Str("A")}), kGetVariable, Op(0x69)});
  auto construct = Join({Push({Num(0), Str("B")}), Op(0x40), Op(0x17)});
  EXPECT_EQ(TraceMovie(Join({DoAction(Join({base, derived, extends, construct})), ShowFrame()})), "A\n[object Object]\n");
}

TEST(Avm1ClipEvents, InitObjectWithMorePairsThanTheStackPushesUndefined) {
  // 4294967297 is 2^32 + 1. Cut to 32 bits it would be 1 and would take b and c as a pair; the
  // traces of c, b and a show that all three stayed on the stack.
  auto code = Join({Push({Str("a"), Str("b"), Str("c"), Num(4294967297.0)}), Op(0x43), kTrace, kTrace, kTrace, kTrace});
  EXPECT_EQ(TraceMovie(Join({DoAction(code), ShowFrame()})), "undefined\nc\nb\na\n");
}

TEST(Avm1ClipEvents, ClipGotosTakeWholeNumbersOrFrameText) {
  // A three-frame sprite "clip" (frame 2 labelled "two"); each row sends it to frame 3 first, then
  // calls clip.gotoAndStop(value) and traces its frame.
  const auto sprite = DefineSprite(1, 3, Join({ShowFrame(), FrameLabel("two"), ShowFrame(), ShowFrame()}));
  const auto gotoStop = [](const std::vector<uint8_t>& value) {
    return Join({value, Push({Num(1), Str("clip")}), kGetVariable, Push({Str("gotoAndStop")}), Op(0x52), Op(0x17)});
  };
  // An object whose only member is a toString function returning "two".
  const auto toStringTwo = Join({Push({Str("toString")}), Function("", Join({Push({Str("two")}), Op(0x3E)})), Push({Num(1)}), Op(0x43)});
  // Starting from frame 3 makes an ignored goto visible, as it still reads 3. 4294967298 is 2^32 +
  // 2, which leaves 2 when cut to 32 bits.
  const struct {
    const char* what;
    std::vector<uint8_t> value;
    const char* expected;
  } cases[] = {
    {"a frame number", Push({Num(1)}), "1"},
    {"past the end: the last frame", Push({Num(999)}), "3"},
    {"0 and below: ignored", Push({Num(0)}), "3"},
    {"wrapping as a 32-bit integer", Push({Num(4294967298.0)}), "2"},
    {"-2^31 wraps past the end", Push({Num(-2147483648.0)}), "3"},
    {"a label, in any case", Push({Str("TWO")}), "2"},
    {"frame text", Push({Str("1")}), "1"},
    {"an unknown label: ignored", Push({Str("none")}), "3"},
    {"a fraction is text, and no label", Push({Num(1.5)}), "3"},
    {"an object by its text", toStringTwo, "2"},
    {"a path before the frame", Push({Str("/clip:1")}), "1"},
  };
  for (auto& c : cases) {
    auto script = Join({gotoStop(Push({Num(3)})), gotoStop(c.value), Push({Str("clip")}), kGetVariable,
                        Push({Str("_currentframe")}), Op(0x4E), kTrace});
    EXPECT_EQ(TraceMovie(Join({sprite, PlaceObject2(Named(1, 1, "clip")), DoAction(script), ShowFrame()})),
              std::string(c.expected) + "\n")
        << c.what;
  }
}

TEST(Avm1ClipEvents, ScriptDepthsWrapAndReachTheReferenceLimit) {
  const auto create = [](const char* name, double depth) {
    return Join({Push({Num(depth), Str(name), Num(2), Str("this")}), kGetVariable, Push({Str("createEmptyMovieClip")}),
                 Op(0x52), kTrace});
  };
  // 2130690044 is the highest depth accepted, and one more gives undefined. 4294967296 is 2^32 and
  // wraps to 0, where c stands, so the final lookup of c finds nothing.
  EXPECT_EQ(TraceMovie(Join({DoAction(Join({create("a", 2130690044), create("b", 2130690045), create("c", 0),
                                            create("d", 4294967296.0), Push({Str("c")}), kGetVariable, kTrace})),
                             ShowFrame()})),
            "_level0.a\nundefined\n_level0.c\n_level0.d\nundefined\n");  // d took c's depth
}

TEST(Avm1ClipEvents, ClipsShowTheHandAndTheGlobalObjectInheritsNothing) {
  // The member is read, not called, so one that does not exist is traced as undefined.
  const auto member = [](const char* object, const char* name) {
    return Join({Push({Str(object)}), kGetVariable, Push({Str(name)}), Op(0x4E), kTrace});
  };
  EXPECT_EQ(TraceMovie(Join({DoAction(Join({member("this", "useHandCursor"), member("_global", "toString")})), ShowFrame()})),
            "true\nundefined\n");
}

}  // namespace
