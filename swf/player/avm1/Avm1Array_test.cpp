// Arrays keep their elements as ordinary properties: holes are absent properties, the methods of
// Array delete and re-add elements in the reference's order (which for-in shows), and a length of
// any size costs no memory.
#include "Avm1Machine.h"
#include "SwfPlayer.h"
#include "SwfTestBuilder_p.h"
#include "SwfTestRender_p.h"

#include <gtest/gtest.h>

#include <optional>

namespace {

class Avm1Array : public testing::Test {
protected:
  TSwfPlayer player{MovieOf(Movie(Join({ShowFrame(), End()})))};
  TAvm1 m{player, 8};

  // An array of these values, where nullopt leaves a hole.
  TAvmObject* ArrayOf(const std::vector<std::optional<TAvmValue>>& values) {
    TAvmObject* a = m.NewArray();
    for (size_t i = 0; i < values.size(); ++i)
      if (values[i]) m.Set(a, std::to_string(i), *values[i]);
    m.Set(a, "length", double(values.size()));
    return a;
  }

  std::string ForIn(TAvmObject* o) {
    std::string out;
    for (auto& name : m.EnumerableNames(o)) out += name + ",";
    return out;
  }
};

const std::optional<TAvmValue> kHole;

TEST_F(Avm1Array, MethodsReaddElementsInTheReferenceOrder) {
  struct TCase {
    std::vector<std::optional<TAvmValue>> start;
    const char* method;
    std::vector<TAvmValue> args;
    const char* result;
    const char* joined;
    const char* forIn;  // newest first; null where the order is not the point
  };
  const TCase cases[] = {
      {{1, 2, 3}, "reverse", {}, "3,2,1", "3,2,1", "2,0,1,"},
      {{kHole, kHole, kHole, kHole, kHole, kHole, 4}, "reverse", {}, "4,undefined,undefined,undefined,undefined,undefined,undefined",
       "4,undefined,undefined,undefined,undefined,undefined,undefined", "4,2,5,1,6,0,"},
      {{kHole, kHole, 2, 3, kHole, 5}, "shift", {}, "undefined", "undefined,2,3,undefined,5", "4,3,2,1,0,"},
      {{kHole, kHole, kHole, kHole, 4}, "unshift", {42, 43, 44}, "8",
       "42,43,44,undefined,undefined,undefined,undefined,4", "2,1,0,3,4,5,6,7,"},
      {{1, 2, 3}, "pop", {}, "3", "1,2", "1,0,"},
      {{"a", "b", "c", "d", "e"}, "splice", {1, 3, "deleted"}, "b,c,d", "a,deleted,e", nullptr},
      {{"a", "b", "c", "d", "e"}, "splice", {TAvmValue()}, "undefined", "a,b,c,d,e", "4,3,2,1,0,"},
      {{"a", "b", "c", "d", "e"}, "splice", {2, TAvmValue()}, "undefined", "a,b,c,d,e", "4,3,2,1,0,"},
      {{"a", "b", "c"}, "splice", {TAvmValue::Null()}, "a,b,c", "", ""},
      {{4, 1, 3, 22, 2, 3}, "sort", {}, "1,2,22,3,3,4", "1,2,22,3,3,4", nullptr},
      {{4, 1, 3, 22, 2, 3}, "sort", {18}, "22,4,3,3,2,1", "22,4,3,3,2,1", nullptr},
      {{2, 3, 1}, "sort", {2, 16}, "1,2,3", "1,2,3", nullptr},  // a second number gives the flags
      {{4, 1, 3, 22, 2, 3}, "sort", {4}, "0", "4,1,3,22,2,3", "5,4,3,2,1,0,"},  // not unique: left as it was
      {{1, 2}, "sort", {true}, "undefined", "1,2", "1,0,"},
      {{"test", "hello", "a"}, "sortOn", {"length", 16}, "a,hello,test", "a,hello,test", nullptr},
  };
  for (auto& c : cases) {
    TAvmObject* a = ArrayOf(c.start);
    TAvmValue result = m.CallMethod(a, c.method, c.args);
    std::string where = std::string(c.method) + " of " + std::to_string(c.start.size());
    EXPECT_EQ(m.ToString(result), c.result) << where;
    EXPECT_EQ(m.ToString(m.CallMethod(a, "join", {})), c.joined) << where;
    if (c.forIn) {
      EXPECT_EQ(ForIn(a), c.forIn) << where;
    }
  }
}

TEST_F(Avm1Array, FlagsOfAnElementHoldWhileAMethodReaddsIt) {
  // An element that cannot be deleted keeps its place; one that is also read-only keeps its value.
  TAvmObject* a = ArrayOf({1, 2, 3, 4, 5});
  a->FindOwn("0")->flags = kDontDelete;
  m.CallMethod(a, "reverse", {});
  EXPECT_EQ(ForIn(a), "3,1,4,2,0,");
  TAvmObject* b = ArrayOf({1, 2, 3, 4, 5});
  b->FindOwn("0")->flags = kDontDelete | kReadOnly;
  m.CallMethod(b, "reverse", {});
  EXPECT_EQ(m.ToString(b), "1,4,3,2,1");
  // A hidden element is deleted and comes back enumerable.
  TAvmObject* c = ArrayOf({1, 2, 3, 4, 5});
  c->FindOwn("0")->flags = kDontEnum;
  EXPECT_EQ(ForIn(c), "4,3,2,1,");
  m.CallMethod(c, "reverse", {});
  EXPECT_EQ(ForIn(c), "3,1,4,0,2,");
}

TEST_F(Avm1Array, TheLengthStandsApartFromTheElements) {
  TAvmValue minusOne[] = {-1.0};
  TAvmObject* negative = m.Construct(m.arrayCtor, minusOne).object;
  EXPECT_EQ(m.ToString(m.Get(negative, "length")), "-1");
  EXPECT_EQ(m.ToString(negative), "");
  // A huge length holds no memory, and the methods walk no more than the cap.
  TAvmValue huge[] = {2147483647.0};
  TAvmObject* big = m.Construct(m.arrayCtor, huge).object;
  EXPECT_TRUE(big->properties.empty());
  EXPECT_EQ(m.ArrayLength(big), kMaxArrayElements);
  TAvmValue one[] = {1};
  EXPECT_EQ(m.ToString(m.CallMethod(big, "push", one)), "2147483647");
  m.Set(big, "2147483646", "last");
  EXPECT_EQ(m.ToString(m.CallMethod(big, "pop", {})), "last");
  EXPECT_EQ(m.ToString(m.Get(big, "length")), "2147483646");
  // A shorter length drops the elements past it; setting one past the end makes it longer.
  TAvmObject* a = ArrayOf({1, 2, 3, 4});
  m.Set(a, "length", 2.0);
  EXPECT_EQ(ForIn(a), "1,0,");
  m.Set(a, "5", 6);
  EXPECT_EQ(m.ToString(a), "1,2,undefined,undefined,undefined,6");
  // Elements are read as plain own values: a getter put on one is not run by the methods.
  TAvmObject* withGetter = ArrayOf({1, 2, 3});
  withGetter->FindOwn("2")->getter = m.NewNative([](TAvm1&, const TAvmValue&, std::span<const TAvmValue>) { return TAvmValue(10); });
  EXPECT_EQ(m.ToString(m.Get(withGetter, "2")), "10");
  EXPECT_EQ(m.ToString(m.CallMethod(withGetter, "pop", {})), "3");
}

TEST_F(Avm1Array, ForInListsThePrototypesNamesFirst) {
  TAvmObject* base = m.NewObject(m.objectProto);
  for (const char* name : {"c", "b", "a", "d"}) m.Set(base, name, 1);
  TAvmObject* derived = m.NewObject(base);
  m.Set(derived, "c", 2);
  m.Set(derived, "e", 3);
  EXPECT_EQ(ForIn(derived), "d,a,b,e,c,");
}

TEST_F(Avm1Array, BroadcasterListsListenersOnceByLooseEquality) {
  TAvmObject* caster = m.NewObject(m.objectProto);
  TAvmValue target[] = {caster};
  m.CallMethod(m.Get(m.global, "AsBroadcaster"), "initialize", target);
  TAvmValue undefinedListener[] = {TAvmValue()}, nullListener[] = {TAvmValue::Null()}, falseListener[] = {false};
  m.CallMethod(caster, "addListener", undefinedListener);
  m.CallMethod(caster, "addListener", nullListener);  // replaces undefined
  m.CallMethod(caster, "addListener", falseListener);
  EXPECT_EQ(m.ToString(m.Get(caster, "_listeners")), "null,false");
  EXPECT_TRUE(m.ToBoolean(m.CallMethod(caster, "removeListener", undefinedListener)));
  EXPECT_EQ(m.ToString(m.Get(caster, "_listeners")), "false");
}

// A script walking a huge array in a native method ends as a long loop does: past its actions,
// without finishing the walk, and the next frame's script runs as usual.
TEST(Avm1ArrayWalk, AHugeWalkEndsTheScriptNotThePlayer) {
  using TCode = std::vector<uint8_t>;
  const TCode array = Join({Push({Str("a")}), kGetVariable});
  for (const char* method : {"reverse", "join"}) {
    TCode script = Join({Push({Str("a"), Num(0), Str("Array")}), Op(0x40), kSetVariable,  // a = new Array()
                         array, Push({Str("length"), Num(4000000)}), Op(0x4F),           // a.length = 4000000
                         Push({Num(0)}), array, Push({Str(method)}), Op(0x52), Op(0x17),  // a.method()
                         Push({Str("walked")}), kTrace});
    EXPECT_EQ(TraceOf({script, Join({Push({Str("next")}), kTrace})}, 1), "next\n") << method;
  }
}

}  // namespace
