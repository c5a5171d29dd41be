// The String class and the Math object.
#include "Avm1Machine.h"

#include <cmath>
#include <numbers>
#include <random>

namespace {

TAvmValue Arg(std::span<const TAvmValue> args, size_t i) { return i < args.size() ? args[i] : TAvmValue(); }

}  // namespace

// Turns script text into UTF-16 units, which the String methods count as positions. Before version
// 6 each byte is one unit; from 6 on the bytes are read as UTF-8, so C3 A9 becomes the single unit
// 0xE9.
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
      uint32_t v = c & (0x3F >> extra);
      // The whole sequence must fit in the string before its bytes are read. If it is cut short or
      // a following byte is not 10xxxxxx, the lead byte stands alone as its own code and the scan
      // goes on at the next byte, so bad input never fails.
      bool ok = i + extra < s.size();
      for (size_t k = 1; k <= extra && ok; ++k) {
        if ((uint8_t(s[i + k]) & 0xC0) != 0x80) ok = false;
        else v = v << 6 | (uint8_t(s[i + k]) & 0x3F);
      }
      if (ok) code = v;
      else extra = 0;
    }
    i += extra + 1;
    // Codes above 0xFFFF take two units: 0x1F600 becomes D83D DE00 and counts as two characters in
    // every index.
    if (code >= 0x10000) {
      code -= 0x10000;
      out += char16_t(0xD800 + (code >> 10));
      out += char16_t(0xDC00 + (code & 0x3FF));
    } else {
      out += char16_t(code);
    }
  }
  return out;
}

// The way back from Wide, and it must be given the same version. Before version 6 just the low
// byte of a unit is kept.
std::string Narrow(const std::u16string& w, int version) {
  std::string out;
  for (size_t i = 0; i < w.size(); ++i) {
    uint32_t c = w[i];
    if (version < 6) {
      out += char(c);
      continue;
    }
    // A high half followed by a low half is joined into one code, and ++i skips the low half. A
    // half without its partner is passed on as it is.
    if (c >= 0xD800 && c < 0xDC00 && i + 1 < w.size() && w[i + 1] >= 0xDC00 && w[i + 1] < 0xE000)
      c = 0x10000 + ((c - 0xD800) << 10) + (w[++i] - 0xDC00);
    AppendUtf8(out, c);
  }
  return out;
}

namespace {

// A String object gives its stored text directly; any other receiver goes through ToString, so the
// methods also work on borrowed objects and plain values.
std::u16string SelfText(TAvm1& m, const TAvmValue& self) {
  if (self.IsObject() && self.object->kind == TAvmClass::String) return Wide(self.object->primitive.text, m.Version());
  return Wide(m.ToString(self), m.Version());
}

TAvmValue Text(TAvm1& m, const std::u16string& w) { return Narrow(w, m.Version()); }

// An integer argument clamped to 0..limit; `fallback` when it is missing.
size_t Position(TAvm1& m, const TAvmValue& v, size_t limit, size_t fallback) {
  // With a limit of 5, 2.9 gives 2, -3 and NaN give 0, and 1e20 gives 5. The minimum is taken
  // before the cast, which keeps huge and infinite numbers within size_t.
  if (v.IsUndefined()) return fallback;
  double n = m.ToNumber(v);
  if (std::isnan(n) || n < 0) return 0;
  return size_t(std::min(std::trunc(n), double(limit)));
}

TAvmValue StringCall(TAvm1& m, const TAvmValue&, std::span<const TAvmValue> args) {
  return args.empty() ? std::string() : m.ToString(args[0]);
}
// Ignores the receiver and returns the object that ToObject makes from the text.
TAvmValue StringConstruct(TAvm1& m, const TAvmValue&, std::span<const TAvmValue> args) {
  return m.ToObject(args.empty() ? std::string() : m.ToString(args[0]));
}
// Serves valueOf too. An object of another class gives undefined instead of a conversion.
TAvmValue StringToString(TAvm1& m, const TAvmValue& self, std::span<const TAvmValue>) {
  if (self.IsObject() && self.object->kind != TAvmClass::String) return TAvmValue();
  return self.IsObject() ? self.object->primitive : TAvmValue(m.ToString(self));
}
// NaN reads as index 0 and fractions are cut, so -0.5 also means 0. Outside the string the result
// is an empty string, where charCodeAt gives NaN.
TAvmValue CharAt(TAvm1& m, const TAvmValue& self, std::span<const TAvmValue> args) {
  std::u16string s = SelfText(m, self);
  double i = m.ToNumber(Arg(args, 0));
  if (std::isnan(i)) i = 0;
  i = std::trunc(i);
  return i >= 0 && i < double(s.size()) ? Text(m, s.substr(size_t(i), 1)) : TAvmValue(std::string());
}
TAvmValue CharCodeAt(TAvm1& m, const TAvmValue& self, std::span<const TAvmValue> args) {
  std::u16string s = SelfText(m, self);
  double i = m.ToNumber(Arg(args, 0));
  if (std::isnan(i)) i = 0;
  i = std::trunc(i);
  return i >= 0 && i < double(s.size()) ? double(s[size_t(i)]) : NAN;
}
TAvmValue Concat(TAvm1& m, const TAvmValue& self, std::span<const TAvmValue> args) {
  std::string s = Narrow(SelfText(m, self), m.Version());
  for (auto& a : args) s += m.ToString(a);
  return s;
}
TAvmValue IndexOf(TAvm1& m, const TAvmValue& self, std::span<const TAvmValue> args) {
  std::u16string s = SelfText(m, self), what = Wide(m.ToString(Arg(args, 0)), m.Version());
  // The start is clamped to the length, so an empty search text beyond the end is found at the
  // length: "abc".indexOf("", 9) is 3.
  size_t from = Position(m, Arg(args, 1), s.size(), 0);
  size_t at = s.find(what, from);
  return at == std::u16string::npos ? -1.0 : double(at);
}
TAvmValue LastIndexOf(TAvm1& m, const TAvmValue& self, std::span<const TAvmValue> args) {
  std::u16string s = SelfText(m, self), what = Wide(m.ToString(Arg(args, 0)), m.Version());
  // npos searches from the end, which also serves a NaN start. Otherwise a match must begin at or
  // before the start: "abcabc".lastIndexOf("abc", 2) is 0, without the 2 it is 3.
  size_t from = std::u16string::npos;
  if (args.size() > 1) {
    double n = m.ToNumber(args[1]);
    if (n < 0) return -1.0;
    if (!std::isnan(n)) from = size_t(std::min(n, double(s.size())));
  }
  size_t at = s.rfind(what, from);
  return at == std::u16string::npos ? -1.0 : double(at);
}
TAvmValue Slice(TAvm1& m, const TAvmValue& self, std::span<const TAvmValue> args) {
  std::u16string s = SelfText(m, self);
  // Negative positions count from the end and stop at 0. "hello".slice(-3, -1) becomes 2 to 4,
  // "ll"; unlike substring, a start at or past the end gives an empty string.
  auto relative = [&](const TAvmValue& v, size_t fallback) -> size_t {
    if (v.IsUndefined()) return fallback;
    double n = m.ToNumber(v);
    if (std::isnan(n)) return 0;
    n = std::trunc(n);
    if (n < 0) n = std::max(0.0, double(s.size()) + n);
    return size_t(std::min(n, double(s.size())));
  };
  size_t start = relative(Arg(args, 0), 0), end = relative(Arg(args, 1), s.size());
  return start < end ? Text(m, s.substr(start, end - start)) : TAvmValue(std::string());
}
TAvmValue Substring(TAvm1& m, const TAvmValue& self, std::span<const TAvmValue> args) {
  std::u16string s = SelfText(m, self);
  size_t start = Position(m, Arg(args, 0), s.size(), 0), end = Position(m, Arg(args, 1), s.size(), s.size());
  // Positions in the wrong order are swapped: "hello".substring(4, 1) is "ell". Negative ones have
  // already become 0.
  if (start > end) std::swap(start, end);
  return Text(m, s.substr(start, end - start));
}
TAvmValue Substr(TAvm1& m, const TAvmValue& self, std::span<const TAvmValue> args) {
  std::u16string s = SelfText(m, self);
  double start = m.ToNumber(Arg(args, 0));
  if (std::isnan(start)) start = 0;
  start = std::trunc(start);
  // A negative start counts from the end, and the second argument is a length: "hello".substr(-3,
  // 2) is "ll". The clamp in the next step matters because std::u16string::substr throws when the
  // start lies past the end.
  if (start < 0) start = std::max(0.0, double(s.size()) + start);
  start = std::min(start, double(s.size()));
  double count = args.size() > 1 && !args[1].IsUndefined() ? m.ToNumber(args[1]) : double(s.size());
  if (std::isnan(count) || count <= 0) return std::string();
  return Text(m, s.substr(size_t(start), size_t(std::min(std::trunc(count), double(s.size())))));
}
TAvmValue Split(TAvm1& m, const TAvmValue& self, std::span<const TAvmValue> args) {
  std::u16string s = SelfText(m, self);
  std::vector<TAvmValue> parts;
  if (Arg(args, 0).IsUndefined()) {
    parts.push_back(Text(m, s));
    return m.NewArray(std::move(parts));
  }
  std::u16string separator = Wide(m.ToString(args[0]), m.Version());
  // A negative or NaN limit becomes 0 and yields an empty array; a missing one allows as many
  // parts as an array may hold.
  size_t limit = args.size() > 1 && !args[1].IsUndefined() ? Position(m, args[1], kMaxArrayElements, 0) : kMaxArrayElements;
  // An empty separator cuts between units, so a character made of two units falls into two parts.
  if (separator.empty()) {
    for (size_t i = 0; i < s.size() && parts.size() < limit; ++i) parts.push_back(Text(m, s.substr(i, 1)));
  } else if (!s.empty()) {
    size_t pos = 0;
    // A separator at the end leaves an empty last part: "a,b," gives "a", "b" and "". When the
    // limit is reached the rest is dropped, not put into the last part. An empty string never gets
    // here and gives an empty array.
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
// Covers ASCII, Latin-1 and the basic Cyrillic letters, whose cases lie 32 apart; other units stay
// as they are. 0xD7 is the multiplication sign amid the Latin-1 capitals. One unit maps to one, so
// the length is kept.
TAvmValue ToLower(TAvm1& m, const TAvmValue& self, std::span<const TAvmValue>) {
  std::u16string s = SelfText(m, self);
  for (char16_t& c : s)
    if ((c >= 'A' && c <= 'Z') || (c >= 0xC0 && c <= 0xDE && c != 0xD7)) c = char16_t(c + 32);
    else if (c >= 0x410 && c <= 0x42F) c = char16_t(c + 32);
  return Text(m, s);
}
TAvmValue ToUpper(TAvm1& m, const TAvmValue& self, std::span<const TAvmValue>) {
  std::u16string s = SelfText(m, self);
  // The mirror of ToLower: 0xF7 is the division sign, and 0xFF is left out because its capital is
  // not 32 below it.
  for (char16_t& c : s)
    if ((c >= 'a' && c <= 'z') || (c >= 0xE0 && c <= 0xFE && c != 0xF7)) c = char16_t(c - 32);
    else if (c >= 0x430 && c <= 0x44F) c = char16_t(c - 32);
  return Text(m, s);
}
TAvmValue FromCharCode(TAvm1& m, const TAvmValue&, std::span<const TAvmValue> args) {
  std::u16string s;
  for (auto& a : args) {
    // Codes wrap at 65536, so 65601 gives "A". A code of zero ends the text and drops all later
    // arguments.
    uint32_t c = ToUint32(m.ToNumber(a)) & 0xFFFF;
    if (c == 0) break;
    s += char16_t(c);
  }
  return Text(m, s);
}

// --- Math --------------------------------------------------------------------------------------------------

double Num(TAvm1& m, std::span<const TAvmValue> args, size_t i) { return i < args.size() ? m.ToNumber(args[i]) : NAN; }

// Makes a native from a plain double function at compile time; a missing argument arrives as NaN.
template <double (*F)(double)>
TAvmValue Unary(TAvm1& m, const TAvmValue&, std::span<const TAvmValue> args) { return F(Num(m, args, 0)); }

// Halves go up, not away from zero: 2.5 gives 3 and -2.5 gives -2, where std::round would give -3.
double Round(double x) { return std::floor(x + 0.5); }
double Abs(double x) { return std::fabs(x); }

TAvmValue Atan2(TAvm1& m, const TAvmValue&, std::span<const TAvmValue> args) { return std::atan2(Num(m, args, 0), Num(m, args, 1)); }
TAvmValue Pow(TAvm1& m, const TAvmValue&, std::span<const TAvmValue> args) { return std::pow(Num(m, args, 0), Num(m, args, 1)); }
// Math.max and Math.min compare their first two arguments (a missing one is NaN) and any more.
template <bool Largest>
TAvmValue Extreme(TAvm1& m, const TAvmValue&, std::span<const TAvmValue> args) {
  if (args.empty()) return Largest ? -INFINITY : INFINITY;
  double r = Largest ? -INFINITY : INFINITY;
  // Running to at least two makes a single argument meet a NaN, so Math.max(5) is NaN, while no
  // argument at all gives the infinity above.
  for (size_t i = 0; i < std::max<size_t>(2, args.size()); ++i) {
    double v = Num(m, args, i);
    if (std::isnan(v)) return NAN;
    r = Largest ? std::max(r, v) : std::min(r, v);
  }
  return r;
}
TAvmValue Random(TAvm1&, const TAvmValue&, std::span<const TAvmValue>) {
  // Each thread has its own generator, seeded once on first use, so calls need no lock.
  static thread_local std::mt19937_64 random{std::random_device{}()};
  return std::uniform_real_distribution<double>(0.0, 1.0)(random);
}

}  // namespace

// Fills stringProto and hangs Math on the global object, so stringProto, objectProto and global
// must exist beforehand.
void TAvm1::InstallTextAndMath() {
  TAvmObject* string = NewClass("String", StringCall, StringConstruct, stringProto);
  stringProto->kind = TAvmClass::String;
  stringProto->primitive = std::string();
  const std::pair<const char*, TAvmNative> methods[] = {
    {"toString", StringToString}, {"valueOf", StringToString}, {"charAt", CharAt}, {"charCodeAt", CharCodeAt},
    {"concat", Concat}, {"indexOf", IndexOf}, {"lastIndexOf", LastIndexOf}, {"slice", Slice},
    {"substring", Substring}, {"substr", Substr}, {"split", Split}, {"toLowerCase", ToLower},
    {"toUpperCase", ToUpper},
  };
  for (auto& [name, native] : methods) Define(stringProto, name, native);
  // This one goes on the constructor itself, as scripts call it without a string.
  Define(string, "fromCharCode", FromCharCode);

  TAvmObject* math = NewObject(objectProto);
  global->SetOwn("Math", math, kDontEnum);
  const std::pair<const char*, TAvmNative> functions[] = {
    {"abs", Unary<Abs>}, {"acos", Unary<std::acos>}, {"asin", Unary<std::asin>}, {"atan", Unary<std::atan>},
    {"ceil", Unary<std::ceil>}, {"cos", Unary<std::cos>}, {"exp", Unary<std::exp>}, {"floor", Unary<std::floor>},
    {"log", Unary<std::log>}, {"round", Unary<Round>}, {"sin", Unary<std::sin>}, {"sqrt", Unary<std::sqrt>},
    {"tan", Unary<std::tan>}, {"atan2", Atan2}, {"pow", Pow}, {"max", Extreme<true>}, {"min", Extreme<false>}, {"random", Random},
  };
  for (auto& [name, native] : functions) Define(math, name, native);
  const std::pair<const char*, double> constants[] = {
    {"E", std::numbers::e}, {"LN10", std::numbers::ln10}, {"LN2", std::numbers::ln2},
    {"LOG10E", std::numbers::log10e}, {"LOG2E", std::numbers::log2e}, {"PI", std::numbers::pi},
    {"SQRT1_2", 1 / std::numbers::sqrt2}, {"SQRT2", std::numbers::sqrt2},
  };
  // Scripts can neither change, delete nor enumerate the constants.
  for (auto& [name, value] : constants) math->SetOwn(name, value, kDontEnum | kDontDelete | kReadOnly);
}
