// The operator and conversion actions over every kind of value, per movie version where the results
// differ: the language's rules as tables, independent of any sample movie.
#include "SwfPlayer.h"
#include "SwfTestBuilder_p.h"
#include "SwfTestRender_p.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

using TCode = std::vector<uint8_t>;

// Action codes of the operators under test.
enum : uint8_t {
  // kAddOp, kEqualsOp and kLessOp are the version 4 forms, which read both operands as numbers;
  // kAdd2Op, kEquals2 and kLess2 choose between text and numbers by the operands' kinds.
  kAddOp = 0x0A, kSubtract = 0x0B, kMultiply = 0x0C, kDivide = 0x0D, kEqualsOp = 0x0E, kLessOp = 0x0F,
  kNot = 0x12, kStringEquals = 0x13, kToInteger = 0x18, kStringLess = 0x29, kModulo = 0x3F,
  kTypeOf = 0x44, kAdd2Op = 0x47, kLess2 = 0x48, kEquals2 = 0x49, kToNumber = 0x4A, kToString = 0x4B,
  kIncrement = 0x50, kDecrement = 0x51, kInstanceOf = 0x54, kBitAnd = 0x60, kBitOr = 0x61,
  kBitXor = 0x62, kLShift = 0x63, kRShift = 0x64, kURShift = 0x65, kStrictEquals = 0x66, kGreater = 0x67,
  kStringGreater = 0x68,
};

TCode N(double d) { return Push({Num(d)}); }
TCode S(const std::string& s) { return Push({Str(s)}); }
TCode Var(const std::string& name) { return Join({Push({Str(name)}), kGetVariable}); }
// Push payloads written by hand: type byte 3 is undefined, 2 is null, and 5 is a boolean with its
// value in the next byte.
const TCode U = Push({{3}}), Null = Push({{2}}), T = Push({{5, 1}}), F = Push({{5, 0}});

// function () { body }, left on the stack.
TCode Function(const TCode& body) {
  // The payload is an empty name's closing zero, a two-byte parameter count of zero and the body's
  // length, low byte first. The body follows the record, and two length bytes limit it to 65535
  // bytes.
  return Join({Long(0x9B, {0, 0, 0, uint8_t(body.size()), uint8_t(body.size() >> 8)}), body});
}

// function () { return value; }
TCode Returning(const TCode& value) { return Function(Join({value, Op(0x3E)})); }

// An object with these methods, made by InitObject.
TCode WithMethods(std::initializer_list<std::pair<const char*, TCode>> methods) {
  // A name goes on the stack before its function and the number of pairs goes last, because
  // InitObject takes the count from the top and then that many pairs.
  TCode out;
  for (auto& [name, value] : methods) out = Join({out, S(name), Returning(value)});
  return Join({out, N(double(methods.size())), Op(0x43)});
}

// These constants are bytecode, not values: using Plain twice makes two objects, so Plain never
// equals Plain in the tables, while Clip read twice is the same clip.
const TCode Plain = Join({N(0), Op(0x43)});  // {}: its valueOf gives itself
// The two methods answer differently so that a result tells which one ran: 2 or "t".
const TCode Valued = WithMethods({{"valueOf", N(2)}, {"toString", S("t")}});
const TCode Texted = WithMethods({{"toString", S("t")}});  // valueOf from Object: itself
const TCode Fn = Returning(N(1));
const TCode Clip = Var("_root");
const double kInf = INFINITY;

// `a` is pushed first and is the left operand, so kSubtract with "5" and 2 means 5 - 2.
struct TCase {
  uint8_t op;
  TCode a, b;  // b empty for the actions of one operand
  int version;
  // The traced text without its last line break, which ExpectTable adds; rows that trace several
  // times write the inner breaks themselves.
  const char* expected;
};

void ExpectTable(std::initializer_list<TCase> cases) {
  int row = 0;
  for (const TCase& c : cases) {
    ++row;
    // An empty b adds no bytes, which leaves a single operand on the stack for actions such as
    // kNot.
    std::string out = TraceOf({Join({c.a, c.b, Op(c.op), kTrace})}, 0, uint8_t(c.version));
    EXPECT_EQ(out, std::string(c.expected) + "\n") << "row " << row << ", action 0x" << std::hex << int(c.op)
                                                   << ", version " << std::dec << c.version;
  }
}

// Text on either side, after valueOf, makes the result text: Valued gives "2x" with "x" but 3 with
// 1. Undefined joins as "" in version 6 and as "undefined" in 8, while null stays "null" in 6. The
// sums beyond 32 bits catch integer arithmetic where doubles are needed.
TEST(Avm1Operators, AddJoinsTextOrAddsNumbersAfterValueOf) {
  ExpectTable({
      {kAdd2Op, N(1), N(2), 8, "3"},
      {kAdd2Op, S("a"), N(1), 8, "a1"},
      {kAdd2Op, N(4294967296), N(1), 8, "4294967297"},
      {kAdd2Op, N(kInf), N(-kInf), 8, "NaN"},
      {kAdd2Op, N(NAN), S(""), 8, "NaN"},
      {kAdd2Op, N(-0.0), S(""), 8, "0"},
      {kAdd2Op, N(1e21), S(""), 8, "1e+21"},
      {kAdd2Op, N(2147483648), S(""), 8, "2147483648"},
      {kAdd2Op, T, N(1), 8, "2"},
      {kAdd2Op, U, N(1), 8, "NaN"},
      {kAdd2Op, U, N(1), 6, "1"},
      {kAdd2Op, Null, N(1), 8, "NaN"},
      {kAdd2Op, Null, N(1), 6, "1"},
      {kAdd2Op, U, S("x"), 8, "undefinedx"},
      {kAdd2Op, U, S("x"), 6, "x"},
      {kAdd2Op, Null, S("x"), 6, "nullx"},
      // An object whose valueOf gives an object is NaN among numbers and its toString among text.
      {kAdd2Op, Plain, N(1), 8, "NaN"},
      {kAdd2Op, Plain, S("x"), 8, "[object Object]x"},
      {kAdd2Op, Texted, S("x"), 8, "tx"},
      {kAdd2Op, Texted, N(1), 8, "NaN"},
      {kAdd2Op, Valued, N(1), 8, "3"},
      {kAdd2Op, Valued, S("x"), 8, "2x"},
      {kAdd2Op, S("x"), Valued, 5, "x2"},
      {kAdd2Op, Fn, S("x"), 8, "[type Function]x"},
      {kAdd2Op, Clip, N(1), 8, "NaN"},
      {kAdd2Op, Clip, S("x"), 8, "_level0x"},
      // The version 4 form reads both as numbers, text by its leading number.
      {kAddOp, S("12a"), N(1), 4, "13"},
      {kAddOp, S("x"), N(1), 4, "1"},
      {kAddOp, U, N(1), 4, "1"},
  });
}

// Subtracting 0 shows the bare text conversion: "0x10" is 16 in version 6 but NaN in 5, and "010"
// is octal 8 in version 6 but 10 in 5. Undefined changes from 0 to NaN between versions 6 and 7. A
// remainder keeps the sign of its left operand, so -5 modulo 2 is -1.
TEST(Avm1Operators, ArithmeticConvertsBothOperandsToNumbers) {
  ExpectTable({
      {kSubtract, S("5"), N(2), 8, "3"},
      {kSubtract, S(" 5"), N(0), 8, "5"},
      {kSubtract, S("0x10"), N(0), 6, "16"},
      {kSubtract, S("0x10"), N(0), 5, "NaN"},
      {kSubtract, S("010"), N(0), 6, "8"},
      {kSubtract, S("010"), N(0), 5, "10"},
      {kSubtract, S("1e3"), N(0), 8, "1000"},
      {kSubtract, S("12abc"), N(0), 8, "NaN"},
      {kSubtract, U, N(1), 6, "-1"},
      {kSubtract, U, N(1), 7, "NaN"},
      {kSubtract, Valued, N(1), 8, "1"},
      {kSubtract, Plain, N(1), 8, "NaN"},
      {kSubtract, Clip, N(1), 8, "NaN"},
      {kMultiply, T, N(3), 8, "3"},
      {kMultiply, F, N(3), 8, "0"},
      {kDivide, N(1), N(0), 8, "Infinity"},
      {kDivide, N(-1), N(0), 8, "-Infinity"},
      {kDivide, N(1), N(-0.0), 8, "-Infinity"},
      {kDivide, N(0), N(0), 8, "NaN"},
      {kDivide, N(1), N(0), 4, "#ERROR#"},
      {kModulo, N(5.5), N(2), 8, "1.5"},
      {kModulo, N(-5), N(2), 8, "-1"},
      {kModulo, N(5), N(0), 8, "NaN"},
      {kModulo, N(5), N(kInf), 8, "5"},
      {kModulo, N(kInf), N(2), 8, "NaN"},
      {kIncrement, S("5"), {}, 8, "6"},
      {kIncrement, U, {}, 6, "1"},
      {kIncrement, U, {}, 7, "NaN"},
      {kIncrement, N(2147483647), {}, 8, "2147483648"},
      {kDecrement, T, {}, 8, "0"},
      {kDecrement, Valued, {}, 8, "1"},
  });
}

// Not reads text as a number in version 6, so "abc" becomes NaN and gives true; in version 7 the
// text's being non-empty decides, and even "0" gives false. ToString prefers toString, hence "t"
// for Valued where adding text uses its valueOf. ToInteger cuts toward zero: -1.9 becomes -1.
TEST(Avm1Operators, ConversionActionsFollowTheVersionRules) {
  ExpectTable({
      {kToNumber, S("0x10"), {}, 6, "16"},
      {kToNumber, S("0x10"), {}, 5, "NaN"},
      {kToNumber, S("-.5"), {}, 8, "-0.5"},
      {kToNumber, U, {}, 6, "0"},
      {kToNumber, U, {}, 7, "NaN"},
      {kToNumber, Null, {}, 7, "NaN"},
      {kToNumber, T, {}, 8, "1"},
      {kToNumber, Valued, {}, 8, "2"},
      {kToNumber, Plain, {}, 8, "NaN"},
      {kToNumber, Clip, {}, 8, "NaN"},
      {kToString, U, {}, 6, ""},
      {kToString, U, {}, 7, "undefined"},
      {kToString, T, {}, 8, "true"},
      {kToString, N(-0.0), {}, 8, "0"},
      {kToString, N(1.5e-7), {}, 8, "1.5e-7"},
      {kToString, Plain, {}, 8, "[object Object]"},
      {kToString, Texted, {}, 8, "t"},
      {kToString, Valued, {}, 8, "t"},
      {kToString, Fn, {}, 8, "[type Function]"},
      {kToString, WithMethods({{"toString", Plain}}), {}, 8, "[type Object]"},  // no primitive text
      {kToString, Clip, {}, 8, "_level0"},
      {kToInteger, N(1.9), {}, 8, "1"},
      {kToInteger, N(-1.9), {}, 8, "-1"},
      {kToInteger, N(NAN), {}, 8, "0"},
      {kToInteger, S("3.7"), {}, 8, "3"},
      {kNot, S(""), {}, 7, "true"},
      {kNot, S("0"), {}, 7, "false"},
      {kNot, S("0"), {}, 6, "true"},
      {kNot, S("abc"), {}, 7, "false"},
      {kNot, S("abc"), {}, 6, "true"},
      {kNot, N(NAN), {}, 8, "true"},
      {kNot, Plain, {}, 8, "false"},
      {kNot, Clip, {}, 8, "false"},
      {kTypeOf, U, {}, 8, "undefined"},
      {kTypeOf, Null, {}, 8, "null"},
      {kTypeOf, T, {}, 8, "boolean"},
      {kTypeOf, N(NAN), {}, 8, "number"},
      {kTypeOf, S(""), {}, 8, "string"},
      {kTypeOf, Plain, {}, 8, "object"},
      {kTypeOf, Fn, {}, 8, "function"},
      {kTypeOf, Clip, {}, 8, "movieclip"},
      {kInstanceOf, Plain, Var("Object"), 8, "true"},
      {kInstanceOf, N(1), Var("Number"), 8, "false"},
      {kInstanceOf, Fn, Var("Function"), 8, "true"},
      {kInstanceOf, Clip, Var("MovieClip"), 8, "true"},
  });
}

// A comparison with NaN gives undefined rather than false, though Plain against 1 is expected to
// be false. Two texts compare by character, so "10" is less than "9", and the string actions treat
// the numbers 10 and 9 the same way. In version 4 the results print as 1 and 0, and "x" counts as
// 0, which is less than 1.
TEST(Avm1Operators, ComparisonsOrderNumbersAndText) {
  ExpectTable({
      {kLess2, N(1), N(2), 8, "true"},
      {kLess2, S("10"), S("9"), 8, "true"},  // text against text by character codes
      {kLess2, S("B"), S("a"), 8, "true"},
      {kLess2, S("10"), N(9), 8, "false"},   // else as numbers
      {kLess2, N(NAN), N(1), 8, "undefined"},
      {kLess2, S("x"), N(1), 8, "undefined"},
      {kLess2, U, N(1), 6, "true"},
      {kLess2, U, N(1), 7, "undefined"},
      {kLess2, Null, N(1), 7, "undefined"},
      {kLess2, Valued, N(3), 8, "true"},
      {kLess2, Plain, N(1), 8, "false"},
      {kLess2, N(-kInf), N(kInf), 8, "true"},
      {kLess2, N(-0.0), N(0), 8, "false"},
      {kGreater, N(2), N(1), 8, "true"},
      {kGreater, S("b"), S("a"), 8, "true"},
      {kGreater, N(NAN), N(1), 8, "undefined"},
      {kGreater, Valued, N(1), 8, "true"},
      {kLessOp, S("10"), S("9"), 4, "0"},  // the version 4 form compares numbers only
      {kLessOp, S("x"), N(1), 4, "1"},
      {kStringLess, S("a"), S("b"), 5, "true"},
      {kStringLess, S("B"), S("a"), 5, "true"},
      {kStringLess, S("10"), S("9"), 5, "true"},
      {kStringLess, S(""), S("a"), 5, "true"},
      {kStringLess, N(10), N(9), 5, "true"},
      {kStringGreater, S("b"), S("a"), 6, "true"},
      {kStringEquals, N(1), S("1"), 5, "true"},
      {kStringEquals, S("a"), S("A"), 5, "false"},
  });
}

// Undefined and null equal each other but not 0. Booleans compare as numbers: true against "1" is
// 1 against 1, false against "abc" is 0 against NaN. The version 4 form finds "a" equal to "b"
// because both read as 0.
TEST(Avm1Operators, EqualityPerKindAndVersion) {
  ExpectTable({
      {kEquals2, U, Null, 8, "true"},
      {kEquals2, U, Null, 5, "true"},
      {kEquals2, U, N(0), 8, "false"},
      {kEquals2, Null, N(0), 8, "false"},
      {kEquals2, S("1"), N(1), 8, "true"},
      {kEquals2, S("0x10"), N(16), 6, "true"},
      {kEquals2, S("0x10"), N(16), 5, "false"},
      {kEquals2, T, N(1), 8, "true"},
      {kEquals2, T, S("1"), 8, "true"},
      {kEquals2, F, S("abc"), 8, "false"},
      {kEquals2, S("abc"), N(NAN), 8, "false"},
      {kEquals2, Valued, N(2), 8, "true"},
      {kEquals2, N(2), Valued, 8, "true"},
      {kEquals2, Plain, Plain, 8, "false"},
      {kEquals2, Clip, Clip, 8, "true"},
      {kEquals2, Clip, S("_level0"), 8, "false"},
      {kEquals2, N(-0.0), N(0), 8, "true"},
      {kStrictEquals, N(1), S("1"), 8, "false"},
      {kStrictEquals, U, Null, 8, "false"},
      {kStrictEquals, N(-0.0), N(0), 8, "true"},
      {kStrictEquals, N(NAN), N(NAN), 6, "true"},
      {kStrictEquals, S("a"), S("a"), 8, "true"},
      {kStrictEquals, Clip, Clip, 8, "true"},
      {kStrictEquals, Plain, Plain, 8, "false"},
      {kEqualsOp, S("1.0"), N(1), 4, "1"},  // the version 4 form compares numbers
      {kEqualsOp, S("a"), S("b"), 4, "1"},
  });
}

// Operands wrap modulo 2^32 into the signed range: 4294967288 becomes -8, and shifting it right by
// 1 gives -4. NaN and infinity become 0. Shift counts keep their low five bits, so 32 shifts by 0
// and -1 by 31. The unsigned shift's result is read as signed again, so -1 shifted by 0 stays -1.
TEST(Avm1Operators, BitOperatorsWorkOnSigned32BitIntegers) {
  ExpectTable({
      {kBitAnd, N(4294967295), N(1), 8, "1"},
      {kBitAnd, N(-1), N(4294967296), 8, "0"},
      {kBitAnd, S("3"), N(5), 8, "1"},
      {kBitAnd, N(NAN), N(1), 8, "0"},
      {kBitOr, N(2147483648), N(0), 8, "-2147483648"},
      {kBitOr, N(kInf), N(0), 8, "0"},
      {kBitOr, N(1.9), N(0), 8, "1"},
      {kBitOr, N(-1.9), N(0), 8, "-1"},
      {kBitOr, N(-2147483649), N(0), 8, "2147483647"},
      {kBitOr, Valued, N(1), 8, "3"},
      {kBitXor, N(5), S("3"), 8, "6"},
      {kBitXor, U, N(-1), 8, "-1"},
      {kLShift, N(1), N(31), 8, "-2147483648"},
      {kLShift, N(1), N(32), 8, "1"},
      {kLShift, N(1), N(-1), 8, "-2147483648"},
      {kRShift, N(-8), N(1), 8, "-4"},
      {kRShift, N(4294967288), N(1), 8, "-4"},
      {kURShift, N(-1), N(28), 8, "15"},
      {kURShift, N(-1), N(0), 8, "-1"},
  });
}

// valueOf traces its name and gives its number.
TCode Named(const char* name, double value) {
  // The trace inside valueOf prints a line per conversion, so a second conversion would show up as
  // a repeated name.
  return Join({S("valueOf"), Function(Join({S(name), kTrace, N(value), Op(0x3E)})), N(1), Op(0x43)});
}

// The leading lines of an expected text are the conversions in order, the last is the result:
// Subtract converts b, then a, then prints 1 - 2 = -1. Greater still converts a first, so
// implementing it as Less with swapped operands must not swap the conversions too.
TEST(Avm1Operators, OperandsConvertOnceInTheReferenceOrder) {
  ExpectTable({
      {kAdd2Op, Named("a", 1), Named("b", 2), 8, "b\na\n3"},  // the second operand first
      {kAdd2Op, Named("a", 1), S("x"), 8, "a\n1x"},
      {kLess2, Named("a", 1), Named("b", 2), 8, "a\nb\ntrue"},
      {kGreater, Named("a", 1), Named("b", 2), 8, "a\nb\nfalse"},
      {kEquals2, Named("a", 1), N(1), 8, "a\ntrue"},
      {kSubtract, Named("a", 1), Named("b", 2), 8, "b\na\n-1"},  // as Multiply, Divide, Modulo
      {kDivide, Named("a", 1), Named("b", 2), 8, "b\na\n0.5"},
      {kAddOp, Named("a", 1), Named("b", 2), 8, "a\nb\n3"},  // the version 4 forms of + and < the first
      {kLessOp, Named("a", 1), Named("b", 2), 8, "a\nb\ntrue"},
      {kEqualsOp, Named("a", 1), Named("b", 2), 8, "b\na\nfalse"},
  });
}

TEST(Avm1Operators, GlobalNumberFunctionsReadTheirArgumentAsTheReferenceDoes) {
  // parseFloat(text), traced; the last rows compare with the number the reference gives.
  auto parse = [](const std::string& text) { return Join({S(text), N(1), S("parseFloat"), Op(0x3D)}); };
  // Rows carry their own trace because the last one has to compare before printing: a printed
  // number could hide a difference in its last digits.
  const std::pair<TCode, const char*> rows[] = {
      {Join({parse("  12.5e1x"), kTrace}), "125"},
      {Join({parse("1.2345.6e50"), kTrace}), "1.23456"},  // a second '.' ends the exponent's chance
      {Join({parse("1e4294967297"), kTrace}), "10"},      // the exponent wraps at 32 bits
      {Join({parse(".0000000000000000000000005"), kTrace}), "5e-25"},
      {Join({parse("0xff"), kTrace}), "0"},
      {Join({parse("Infinity"), kTrace}), "NaN"},
      {Join({parse(".1499999"), N(0.14999990000000005), Op(kStrictEquals), kTrace}), "true"},
  };
  for (auto& [code, expected] : rows) EXPECT_EQ(TraceOf({code}, 0, 8), std::string(expected) + "\n") << expected;

  // isNaN(undefined) follows the version's number of undefined; a missing argument is NaN in all.
  auto isNaN = [](const TCode& args, double count) { return Join({args, N(count), S("isNaN"), Op(0x3D), kTrace}); };
  // In version 6 undefined reads as 0, which is a number; in 7 it reads as NaN.
  EXPECT_EQ(TraceOf({isNaN(U, 1)}, 0, 6), "false\n");
  EXPECT_EQ(TraceOf({isNaN(U, 1)}, 0, 7), "true\n");
  EXPECT_EQ(TraceOf({isNaN({}, 0)}, 0, 6), "true\n");

  // ASnative(200, n)(a, b): the Math functions by number; one the table lacks converts two and gives NaN.
  auto math = [](double n, const TCode& a, const TCode& b) {
    // The final call's arguments and their count are pushed first and wait beneath ASnative's own.
    // ASnative leaves a function on the stack, and calling a method with undefined as its name
    // calls that function itself. `a` is pushed after `b` to become the first argument.
    return Join({b, a, N(2), N(n), N(200), N(2), S("ASnative"), Op(0x3D), U, Op(0x52), kTrace});
  };
  EXPECT_EQ(TraceOf({math(0, N(-3), N(0))}, 0, 8), "3\n");
  EXPECT_EQ(TraceOf({math(17, N(2), N(10))}, 0, 8), "1024\n");
  EXPECT_EQ(TraceOf({math(1, N(2), N(-1))}, 0, 8), "-1\n");
  // Even with no function to run, both operands are converted, the first before the second.
  EXPECT_EQ(TraceOf({math(50, Named("a", 1), Named("b", 2))}, 0, 8), "a\nb\nNaN\n");
}

TEST(Avm1Operators, ProtoIsALinkScriptsReadWatchAndDelete) {
  // o = {__proto__: value}; trace(o.__proto__); trace(typeof o.__proto__)
  auto withProto = [](const TCode& value) {
    // The name "o" waits beneath the new object until SetVariable takes both. The link is then
    // read twice, once for its value and once for its type.
    return Join({S("o"), S("__proto__"), value, N(1), Op(0x43), kSetVariable, Var("o"), S("__proto__"), Op(0x4E),
                 kTrace, Var("o"), S("__proto__"), Op(0x4E), Op(kTypeOf), kTrace});
  };
  // None of these values is an object, so none can serve as a prototype, yet each must read back
  // with its own type instead of turning into null or undefined.
  const std::pair<TCode, const char*> values[] = {
      {N(123), "123\nnumber\n"}, {S("abc"), "abc\nstring\n"}, {Null, "null\nnull\n"}, {U, "undefined\nundefined\n"}};
  for (auto& [value, expected] : values) EXPECT_EQ(TraceOf({withProto(value)}, 0, 8), expected);

  // Before version 7 the name is caseless.
  auto upper = Join({S("o"), N(0), Op(0x43), kSetVariable, Var("o"), S("__PROTO__"), Op(0x4E), kTrace});
  EXPECT_EQ(TraceOf({upper}, 0, 6), "[object Object]\n");
  EXPECT_EQ(TraceOf({upper}, 0, 7), "undefined\n");

  // o.watch("__proto__", function () { trace("w") }); o.__proto__ = "x"; delete o.__proto__
  auto watcher = Function(Join({S("w"), kTrace}));
  // Call arguments are pushed last to first, so the watcher precedes the name it watches. The
  // results of watch and delete are popped, leaving the stack empty for the next step.
  auto watchAndDelete = Join({S("o"), N(0), Op(0x43), kSetVariable, watcher, S("__proto__"), N(2), Var("o"), S("watch"),
                              Op(0x52), Op(0x17), Var("o"), S("__proto__"), S("x"), Op(0x4F), Var("o"),
                              S("__proto__"), Op(0x3A), Op(0x17), Var("o"), S("__proto__"), Op(0x4E), kTrace});
  // A single "w" comes from the assignment; the delete must not call the watcher.
  EXPECT_EQ(TraceOf({watchAndDelete}, 0, 8), "w\nundefined\n");

  // A = function () {}; B = function () { trace(super.__proto__ === Object.prototype) };
  // B.prototype = new A(); new B(): super stands for A.prototype, whose link is Object.prototype.
  auto objectPrototype = Join({Var("Object"), S("prototype"), Op(0x4E)});
  auto body = Join({Var("super"), S("__proto__"), Op(0x4E), objectPrototype, Op(kStrictEquals), kTrace});
  // B.prototype is replaced before B is constructed, since a new object takes its prototype link
  // at construction. B's body runs, and traces, during that last `new`.
  auto classes = Join({S("A"), Function({}), kSetVariable, S("B"), Function(body), kSetVariable, Var("B"),
                       S("prototype"), N(0), S("A"), Op(0x40), Op(0x4F), N(0), S("B"), Op(0x40), Op(0x17)});
  EXPECT_EQ(TraceOf({classes}, 0, 8), "true\n");
}

}  // namespace
