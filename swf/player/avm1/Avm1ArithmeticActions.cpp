// Arithmetic, comparison and text actions. The SWF 4 forms convert to numbers, booleans or
// strings on their own; the SWF 5 forms follow the values' types.
#include "Avm1Interpreter.h"

#include <functional>

namespace {

// Conversions as member pointers, handed to Binary together with the operation. Here auto needs a
// single candidate, so adding an overload to one of these TAvm1 methods would break the build.
constexpr auto kNumber = &TAvm1::ToNumber;
constexpr auto kBoolean = &TAvm1::ToBoolean;
constexpr auto kString = &TAvm1::ToString;

}  // namespace

TFlow TInterpreter::Add(TStep&) { return Binary(kNumber, std::plus<double>()); }
TFlow TInterpreter::Subtract(TStep&) { return TopFirst(std::minus<double>()); }
TFlow TInterpreter::Multiply(TStep&) { return TopFirst(std::multiplies<double>()); }
// fmod keeps the sign of the dividend, so -7 and 3 give -1, and a zero divisor gives NaN.
TFlow TInterpreter::Modulo(TStep&) { return TopFirst([](double a, double b) { return std::fmod(a, b); }); }
TFlow TInterpreter::Less(TStep&) { return Binary(kNumber, std::less<double>()); }
TFlow TInterpreter::Equals(TStep&) { return TopFirst(std::equal_to<double>()); }
TFlow TInterpreter::And(TStep&) { return Binary(kBoolean, std::logical_and<bool>()); }
TFlow TInterpreter::Or(TStep&) { return Binary(kBoolean, std::logical_or<bool>()); }
TFlow TInterpreter::StringEquals(TStep&) { return Binary(kString, std::equal_to<std::string>()); }
TFlow TInterpreter::StringLess(TStep&) { return Binary(kString, std::less<std::string>()); }
TFlow TInterpreter::StringGreater(TStep&) { return Binary(kString, std::greater<std::string>()); }
TFlow TInterpreter::StringAdd(TStep&) { return Binary(kString, std::plus<std::string>()); }

// SWF 4 movies divide by zero into an error text.
TFlow TInterpreter::Divide(TStep&) {
  // From SWF 5 on the division follows the floating-point rules: 1 / 0 is infinity and 0 / 0 is
  // NaN.
  bool error = m_.Version() < 5;
  return TopFirst([error](double a, double b) { return b == 0 && error ? TAvmValue("#ERROR#") : TAvmValue(a / b); });
}

TFlow TInterpreter::Not(TStep&) {
  PushValue(!m_.ToBoolean(PopValue()));
  return TFlow::Next;
}

// The right operand lies on top, so y is popped first. Separate declarators fix that order; two
// pops written as arguments of one call could run in either order and swap the operands.
TFlow TInterpreter::Add2(TStep&) {
  TAvmValue y = PopValue(), x = PopValue();
  PushValue(m_.Add(x, y));
  return TFlow::Next;
}

TFlow TInterpreter::Less2(TStep&) {
  TAvmValue y = PopValue(), x = PopValue();
  PushValue(m_.Less(x, y));
  return TFlow::Next;
}

TFlow TInterpreter::Greater(TStep&) {
  TAvmValue y = PopValue(), x = PopValue();
  PushValue(m_.Less(x, y, true));
  return TFlow::Next;
}

TFlow TInterpreter::Equals2(TStep&) {
  TAvmValue b = PopValue(), a = PopValue();
  PushValue(m_.LooseEquals(a, b));
  return TFlow::Next;
}

TFlow TInterpreter::StrictEquals(TStep&) {
  TAvmValue b = PopValue(), a = PopValue();
  PushValue(m_.StrictEquals(a, b));
  return TFlow::Next;
}

// The conversion comes before the addition, so 1 is added as a number even when the operand is
// text.
TFlow TInterpreter::Increment(TStep&) {
  PushValue(m_.ToNumber(PopValue()) + 1);
  return TFlow::Next;
}

TFlow TInterpreter::Decrement(TStep&) {
  PushValue(m_.ToNumber(PopValue()) - 1);
  return TFlow::Next;
}

// Cuts towards zero, so -2.7 becomes -2. NaN becomes 0, while infinities pass unchanged.
TFlow TInterpreter::ToInteger(TStep&) {
  double n = m_.ToNumber(PopValue());
  PushValue(std::isfinite(n) ? std::trunc(n) : (std::isnan(n) ? 0.0 : n));
  return TFlow::Next;
}

TFlow TInterpreter::ToNumber(TStep&) {
  PushValue(m_.ToNumber(PopValue()));
  return TFlow::Next;
}

TFlow TInterpreter::ToString(TStep&) {
  PushValue(m_.ToString(PopValue()));
  return TFlow::Next;
}

TFlow TInterpreter::TypeOf(TStep&) {
  PushValue(m_.TypeOf(PopValue()));
  return TFlow::Next;
}

// --- bits: the operands as 32-bit integers, the top one converted first --------------------------

TFlow TInterpreter::BitAnd(TStep&) {
  int32_t b = PopInt32(), a = PopInt32();
  PushValue(double(a & b));
  return TFlow::Next;
}

TFlow TInterpreter::BitOr(TStep&) {
  int32_t b = PopInt32(), a = PopInt32();
  PushValue(double(a | b));
  return TFlow::Next;
}

TFlow TInterpreter::BitXor(TStep&) {
  int32_t b = PopInt32(), a = PopInt32();
  PushValue(double(a ^ b));
  return TFlow::Next;
}

// Shifts as unsigned, then reads the bits back as signed: 1 shifted by 31 gives -2147483648. The
// count from PopShift has to be below 32, as a larger one is undefined in C++.
TFlow TInterpreter::BitLShift(TStep&) {
  uint32_t b = PopShift();
  int32_t a = PopInt32();
  PushValue(double(int32_t(uint32_t(a) << b)));
  return TFlow::Next;
}

TFlow TInterpreter::BitRShift(TStep&) {
  uint32_t b = PopShift();
  int32_t a = PopInt32();
  PushValue(double(a >> b));
  return TFlow::Next;
}

// Zero bits enter from the left, so the versions differ only when the top bit survives, which
// takes a count of 0: -1 then gives -1 up to SWF 8 and 4294967295 after it.
TFlow TInterpreter::BitURShift(TStep&) {
  uint32_t b = PopShift();
  uint32_t a = ToUint32(m_.ToNumber(PopValue()));
  PushValue(m_.Version() <= 8 ? double(int32_t(a >> b)) : double(a >> b));
  return TFlow::Next;
}

// --- text: bytes before SWF 6 and UTF-16 units from it on; the multibyte forms alike -------------

TFlow TInterpreter::StringLength(TStep&) {
  PushValue(double(m_.TextLength(m_.ToString(PopValue()))));
  return TFlow::Next;
}

// The index counts from one and is raised to at least 1 before the subtraction. A start past the
// end is cut to the length, because substr throws beyond it, and a negative count takes the rest.
// "hello" with index 2 and count 3 gives "ell".
TFlow TInterpreter::StringExtract(TStep&) {
  int32_t count = PopInt32(), index = PopInt32();
  std::u16string s = Wide(m_.ToString(PopValue()), m_.Version());
  size_t start = std::min(size_t(std::max(index, 1) - 1), s.size());
  PushValue(Narrow(s.substr(start, count < 0 ? std::u16string::npos : size_t(count)), m_.Version()));
  return TFlow::Next;
}

TFlow TInterpreter::CharToAscii(TStep&) {
  std::u16string s = Wide(m_.ToString(PopValue()), m_.Version());
  char16_t c = s.empty() ? 0 : s[0];
  PushValue(double(c >= 0xD800 && c < 0xE000 ? 0xFFFD : c));  // half of a pair is no character
  return TFlow::Next;
}

// Before SWF 6 only the low byte counts: 321 becomes 65, an "A". Code 0 gives empty text instead
// of a string holding a zero unit.
TFlow TInterpreter::AsciiToChar(TStep&) {
  char16_t c = char16_t(ToUint32(m_.ToNumber(PopValue())) & (m_.Version() < 6 ? 0xFF : 0xFFFF));
  PushValue(c ? Narrow(std::u16string(1, c), m_.Version()) : std::string());
  return TFlow::Next;
}
