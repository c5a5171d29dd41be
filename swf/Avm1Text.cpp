// The String class and the Math object.
#include "Avm1Machine.h"

#include <cmath>
#include <random>

namespace {

TAvmValue Arg(std::span<const TAvmValue> args, size_t i) { return i < args.size() ? args[i] : TAvmValue(); }

std::string SelfText(TAvm1& m, const TAvmValue& self) {
  if (self.IsObject() && self.object->kind == TAvmClass::String) return self.object->primitive.text;
  return m.ToString(self);
}

// An integer argument clamped to 0..limit; `fallback` when it is missing.
size_t Position(TAvm1& m, const TAvmValue& v, size_t limit, size_t fallback) {
  if (v.IsUndefined()) return fallback;
  double n = m.ToNumber(v);
  if (std::isnan(n) || n < 0) return 0;
  return size_t(std::min(std::trunc(n), double(limit)));
}

TAvmValue StringCall(TAvm1& m, const TAvmValue&, std::span<const TAvmValue> args) {
  return args.empty() ? std::string() : m.ToString(args[0]);
}
TAvmValue StringConstruct(TAvm1& m, const TAvmValue&, std::span<const TAvmValue> args) {
  return m.ToObject(args.empty() ? std::string() : m.ToString(args[0]));
}
TAvmValue StringToString(TAvm1& m, const TAvmValue& self, std::span<const TAvmValue>) {
  if (self.IsObject() && self.object->kind != TAvmClass::String) return TAvmValue();
  return SelfText(m, self);
}
TAvmValue CharAt(TAvm1& m, const TAvmValue& self, std::span<const TAvmValue> args) {
  std::string s = SelfText(m, self);
  double i = m.ToNumber(Arg(args, 0));
  if (std::isnan(i)) i = 0;
  i = std::trunc(i);
  return i >= 0 && i < double(s.size()) ? std::string(1, s[size_t(i)]) : std::string();
}
TAvmValue CharCodeAt(TAvm1& m, const TAvmValue& self, std::span<const TAvmValue> args) {
  std::string s = SelfText(m, self);
  double i = m.ToNumber(Arg(args, 0));
  if (std::isnan(i)) i = 0;
  i = std::trunc(i);
  return i >= 0 && i < double(s.size()) ? double(uint8_t(s[size_t(i)])) : NAN;
}
TAvmValue Concat(TAvm1& m, const TAvmValue& self, std::span<const TAvmValue> args) {
  std::string s = SelfText(m, self);
  for (auto& a : args) s += m.ToString(a);
  return s;
}
TAvmValue IndexOf(TAvm1& m, const TAvmValue& self, std::span<const TAvmValue> args) {
  std::string s = SelfText(m, self), what = m.ToString(Arg(args, 0));
  size_t from = Position(m, Arg(args, 1), s.size(), 0);
  size_t at = s.find(what, from);
  return at == std::string::npos ? -1.0 : double(at);
}
TAvmValue LastIndexOf(TAvm1& m, const TAvmValue& self, std::span<const TAvmValue> args) {
  std::string s = SelfText(m, self), what = m.ToString(Arg(args, 0));
  size_t from = std::string::npos;
  if (args.size() > 1) {
    double n = m.ToNumber(args[1]);
    if (n < 0) return -1.0;
    if (!std::isnan(n)) from = size_t(std::min(n, double(s.size())));
  }
  size_t at = s.rfind(what, from);
  return at == std::string::npos ? -1.0 : double(at);
}
TAvmValue Slice(TAvm1& m, const TAvmValue& self, std::span<const TAvmValue> args) {
  std::string s = SelfText(m, self);
  auto relative = [&](const TAvmValue& v, size_t fallback) -> size_t {
    if (v.IsUndefined()) return fallback;
    double n = m.ToNumber(v);
    if (std::isnan(n)) return 0;
    n = std::trunc(n);
    if (n < 0) n = std::max(0.0, double(s.size()) + n);
    return size_t(std::min(n, double(s.size())));
  };
  size_t start = relative(Arg(args, 0), 0), end = relative(Arg(args, 1), s.size());
  return start < end ? s.substr(start, end - start) : std::string();
}
TAvmValue Substring(TAvm1& m, const TAvmValue& self, std::span<const TAvmValue> args) {
  std::string s = SelfText(m, self);
  size_t start = Position(m, Arg(args, 0), s.size(), 0), end = Position(m, Arg(args, 1), s.size(), s.size());
  if (start > end) std::swap(start, end);
  return s.substr(start, end - start);
}
TAvmValue Substr(TAvm1& m, const TAvmValue& self, std::span<const TAvmValue> args) {
  std::string s = SelfText(m, self);
  double start = m.ToNumber(Arg(args, 0));
  if (std::isnan(start)) start = 0;
  start = std::trunc(start);
  if (start < 0) start = std::max(0.0, double(s.size()) + start);
  start = std::min(start, double(s.size()));
  double count = args.size() > 1 && !args[1].IsUndefined() ? m.ToNumber(args[1]) : double(s.size());
  if (std::isnan(count) || count <= 0) return std::string();
  return s.substr(size_t(start), size_t(std::min(std::trunc(count), double(s.size()))));
}
TAvmValue Split(TAvm1& m, const TAvmValue& self, std::span<const TAvmValue> args) {
  std::string s = SelfText(m, self);
  std::vector<TAvmValue> parts;
  if (Arg(args, 0).IsUndefined()) {
    parts.push_back(s);
    return m.NewArray(std::move(parts));
  }
  std::string separator = m.ToString(args[0]);
  size_t limit = args.size() > 1 && !args[1].IsUndefined() ? Position(m, args[1], kMaxArrayElements, 0) : kMaxArrayElements;
  if (separator.empty()) {
    for (size_t i = 0; i < s.size() && parts.size() < limit; ++i) parts.push_back(std::string(1, s[i]));
  } else if (!s.empty()) {
    size_t pos = 0;
    while (parts.size() < limit) {
      size_t at = s.find(separator, pos);
      if (at == std::string::npos) {
        parts.push_back(s.substr(pos));
        break;
      }
      parts.push_back(s.substr(pos, at - pos));
      pos = at + separator.size();
    }
  }
  return m.NewArray(std::move(parts));
}
TAvmValue ToLower(TAvm1& m, const TAvmValue& self, std::span<const TAvmValue>) { return m.Lower(SelfText(m, self)); }
TAvmValue ToUpper(TAvm1& m, const TAvmValue& self, std::span<const TAvmValue>) {
  std::string s = SelfText(m, self);
  for (char& c : s)
    if (c >= 'a' && c <= 'z') c = char(c - 'a' + 'A');
  return s;
}
TAvmValue FromCharCode(TAvm1& m, const TAvmValue&, std::span<const TAvmValue> args) {
  std::string s;
  for (auto& a : args) {
    uint32_t c = ToUint32(m.ToNumber(a)) & 0xFFFF;
    if (c == 0) break;
    if (c < 0x80 || m.Version() < 6) {
      s += char(c);
    } else if (c < 0x800) {
      s += char(0xC0 | c >> 6);
      s += char(0x80 | (c & 0x3F));
    } else {
      s += char(0xE0 | c >> 12);
      s += char(0x80 | ((c >> 6) & 0x3F));
      s += char(0x80 | (c & 0x3F));
    }
  }
  return s;
}

// --- Math --------------------------------------------------------------------------------------------------

double Num(TAvm1& m, std::span<const TAvmValue> args, size_t i) { return i < args.size() ? m.ToNumber(args[i]) : NAN; }

template <double (*F)(double)>
TAvmValue Unary(TAvm1& m, const TAvmValue&, std::span<const TAvmValue> args) { return F(Num(m, args, 0)); }

double Round(double x) { return std::floor(x + 0.5); }
double Abs(double x) { return std::fabs(x); }

TAvmValue Atan2(TAvm1& m, const TAvmValue&, std::span<const TAvmValue> args) { return std::atan2(Num(m, args, 0), Num(m, args, 1)); }
TAvmValue Pow(TAvm1& m, const TAvmValue&, std::span<const TAvmValue> args) { return std::pow(Num(m, args, 0), Num(m, args, 1)); }
TAvmValue Max(TAvm1& m, const TAvmValue&, std::span<const TAvmValue> args) {
  if (args.empty()) return -INFINITY;
  double r = -INFINITY;
  for (size_t i = 0; i < args.size(); ++i) {
    double v = m.ToNumber(args[i]);
    if (std::isnan(v)) return NAN;
    r = std::max(r, v);
  }
  return r;
}
TAvmValue Min(TAvm1& m, const TAvmValue&, std::span<const TAvmValue> args) {
  if (args.empty()) return INFINITY;
  double r = INFINITY;
  for (size_t i = 0; i < args.size(); ++i) {
    double v = m.ToNumber(args[i]);
    if (std::isnan(v)) return NAN;
    r = std::min(r, v);
  }
  return r;
}
TAvmValue Random(TAvm1&, const TAvmValue&, std::span<const TAvmValue>) {
  static thread_local std::mt19937_64 random{std::random_device{}()};
  return std::uniform_real_distribution<double>(0.0, 1.0)(random);
}

}  // namespace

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
  Define(string, "fromCharCode", FromCharCode);

  TAvmObject* math = NewObject(objectProto);
  global->SetOwn("Math", math, kDontEnum);
  const std::pair<const char*, TAvmNative> functions[] = {
    {"abs", Unary<Abs>}, {"acos", Unary<std::acos>}, {"asin", Unary<std::asin>}, {"atan", Unary<std::atan>},
    {"ceil", Unary<std::ceil>}, {"cos", Unary<std::cos>}, {"exp", Unary<std::exp>}, {"floor", Unary<std::floor>},
    {"log", Unary<std::log>}, {"round", Unary<Round>}, {"sin", Unary<std::sin>}, {"sqrt", Unary<std::sqrt>},
    {"tan", Unary<std::tan>}, {"atan2", Atan2}, {"pow", Pow}, {"max", Max}, {"min", Min}, {"random", Random},
  };
  for (auto& [name, native] : functions) Define(math, name, native);
  const std::pair<const char*, double> constants[] = {
    {"E", M_E}, {"LN10", M_LN10}, {"LN2", M_LN2}, {"LOG10E", M_LOG10E}, {"LOG2E", M_LOG2E},
    {"PI", M_PI}, {"SQRT1_2", M_SQRT1_2}, {"SQRT2", M_SQRT2},
  };
  for (auto& [name, value] : constants) math->SetOwn(name, value, kDontEnum | kDontDelete | kReadOnly);
}
