// The String class and the Math object.
#include "Avm1Builtins.h"
#include "Avm1Machine.h"

#include "Avm1Case.h"

#include <cmath>
#include <numbers>
#include <random>

namespace {

// Implements the String methods and the Math functions as natives and hangs them on the script
// globals. String methods widen the text with Wide, work on 16-bit units and return through
// Narrow, so an index counts bytes before version 6 and UTF-16 units from then on. The Math
// functions sit in one table, which InstallTextAndMath reads by name and MathNative by position.
// Argument conversions may run scripts, so their number and order are part of the behaviour.
TAvmValue Arg(std::span<const TAvmValue> args, size_t i) { return i < args.size() ? args[i] : TAvmValue(); }

}  // namespace

// Before version 6 each byte is one unit. Later text is read as UTF-8, and a byte that starts no
// complete sequence becomes the unit of its own value, so a lone 0xE9 turns into U+00E9 and
// nothing is dropped.
std::u16string Wide(const std::string& s, int version) {
  std::u16string out;
  if (version < 6) {
    for (unsigned char c : s) out += char16_t(c);
    return out;
  }
  for (size_t i = 0; i < s.size();) {
    unsigned char c = uint8_t(s[i]);
    uint32_t code = c;
    size_t extra = c >= 0xF0 ? 3 : c >= 0xE0 ? 2 : c >= 0xC0 ? 1 : 0;
    if (extra) {
      // The shift leaves just the payload bits of the lead byte: 0x1F, 0x0F or 0x07 for one, two
      // or three bytes to follow. E2 82 AC gives 2, then 0x82, then 0x20AC.
      uint32_t v = c & (0x3F >> extra);
      // The last continuation byte must lie inside the text; this is settled before any of them is
      // read.
      bool ok = i + extra < s.size();
      for (size_t k = 1; k <= extra && ok; ++k) {
        if ((uint8_t(s[i + k]) & 0xC0) != 0x80) ok = false;
        else v = v << 6 | (uint8_t(s[i + k]) & 0x3F);
      }
      // A broken sequence gives up only its lead byte, and the bytes after it are decoded afresh.
      if (ok) code = v;
      else extra = 0;
    }
    i += extra + 1;
    if (code >= 0x10000) {
      // Codes beyond 16 bits become a surrogate pair: 0x1F600 less 0x10000 is 0xF600, which splits
      // into D83D and DE00.
      code -= 0x10000;
      out += char16_t(0xD800 + (code >> 10));
      out += char16_t(0xDC00 + (code & 0x3FF));
    } else {
      out += char16_t(code);
    }
  }
  return out;
}

// The way back from Wide. Before version 6 only the low byte of each unit is kept; later a
// surrogate pair is joined into one code, and the index steps over its second half.
std::string Narrow(const std::u16string& w, int version) {
  std::string out;
  for (size_t i = 0; i < w.size(); ++i) {
    uint32_t c = w[i];
    if (version < 6) {
      out += char(c);
      continue;
    }
    if (c >= 0xD800 && c < 0xDC00 && i + 1 < w.size() && w[i + 1] >= 0xDC00 && w[i + 1] < 0xE000)
      c = 0x10000 + ((c - 0xD800) << 10) + (w[++i] - 0xDC00);
    else if (c >= 0xD800 && c < 0xE000)
      c = 0xFFFD;  // half a pair has no UTF-8 form
    AppendUtf8(out, c);
  }
  return out;
}

namespace {

// A String object gives its stored text directly, without a conversion that could run a script's
// own toString. Other values are converted.
std::u16string SelfText(TAvm1& m, const TAvmValue& self) {
  if (self.IsObject() && self.object->kind == TAvmClass::String) return Wide(self.object->primitive.text, m.Version());
  return Wide(m.ToString(self), m.Version());
}

TAvmValue Text(TAvm1& m, const std::u16string& w) { return Narrow(w, m.Version()); }

// An index argument as the reference reads it: a 32-bit integer (wrapping), undefined as 0.
int32_t Index(TAvm1& m, const TAvmValue& v) { return ToInt32(m.ToNumber(v)); }

// An index clamped to 0..size; `fallback` when it is missing or undefined.
size_t Clamped(TAvm1& m, std::span<const TAvmValue> args, size_t i, size_t size, size_t fallback) {
  // A missing argument leaves here too, so args[i] below is in range. The clamp is done on a
  // signed value, since -3 cast to size_t first would become huge instead of 0.
  if (Arg(args, i).IsUndefined()) return fallback;
  return size_t(std::clamp<int64_t>(Index(m, args[i]), 0, int64_t(size)));
}

// An index counted from the end when negative, clamped to 0..size.
size_t FromEnd(int64_t i, size_t size) { return size_t(std::clamp<int64_t>(i < 0 ? int64_t(size) + i : i, 0, int64_t(size))); }

// String() gives an empty text, while String(undefined) converts the value it was given.
TAvmValue StringCall(TAvm1& m, const TAvmValue&, std::span<const TAvmValue> args) {
  return args.empty() ? std::string() : m.ToString(args[0]);
}
TAvmValue StringConstruct(TAvm1& m, const TAvmValue&, std::span<const TAvmValue> args) {
  return m.ToObject(args.empty() ? std::string() : m.ToString(args[0]));
}
TAvmValue StringToString(TAvm1& m, const TAvmValue& self, std::span<const TAvmValue>) {
  // Called on an object that is not a String, the result is undefined, not a conversion.
  if (self.IsObject() && self.object->kind != TAvmClass::String) return TAvmValue();
  return self.IsObject() ? self.object->primitive : TAvmValue(m.ToString(self));
}
TAvmValue CharAt(TAvm1& m, const TAvmValue& self, std::span<const TAvmValue> args) {
  std::u16string s = SelfText(m, self);
  int32_t i = Index(m, Arg(args, 0));
  // From version 6, asking for one half of a surrogate pair gives U+FFFD, because Narrow cannot
  // encode a half.
  return i >= 0 && size_t(i) < s.size() ? Text(m, s.substr(size_t(i), 1)) : TAvmValue(std::string());
}
TAvmValue CharCodeAt(TAvm1& m, const TAvmValue& self, std::span<const TAvmValue> args) {
  std::u16string s = SelfText(m, self);
  int32_t i = Index(m, Arg(args, 0));
  // Only an index past the end reads 0 in old movies: for "abc", 3 gives 0 before version 6 and
  // NaN later, while -1 gives NaN in both.
  if (i >= 0 && size_t(i) >= s.size() && m.Version() < 6) return 0.0;  // past the end
  return i >= 0 && size_t(i) < s.size() ? double(s[size_t(i)]) : NAN;
}
TAvmValue Concat(TAvm1& m, const TAvmValue& self, std::span<const TAvmValue> args) {
  // The trip through UTF-16 rewrites stray bytes of the receiver as valid UTF-8 from version 6;
  // the arguments are appended as converted.
  std::string s = Narrow(SelfText(m, self), m.Version());
  for (auto& a : args) s += m.ToString(a);
  return s;
}
// indexOf and lastIndexOf without an argument give undefined; an undefined one is searched as text.
TAvmValue IndexOf(TAvm1& m, const TAvmValue& self, std::span<const TAvmValue> args) {
  if (args.empty()) return TAvmValue();
  std::u16string s = SelfText(m, self), what = Wide(m.ToString(args[0]), m.Version());
  // Clamped to INT32_MAX, not to the length, so a start past the end stays recognisable. Otherwise
  // an empty text sought in "abc" from 5 would be found at 3 instead of giving -1.
  size_t from = Clamped(m, args, 1, INT32_MAX, 0);
  size_t at = from > s.size() ? std::u16string::npos : s.find(what, from);
  return at == std::u16string::npos ? -1.0 : double(at);
}
// The match may start at the given index at most.
TAvmValue LastIndexOf(TAvm1& m, const TAvmValue& self, std::span<const TAvmValue> args) {
  if (args.empty()) return TAvmValue();
  std::u16string s = SelfText(m, self), what = Wide(m.ToString(args[0]), m.Version());
  size_t from = std::u16string::npos;
  if (!Arg(args, 1).IsUndefined()) {
    int32_t i = Index(m, args[1]);
    // Must be caught before the cast, which would turn a negative index into a search of the whole
    // text.
    if (i < 0) return -1.0;
    from = size_t(i);
  }
  size_t at = s.rfind(what, from);
  return at == std::u16string::npos ? -1.0 : double(at);
}
TAvmValue Slice(TAvm1& m, const TAvmValue& self, std::span<const TAvmValue> args) {
  if (args.empty()) return TAvmValue();
  std::u16string s = SelfText(m, self);
  // Both ends may count from the back: "hello" with -3 and -1 gives 2 and 4, hence "ll". Ends that
  // meet or cross give an empty text.
  size_t start = FromEnd(Index(m, args[0]), s.size());
  size_t end = Arg(args, 1).IsUndefined() ? s.size() : FromEnd(Index(m, args[1]), s.size());
  return start < end ? Text(m, s.substr(start, end - start)) : TAvmValue(std::string());
}
TAvmValue Substring(TAvm1& m, const TAvmValue& self, std::span<const TAvmValue> args) {
  if (args.empty()) return TAvmValue();
  std::u16string s = SelfText(m, self);
  size_t start = Clamped(m, args, 0, s.size(), 0), end = Clamped(m, args, 1, s.size(), s.size());
  // Crossed ends are swapped, unlike in Slice: "hello" with 4 and 1 gives "ell". Negative ends
  // have already become 0.
  if (start > end) std::swap(start, end);
  return Text(m, s.substr(start, end - start));
}
TAvmValue Substr(TAvm1& m, const TAvmValue& self, std::span<const TAvmValue> args) {
  if (args.empty()) return TAvmValue();
  std::u16string s = SelfText(m, self);
  size_t start = FromEnd(Index(m, args[0]), s.size());
  // A negative count can carry the end below zero, where FromEnd counts from the back: "hello"
  // with 1 and -2 ends at -1, so at 4, and gives "ell". The sum is 64-bit so that it cannot
  // overflow.
  int64_t count = Arg(args, 1).IsUndefined() ? int64_t(s.size()) : Index(m, args[1]);
  size_t end = FromEnd(int64_t(start) + count, s.size());
  return start < end ? Text(m, s.substr(start, end - start)) : TAvmValue(std::string());
}
TAvmValue Split(TAvm1& m, const TAvmValue& self, std::span<const TAvmValue> args) {
  std::u16string s = SelfText(m, self);
  std::vector<TAvmValue> parts;
  bool before6 = m.Version() < 6;
  // From version 6 a missing separator gives the whole text as one element, and the limit is not
  // looked at.
  if (Arg(args, 0).IsUndefined() && !before6) {
    parts.push_back(Text(m, s));
    return m.NewArray(std::move(parts));
  }
  // SWF 5 splits at commas when no separator is given, and not at all at an empty one.
  std::u16string separator = Arg(args, 0).IsUndefined() ? u"," : Wide(m.ToString(args[0]), m.Version());
  // A negative limit becomes 0 and yields an empty array.
  size_t limit = Clamped(m, args, 1, kMaxArrayElements, kMaxArrayElements);
  if (separator.empty() && before6) {
    if (limit > 0) parts.push_back(Text(m, s));
  } else if (separator.empty()) {
    // One element for each 16-bit unit, so a surrogate pair is split into two.
    for (size_t i = 0; i < s.size() && parts.size() < limit; ++i) parts.push_back(Text(m, s.substr(i, 1)));
  } else if (!s.empty()) {
    // Reached only with a text and a separator that are both non-empty; an empty text gives an
    // empty array. The position therefore advances at each match. "a,b," gives "a", "b" and a last
    // empty element, taken when no further comma is found.
    size_t pos = 0;
    while (parts.size() < limit) {
      size_t at = s.find(separator, pos);
      if (at == std::u16string::npos) {
        parts.push_back(Text(m, s.substr(pos)));
        break;
      }
      parts.push_back(Text(m, s.substr(pos, at - pos)));
      pos = at + separator.size();
    }
  }
  return m.NewArray(std::move(parts));
}
TAvmValue ToLower(TAvm1& m, const TAvmValue& self, std::span<const TAvmValue>) {
  std::u16string s = SelfText(m, self);
  // Each unit is replaced in place, so the length in units does not change.
  for (char16_t& c : s) c = LowerUnit(c);
  return Text(m, s);
}
TAvmValue ToUpper(TAvm1& m, const TAvmValue& self, std::span<const TAvmValue>) {
  std::u16string s = SelfText(m, self);
  for (char16_t& c : s) c = UpperUnit(c);
  return Text(m, s);
}
TAvmValue FromCharCode(TAvm1& m, const TAvmValue&, std::span<const TAvmValue> args) {
  std::u16string s;
  for (auto& a : args) {
    // Only the low 16 bits count, so 65601 gives the same "A" as 65. A zero ends the text, and the
    // arguments after it are not even converted.
    uint32_t c = ToUint32(m.ToNumber(a)) & 0xFFFF;
    if (c == 0) break;
    s += char16_t(c);
  }
  return Text(m, s);
}

// --- Math --------------------------------------------------------------------------------------------------

double Num(TAvm1& m, std::span<const TAvmValue> args, size_t i) { return i < args.size() ? m.ToNumber(args[i]) : NAN; }

// Every Math function converts its first two arguments given, in order, whether it uses them or
// not (random too), and never reads more.
void ConvertTwo(TAvm1& m, std::span<const TAvmValue> args, size_t from) {
  for (size_t i = from; i < std::min<size_t>(2, args.size()); ++i) m.ToNumber(args[i]);
}

template <double (*F)(double)>
TAvmValue Unary(TAvm1& m, const TAvmValue&, std::span<const TAvmValue> args) {
  double x = Num(m, args, 0);
  // Starts at the second argument because Num has converted the first; converting it again could
  // run its script twice.
  ConvertTwo(m, args, 1);
  return F(x);
}

// Halves go up, towards positive infinity: -2.5 becomes -2, where std::round would give -3.
double Round(double x) { return std::floor(x + 0.5); }
double Abs(double x) { return std::fabs(x); }

template <double (*F)(double, double)>
TAvmValue Binary(TAvm1& m, const TAvmValue&, std::span<const TAvmValue> args) {
  double x = Num(m, args, 0), y = Num(m, args, 1);  // in this order: conversions may run scripts
  return F(x, y);
}
// Math.max and Math.min compare their first two arguments (a missing one is NaN); more are not read.
template <bool Largest>
TAvmValue Extreme(TAvm1& m, const TAvmValue&, std::span<const TAvmValue> args) {
  if (args.empty()) return Largest ? -INFINITY : INFINITY;
  double a = Num(m, args, 0), b = Num(m, args, 1);
  // Tested explicitly because std::max and std::min compare with <, so a NaN would win or lose
  // depending on its position.
  if (std::isnan(a) || std::isnan(b)) return NAN;
  return Largest ? std::max(a, b) : std::min(a, b);
}
TAvmValue Random(TAvm1& m, const TAvmValue&, std::span<const TAvmValue> args) {
  ConvertTwo(m, args, 0);
  // One generator for each thread, seeded on its first use and shared by the machines running
  // there. The result can be 0 but stays below 1.
  static thread_local std::mt19937_64 random{std::random_device{}()};
  return std::uniform_real_distribution<double>(0.0, 1.0)(random);
}

// A number the Math table has no function for: its arguments convert as any Math function's.
TAvmValue NoMath(TAvm1& m, const TAvmValue&, std::span<const TAvmValue> args) {
  ConvertTwo(m, args, 0);
  return NAN;
}

// The Math functions by name and by their number in the reference's table 200.
const std::pair<const char*, TAvmNative> kMathFunctions[] = {
  {"abs", Unary<Abs>}, {"min", Extreme<false>}, {"max", Extreme<true>}, {"sin", Unary<std::sin>},
  {"cos", Unary<std::cos>}, {"atan2", Binary<std::atan2>}, {"tan", Unary<std::tan>}, {"exp", Unary<std::exp>},
  {"log", Unary<std::log>}, {"sqrt", Unary<std::sqrt>}, {"round", Unary<Round>}, {"random", Random},
  {"floor", Unary<std::floor>}, {"ceil", Unary<std::ceil>}, {"atan", Unary<std::atan>}, {"asin", Unary<std::asin>},
  {"acos", Unary<std::acos>}, {"pow", Binary<std::pow>},
};

}  // namespace

TAvmNative MathNative(int32_t index) {
  // The position in the table is the function's number, so reordering entries changes what a
  // script's number calls: 0 is abs and 17 is pow. Any other number, negative ones included, gets
  // NoMath, so the caller always has a function to call.
  return index >= 0 && size_t(index) < std::size(kMathFunctions) ? kMathFunctions[index].second : NoMath;
}

void InstallTextAndMath(TAvm1& m) {
  TAvmObject* string = m.NewClass("String", StringCall, StringConstruct, m.stringProto);
  // The prototype is itself a String holding an empty text, so methods called directly on it find
  // a text to work on.
  m.stringProto->kind = TAvmClass::String;
  m.stringProto->primitive = std::string();
  const std::pair<const char*, TAvmNative> methods[] = {
    {"toString", StringToString}, {"valueOf", StringToString}, {"charAt", CharAt}, {"charCodeAt", CharCodeAt},
    {"concat", Concat}, {"indexOf", IndexOf}, {"lastIndexOf", LastIndexOf}, {"slice", Slice},
    {"substring", Substring}, {"substr", Substr}, {"split", Split}, {"toLowerCase", ToLower},
    {"toUpperCase", ToUpper},
  };
  for (auto& [name, native] : methods) m.Define(m.stringProto, name, native);
  // This one belongs to the constructor, since it is called as String.fromCharCode and uses no
  // receiver.
  m.Define(string, "fromCharCode", FromCharCode);

  TAvmObject* math = m.NewObject(m.objectProto);
  m.global->SetOwn("Math", math, kDontEnum);
  for (auto& [name, native] : kMathFunctions) m.Define(math, name, native);
  const std::pair<const char*, double> constants[] = {
    {"E", std::numbers::e}, {"LN10", std::numbers::ln10}, {"LN2", std::numbers::ln2},
    {"LOG10E", std::numbers::log10e}, {"LOG2E", std::numbers::log2e}, {"PI", std::numbers::pi},
    {"SQRT1_2", 1 / std::numbers::sqrt2}, {"SQRT2", std::numbers::sqrt2},
  };
  // Scripts can neither overwrite nor delete the constants, and enumeration skips them.
  for (auto& [name, value] : constants) math->SetOwn(name, value, kDontEnum | kDontDelete | kReadOnly);
}
