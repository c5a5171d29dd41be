// Global functions and the classes Object, Function, Boolean, Number, Error and
// AsBroadcaster; `_global` is built here.
#include "Avm1Builtins.h"
#include "Avm1Filters.h"
#include "Avm1Machine.h"

#include "SwfPlayer.h"
#include "TextUtil.h"

#include <algorithm>
#include <cmath>

namespace {

// Gives undefined past the end, so natives can read optional arguments freely. Where a missing
// argument differs from an explicit undefined, they check args.size().
TAvmValue Arg(std::span<const TAvmValue> args, size_t i) { return i < args.size() ? args[i] : TAvmValue(); }

TAvmObject* SelfObject(const TAvmValue& self) { return self.IsObject() ? self.object : nullptr; }

// --- global functions ----------------------------------------------------------------------------------

TAvmValue ParseInt(TAvm1& m, const TAvmValue&, std::span<const TAvmValue> args) {
  // Skips white space, takes a sign, settles the radix, then reads digits up to the first
  // character that is none in that radix. Trailing text is ignored: "12px" gives 12.
  std::string text = m.ToString(Arg(args, 0));
  double radixValue = args.size() > 1 ? m.ToNumber(args[1]) : 0;
  // A radix that is NaN or infinite counts as 0, which means it is found from the text.
  int radix = std::isfinite(radixValue) ? ScriptInt(radixValue) : 0;
  size_t i = 0;
  while (i < text.size() && std::isspace(uint8_t(text[i]))) ++i;
  bool negative = false;
  if (i < text.size() && (text[i] == '-' || text[i] == '+')) negative = text[i++] == '-';
  // Without a radix, "0x1F" is hexadecimal and gives 31. A leading 0 means octal only if the rest
  // of the text is all octal digits: "010" gives 8 but "019" gives 19. A lone "0" takes the
  // decimal branch.
  if (radix == 0) {
    if (text.compare(i, 2, "0x") == 0 || text.compare(i, 2, "0X") == 0) {
      radix = 16;
      i += 2;
    } else if (i + 1 < text.size() && text[i] == '0' && text.find_first_not_of("01234567", i) == std::string::npos) {
      radix = 8;
    } else {
      radix = 10;
    }
  } else if (radix == 16 && (text.compare(i, 2, "0x") == 0 || text.compare(i, 2, "0X") == 0)) {
    // An explicit radix of 16 also allows the prefix. It must be skipped, or the "x" would end the
    // number after its 0.
    i += 2;
  }
  if (radix < 2 || radix > 36) return NAN;
  double v = 0;
  bool any = false;
  for (; i < text.size(); ++i) {
    char c = LowerAscii(text[i]);
    // A character that is neither digit nor letter becomes 99, above the largest radix of 36, so
    // the test below stops at it.
    int d = std::isdigit(uint8_t(c)) ? c - '0' : (c >= 'a' && c <= 'z') ? c - 'a' + 10 : 99;
    if (d >= radix) break;
    v = v * radix + d;
    any = true;
  }
  // Tells "no digits" from a real 0: "", "-" and "0x" all give NaN.
  if (!any) return NAN;
  return negative ? -v : v;
}

// Digits form one mantissa: a second '.' is skipped (and no exponent follows then), and the
// exponent wraps as a 32-bit number.
TAvmValue ParseFloat(TAvm1& m, const TAvmValue&, std::span<const TAvmValue> args) {
  if (args.empty()) return TAvmValue();
  std::string text = m.ToString(args[0]);
  size_t i = 0;
  while (i < text.size() && std::isspace(uint8_t(text[i]))) ++i;
  bool negative = false;
  if (i < text.size() && (text[i] == '-' || text[i] == '+')) negative = text[i++] == '-';
  std::string digits;
  int dots = 0;
  long long fraction = 0;
  for (; i < text.size(); ++i) {
    if (std::isdigit(uint8_t(text[i]))) {
      digits += text[i];
      // Digits after the first '.' are counted, even past a second one: "1.2.3" collects "123"
      // with two fraction digits and gives 1.23.
      if (dots) ++fraction;
    } else if (text[i] == '.') {
      ++dots;
    } else {
      break;
    }
  }
  if (digits.empty()) return NAN;
  uint32_t exponent = 0;
  // An "e" without digits after it leaves the exponent at 0, so "5e" gives 5.
  if (dots < 2 && i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
    size_t e = i + 1;
    bool negativeExponent = false;
    if (e < text.size() && (text[e] == '-' || text[e] == '+')) negativeExponent = text[e++] == '-';
    for (; e < text.size() && std::isdigit(uint8_t(text[e])); ++e) exponent = exponent * 10 + uint32_t(text[e] - '0');
    // Unsigned negation wraps, and the cast to int32_t further down brings the sign back: for
    // "1e-2" the exponent is 4294967294 here and -2 in the power.
    if (negativeExponent) exponent = 0 - exponent;
  }
  // Digit by digit, as the reference sums them: .1499999 gives 0.14999990000000005, not the
  // nearest number.
  double v = 0, place = 1;
  // The first `whole` digits build the integer part; each later one is added at a tenth of the
  // place before it.
  size_t whole = digits.size() - size_t(fraction);
  for (size_t k = 0; k < whole; ++k) v = v * 10 + (digits[k] - '0');
  for (size_t k = whole; k < digits.size(); ++k) v += (digits[k] - '0') * (place /= 10);
  if (exponent) v *= std::pow(10.0, double(int32_t(exponent)));
  return negative ? -v : v;
}

TAvmValue IsNaN(TAvm1& m, const TAvmValue&, std::span<const TAvmValue> args) {
  return args.empty() || std::isnan(m.ToNumber(args[0]));  // a missing number is NaN in every version
}

TAvmValue IsFinite(TAvm1& m, const TAvmValue&, std::span<const TAvmValue> args) {
  return !args.empty() && std::isfinite(m.ToNumber(args[0]));
}

// Works byte by byte: letters and digits pass, and any other byte becomes "%" with two upper-case
// hex digits, so a space gives "%20".
TAvmValue Escape(TAvm1& m, const TAvmValue&, std::span<const TAvmValue> args) {
  std::string text = m.ToString(Arg(args, 0)), out;
  for (unsigned char c : text) {
    if (std::isalnum(c)) {
      out += char(c);
    } else {
      // Room for "%", two digits and the closing zero that snprintf writes.
      char buffer[4];
      std::snprintf(buffer, sizeof buffer, "%%%02X", c);
      out += buffer;
    }
  }
  return out;
}

// "%" takes the next two characters: two hex digits give a byte, anything else is dropped with
// the "%" (a first non-hex character at once); a "+" after "%" is skipped, elsewhere it is a space.
TAvmValue Unescape(TAvm1& m, const TAvmValue&, std::span<const TAvmValue> args) {
  std::string text = m.ToString(Arg(args, 0)), out;
  int pending = 0, value = 0;  // hex digits still wanted after a "%", and the byte so far
  for (char c : text) {
    if (pending) {
      if (c == '+') continue;
      int digit = std::isxdigit(uint8_t(c)) ? std::stoi(std::string(1, c), nullptr, 16) : -1;
      if (digit < 0) {
        pending = 0;
      } else {
        // The first digit is the high half: "%41" goes from 4 to 4 * 16 + 1 = 65, which is "A".
        // The byte is added only when both digits are in.
        value = value * 16 + digit;
        if (--pending == 0) out += char(value);
      }
    } else if (c == '%') {
      pending = 2;
      value = 0;
    } else {
      out += c == '+' ? ' ' : c;
    }
  }
  return out;
}

TAvmValue TraceNative(TAvm1& m, const TAvmValue&, std::span<const TAvmValue> args) {
  TAvmValue v = Arg(args, 0);
  // Undefined is spelled out here, so the trace shows the word whatever ToString makes of that
  // value.
  m.Trace(v.IsUndefined() ? "undefined" : m.ToString(v));
  return TAvmValue();
}

// ASnative(category, index): a built-in function by its number in the reference's tables.
TAvmValue ASnative(TAvm1& m, const TAvmValue&, std::span<const TAvmValue> args) {
  static constexpr struct { int32_t category, index; TAvmNative native; } kTable[] = {
    {100, 0, Escape}, {100, 1, Unescape}, {100, 2, ParseInt}, {100, 3, ParseFloat}, {100, 4, TraceNative},
  };
  // Exactly two arguments are needed. Category 200 is handed to MathNative and the rest are looked
  // up in the table; a pair not found there gives undefined.
  if (args.size() != 2) return TAvmValue();
  int32_t category = ToInt32(m.ToNumber(args[0])), index = ToInt32(m.ToNumber(args[1]));
  if (category == 200) return m.NewNative(MathNative(index));
  for (auto& entry : kTable)
    if (entry.category == category && entry.index == index) return m.NewNative(entry.native);
  return TAvmValue();
}

TAvmValue GetTimer(TAvm1& m, const TAvmValue&, std::span<const TAvmValue>) { return std::floor(m.Now()); }

// Shared by setInterval and setTimeout, which differ only in `once`. Two forms are taken:
// (function, delay, args...) and (object, method name, delay, args...). Undefined is returned if
// the delay is missing or the first argument is no object.
TAvmValue StartInterval(TAvm1& m, std::span<const TAvmValue> args, bool once) {
  if (args.empty()) return TAvmValue();
  int id = m.NextIntervalId();
  // A function is an object too, so this form must be tested first, or a function would be taken
  // for the owner of a named method.
  if (args[0].IsObject() && args[0].object->function) {
    if (args.size() < 2) return TAvmValue();
    m.AddInterval(nullptr, args[0], "", m.ToNumber(args[1]), {args.begin() + 2, args.end()}, once, id);
  } else if (args[0].IsObject()) {
    if (args.size() < 3) return TAvmValue();
    // The method is handed over by name, with no function value beside it.
    m.AddInterval(args[0].object, TAvmValue(), m.ToString(args[1]), m.ToNumber(args[2]),
                  {args.begin() + 3, args.end()}, once, id);
  } else {
    return TAvmValue();
  }
  return double(id);
}

TAvmValue SetInterval(TAvm1& m, const TAvmValue&, std::span<const TAvmValue> args) { return StartInterval(m, args, false); }
TAvmValue SetTimeout(TAvm1& m, const TAvmValue&, std::span<const TAvmValue> args) { return StartInterval(m, args, true); }

TAvmValue ClearIntervalNative(TAvm1& m, const TAvmValue&, std::span<const TAvmValue> args) {
  double id = m.ToNumber(Arg(args, 0));
  // NaN and infinities are ignored, so clearing an undefined id does not turn into clearing some
  // real one. Intervals and timeouts draw ids from the same source, which is why clearTimeout is
  // this function too.
  if (std::isfinite(id)) m.ClearInterval(ScriptInt(id));
  return TAvmValue();
}

TAvmValue Nothing(TAvm1&, const TAvmValue&, std::span<const TAvmValue>) { return TAvmValue(); }

// ASSetPropFlags(object, names, set, clear): names as an array, a comma list or null for all
// (undefined is the name "undefined").
TAvmValue SetPropFlags(TAvm1& m, const TAvmValue&, std::span<const TAvmValue> args) {
  TAvmValue target = Arg(args, 0);
  if (!target.IsObject()) return TAvmValue();
  TAvmObject* o = target.object;
  auto set = uint16_t(ToUint32(m.ToNumber(Arg(args, 2))));
  // A missing fourth argument clears nothing.
  auto clear = args.size() > 3 ? uint16_t(ToUint32(m.ToNumber(args[3]))) : uint16_t(0);
  std::vector<std::string> names;
  TAvmValue list = Arg(args, 1);
  // Deleted entries can still be in the property list and are passed over.
  if (list.type == TAvmType::Null) {
    for (auto& p : o->properties)
      if (!p.deleted) names.push_back(p.name);
  } else if (list.IsObject() && list.object->kind == TAvmClass::Array) {
    for (auto& e : m.Elements(list.object)) names.push_back(m.ToString(e));
  } else {
    std::string text = m.ToString(list);
    size_t pos = 0;
    // The `<=` lets the last name through, and pos then becomes text.size() + 1, which ends the
    // loop. An empty text gives one empty name, and "a," gives "a" and an empty one.
    while (pos <= text.size()) {
      size_t comma = text.find(',', pos);
      if (comma == std::string::npos) comma = text.size();
      names.push_back(text.substr(pos, comma - pos));
      pos = comma + 1;
    }
  }
  for (auto& name : names)
    if (TAvmProperty* p = o->FindOwn(name)) p->flags = uint16_t((p->flags & ~clear) | set);
  return TAvmValue();
}

// --- Object ------------------------------------------------------------------------------------------

// Object() called as a function with nothing to wrap gives a bare object, without a prototype.
TAvmValue ObjectCall(TAvm1& m, const TAvmValue&, std::span<const TAvmValue> args) {
  TAvmValue v = Arg(args, 0);
  if (v.IsNullish()) return m.NewObject(nullptr);
  return m.ToObject(v);
}

// With nothing to wrap, `new Object` differs from a plain call in that the result inherits from
// Object's prototype; any other value goes through ToObject in both.
TAvmValue ObjectConstruct(TAvm1& m, const TAvmValue&, std::span<const TAvmValue> args) {
  TAvmValue v = Arg(args, 0);
  if (v.IsNullish()) return m.NewObject(m.objectProto);
  return m.ToObject(v);
}

TAvmValue ObjectToString(TAvm1& m, const TAvmValue& self, std::span<const TAvmValue>) {
  if (self.IsObject() && self.object->function) return "[type Function]";
  (void)m;
  return "[object Object]";
}

TAvmValue ObjectValueOf(TAvm1&, const TAvmValue& self, std::span<const TAvmValue>) { return self; }

// Looks at the object's own properties only, hidden ones included; what it inherits does not
// count.
TAvmValue HasOwnProperty(TAvm1& m, const TAvmValue& self, std::span<const TAvmValue> args) {
  TAvmObject* o = SelfObject(self);
  if (!o) return false;
  std::string name = m.ToString(Arg(args, 0));
  return o->FindOwn(name) != nullptr;
}

// An inherited or missing property gives false, as does one hidden with kDontEnum.
TAvmValue IsPropertyEnumerable(TAvm1& m, const TAvmValue& self, std::span<const TAvmValue> args) {
  TAvmObject* o = SelfObject(self);
  if (!o) return false;
  std::string name = m.ToString(Arg(args, 0));
  TAvmProperty* p = o->FindOwn(name);
  return p && !(p->flags & kDontEnum);
}

TAvmValue IsPrototypeOf(TAvm1&, const TAvmValue& self, std::span<const TAvmValue> args) {
  TAvmValue v = Arg(args, 0);
  if (!self.IsObject() || !v.IsObject()) return false;
  int depth = 0;
  // Starts at the prototype of the value, so an object is not its own prototype. The depth limit
  // ends the walk if scripts have tied the chain into a loop.
  for (TAvmObject* o = v.object->proto; o && depth < 256; o = o->proto, ++depth)
    if (o == self.object) return true;
  return false;
}

TAvmValue AddProperty(TAvm1& m, const TAvmValue& self, std::span<const TAvmValue> args) {
  TAvmObject* o = SelfObject(self);
  std::string name = m.ToString(Arg(args, 0));
  TAvmValue getter = Arg(args, 1), setter = Arg(args, 2);
  // The setter argument must be there, if only as null.
  if (!o || name.empty() || args.size() < 3 || !getter.IsObject() || !getter.object->function) return false;
  // A property that is already there keeps its flags and stored value beneath the new getter; a
  // new one starts with no flags and an undefined value.
  TAvmProperty* existing = o->FindOwn(name);
  uint16_t flags = existing ? existing->flags : 0;
  TAvmProperty& p = o->SetOwn(name, existing ? existing->value : TAvmValue(), flags);
  p.getter = getter.object;
  // Anything but a function as setter leaves the property with a getter alone.
  p.setter = setter.IsObject() && setter.object->function ? setter.object : nullptr;
  return true;
}

TAvmValue RegisterClass(TAvm1& m, const TAvmValue&, std::span<const TAvmValue> args) {
  // A function registers, null or undefined unregisters; anything else, or a missing argument, is refused.
  if (args.size() < 2) return false;
  const TAvmValue& ctor = args[1];
  bool function = ctor.IsObject() && ctor.object->function;
  if (!function && !ctor.IsNullish()) return false;
  m.Player().RegisterClass(m.ToString(args[0]), function ? ctor.object : nullptr);
  return true;
}

// watch(name, callback, userData): true when set; a later watch of the name replaces it.
TAvmValue Watch(TAvm1& m, const TAvmValue& self, std::span<const TAvmValue> args) {
  TAvmObject* o = SelfObject(self);
  TAvmValue callback = Arg(args, 1);
  if (!o || !callback.IsObject() || !callback.object->function) return false;
  std::string key = o->Key(m.ToString(args[0]));
  // Dropping the old entry first keeps at most one watcher for a name. The name goes through the
  // object's Key, as in Unwatch, so both compare the same form.
  std::erase_if(o->watchers, [&](const TAvmWatch& w) { return w.key == key; });
  o->watchers.push_back({key, callback, Arg(args, 2)});
  return true;
}

TAvmValue Unwatch(TAvm1& m, const TAvmValue& self, std::span<const TAvmValue> args) {
  TAvmObject* o = SelfObject(self);
  if (!o || args.empty()) return false;
  std::string key = o->Key(m.ToString(args[0]));
  // True only if there was a watcher to remove.
  return std::erase_if(o->watchers, [&](const TAvmWatch& w) { return w.key == key; }) > 0;
}

// --- Function ------------------------------------------------------------------------------------------

// Function(x) gives x back; Function() a bare object without a prototype.
TAvmValue FunctionCtorCall(TAvm1& m, const TAvmValue&, std::span<const TAvmValue> args) {
  return args.empty() ? TAvmValue(m.NewObject(nullptr)) : args[0];
}

// The arguments are ignored: no code is compiled from them, and the result is a plain object that
// inherits from Function's prototype.
TAvmValue FunctionConstruct(TAvm1& m, const TAvmValue&, std::span<const TAvmValue>) {
  return m.NewObject(m.functionProto);
}

TAvmValue FunctionCall(TAvm1& m, const TAvmValue& self, std::span<const TAvmValue> args) {
  TAvmValue thisValue = Arg(args, 0);
  // A null or undefined `this` stands for the global object, here and in FunctionApply.
  if (thisValue.IsNullish()) thisValue = m.global;
  return m.Call(self, thisValue, args.size() > 1 ? args.subspan(1) : std::span<const TAvmValue>());
}

TAvmValue FunctionApply(TAvm1& m, const TAvmValue& self, std::span<const TAvmValue> args) {
  TAvmValue thisValue = Arg(args, 0);
  if (thisValue.IsNullish()) thisValue = m.global;
  std::vector<TAvmValue> list;
  TAvmValue array = Arg(args, 1);
  // Any object with a length serves as the argument list, not only an array. Elements are read
  // with Get, so getters on them run and holes arrive as undefined. Without an object the function
  // is called with no arguments.
  if (array.IsObject()) {
    size_t n = m.ArrayLength(array.object);
    for (size_t i = 0; i < n; ++i) list.push_back(m.Get(array.object, std::to_string(i)));
  }
  return m.Call(self, thisValue, list);
}

// --- Boolean, Number, Error -------------------------------------------------------------------------------

TAvmValue Primitive(const TAvmValue& self) {
  if (self.IsObject()) return self.object->primitive;
  return self;
}

// Boolean() without an argument gives undefined, not false; the constructor, by contrast, wraps
// false.
TAvmValue BooleanCall(TAvm1& m, const TAvmValue&, std::span<const TAvmValue> args) {
  return args.empty() ? TAvmValue() : TAvmValue(m.ToBoolean(args[0]));
}
TAvmValue BooleanConstruct(TAvm1& m, const TAvmValue&, std::span<const TAvmValue> args) {
  return m.ToObject(m.ToBoolean(Arg(args, 0)));
}
TAvmValue BooleanToString(TAvm1& m, const TAvmValue& self, std::span<const TAvmValue>) {
  TAvmValue v = Primitive(self);
  return v.type == TAvmType::Boolean ? TAvmValue(m.ToString(v)) : TAvmValue();
}
TAvmValue BooleanValueOf(TAvm1&, const TAvmValue& self, std::span<const TAvmValue>) {
  TAvmValue v = Primitive(self);
  return v.type == TAvmType::Boolean ? v : TAvmValue();
}

// Number() is 0, while Number(undefined) is whatever ToNumber makes of undefined, hence the test
// on the count.
TAvmValue NumberCall(TAvm1& m, const TAvmValue&, std::span<const TAvmValue> args) {
  return args.empty() ? 0.0 : m.ToNumber(args[0]);
}
TAvmValue NumberConstruct(TAvm1& m, const TAvmValue&, std::span<const TAvmValue> args) {
  return m.ToObject(args.empty() ? 0.0 : m.ToNumber(args[0]));
}
TAvmValue NumberToString(TAvm1& m, const TAvmValue& self, std::span<const TAvmValue> args) {
  TAvmValue v = Primitive(self);
  if (!v.IsNumber()) return TAvmValue();
  double radix = args.empty() ? 10 : m.ToNumber(args[0]);
  // A radix that is NaN or infinite falls back to 10.
  return NumberToRadix(v.number, std::isfinite(radix) ? ScriptInt(radix) : 10);
}
TAvmValue NumberValueOf(TAvm1&, const TAvmValue& self, std::span<const TAvmValue>) {
  TAvmValue v = Primitive(self);
  return v.IsNumber() ? v : TAvmValue();
}

TAvmValue ErrorConstruct(TAvm1& m, const TAvmValue& self, std::span<const TAvmValue> args) {
  // The message is set on the object only when one is given; otherwise reads find the "Error" that
  // InstallError puts on the prototype.
  if (self.IsObject() && !args.empty() && !args[0].IsUndefined()) m.Set(self.object, "message", args[0]);
  return TAvmValue();
}
// Gives the message alone, without the error's name.
TAvmValue ErrorToString(TAvm1& m, const TAvmValue& self, std::span<const TAvmValue>) {
  return self.IsObject() ? TAvmValue(m.ToString(m.Get(self.object, "message"))) : TAvmValue();
}

// --- AsBroadcaster -----------------------------------------------------------------------------------------

// The listeners live in `_listeners`, any object with a length. A listener is added by removing
// any equal one (by ==, so undefined and null are one) and pushing it, and removed with the list's
// `splice`, so that a movie may replace either method.
TAvmValue RemoveListener(TAvm1& m, const TAvmValue& self, std::span<const TAvmValue> args) {
  TAvmValue list = self.IsObject() ? m.Get(self.object, "_listeners") : TAvmValue();
  if (!list.IsObject()) return false;
  size_t n = m.ArrayLength(list.object);
  // Only the first equal listener is removed. AddListener keeps the list free of equal ones, so
  // one removal is enough unless a script filled the list itself.
  for (size_t i = 0; i < n; ++i)
    if (m.LooseEquals(m.Element(list.object, int64_t(i)), Arg(args, 0))) {
      TAvmValue at[] = {double(i), 1.0};
      m.CallMethod(list, "splice", at);
      return true;
    }
  return false;
}

TAvmValue AddListener(TAvm1& m, const TAvmValue& self, std::span<const TAvmValue> args) {
  // Removing first means that adding a listener again moves it to the end of the list and does not
  // make it run twice.
  RemoveListener(m, self, args);
  TAvmValue list = self.IsObject() ? m.Get(self.object, "_listeners") : TAvmValue();
  TAvmValue listener[] = {Arg(args, 0)};
  if (list.IsObject()) m.CallMethod(list, "push", listener);
  // True even when there is no list to add to.
  return true;
}

TAvmValue BroadcastMessage(TAvm1& m, const TAvmValue& self, std::span<const TAvmValue> args) {
  if (!self.IsObject() || args.empty()) return TAvmValue();
  TAvmValue list = m.Get(self.object, "_listeners");
  if (!list.IsObject()) return TAvmValue();
  std::string name = m.ToString(args[0]);
  size_t n = m.ArrayLength(list.object);
  // The count is fixed before the first call, but each listener is read when its turn comes, so a
  // change that a listener makes to the list shows in the later turns. The message name is left
  // out of the arguments passed on.
  for (size_t i = 0; i < n; ++i) m.CallMethod(m.Element(list.object, int64_t(i)), name, args.subspan(1));
  // True if the list had entries, whatever the listeners returned; an empty list gives undefined.
  return n ? TAvmValue(true) : TAvmValue();
}

TAvmValue BroadcasterInitialize(TAvm1& m, const TAvmValue&, std::span<const TAvmValue> args) {
  TAvmValue target = Arg(args, 0);
  if (!target.IsObject()) return TAvmValue();
  // The methods are copied from AsBroadcaster as it stands now, so if a script has replaced one
  // there, objects set up later get the replacement.
  TAvmObject* broadcaster = m.Get(m.global, "AsBroadcaster").object;
  for (const char* name : {"broadcastMessage", "addListener", "removeListener"})
    target.object->SetOwn(name, broadcaster ? m.Get(broadcaster, name) : TAvmValue(), kDontEnum);
  // Initializing an object again gives it a new list, which drops its earlier listeners.
  target.object->SetOwn("_listeners", m.NewArray(), kDontEnum);
  return TAvmValue();
}

void DefineAll(TAvm1& m, TAvmObject* o, std::initializer_list<TAvm1::TNamedNative> list) {
  for (auto& n : list) m.Define(o, n.name, n.native);
}

}  // namespace

// `ctor` runs for a plain call and `construct` for `new`. With a null name the function is
// returned but not put on the global object.
TAvmObject* TAvm1::NewClass(const char* name, TAvmNative ctor, TAvmNative construct, TAvmObject* prototype) {
  TAvmObject* f = NewNative(ctor, construct, prototype);
  if (name) global->SetOwn(name, f, kDontEnum);
  return f;
}

// The class goes into the package object, not the global one, and gets a fresh prototype with the
// methods on it. No construct function is set, so a class that needs one must set it on the
// returned function.
TAvmObject* TAvm1::NewClassIn(TAvmObject* package, const char* name, TAvmNative construct,
                              std::initializer_list<TNamedNative> methods, uint16_t methodFlags) {
  TAvmObject* prototype = NewObject(objectProto);
  TAvmObject* ctor = NewNative(construct, nullptr, prototype);
  package->SetOwn(name, ctor, kDontEnum);
  for (auto& method : methods) Define(prototype, method.name, method.native, methodFlags);
  return ctor;
}

namespace {

void InstallObjectAndFunction(TAvm1& m) {
  m.objectCtor = m.NewClass("Object", ObjectCall, ObjectConstruct, m.objectProto);
  DefineAll(m, m.objectProto, {{"toString", ObjectToString}, {"toLocaleString", ObjectToString},
                              {"valueOf", ObjectValueOf}, {"hasOwnProperty", HasOwnProperty},
                              {"isPropertyEnumerable", IsPropertyEnumerable}, {"isPrototypeOf", IsPrototypeOf},
                              {"addProperty", AddProperty}, {"watch", Watch}, {"unwatch", Unwatch}});
  m.Define(m.objectCtor, "registerClass", RegisterClass);
  m.NewClass("Function", FunctionCtorCall, FunctionConstruct, m.functionProto);
  DefineAll(m, m.functionProto, {{"call", FunctionCall}, {"apply", FunctionApply}});
}

void InstallBooleanAndNumber(TAvm1& m) {
  m.NewClass("Boolean", BooleanCall, BooleanConstruct, m.booleanProto);
  // The prototype is itself a wrapper of false, and Number's below is one of 0, so valueOf and
  // toString called on the prototypes find a value of the right type.
  m.booleanProto->kind = TAvmClass::Boolean;
  m.booleanProto->primitive = false;
  DefineAll(m, m.booleanProto, {{"toString", BooleanToString}, {"valueOf", BooleanValueOf}});

  TAvmObject* number = m.NewClass("Number", NumberCall, NumberConstruct, m.numberProto);
  m.numberProto->kind = TAvmClass::Number;
  m.numberProto->primitive = 0.0;
  DefineAll(m, m.numberProto, {{"toString", NumberToString}, {"valueOf", NumberValueOf}});
  const std::pair<const char*, double> numbers[] = {{"MAX_VALUE", 1.79769313486231e+308}, {"MIN_VALUE", 4.9e-324},
                                                    {"NaN", NAN}, {"NEGATIVE_INFINITY", -INFINITY},
                                                    {"POSITIVE_INFINITY", INFINITY}};
  // These constants are hidden, read-only and cannot be deleted; the global NaN and Infinity are
  // only hidden.
  for (auto& [name, value] : numbers) number->SetOwn(name, value, kDontEnum | kDontDelete | kReadOnly);
}

void InstallError(TAvm1& m) {
  // There is no separate construct function: ErrorConstruct fills in the `this` it is given and
  // returns undefined.
  m.NewClass("Error", ErrorConstruct, nullptr, m.errorProto);
  m.errorProto->SetOwn("name", "Error", kDontEnum);
  m.errorProto->SetOwn("message", "Error", kDontEnum);
  m.Define(m.errorProto, "toString", ErrorToString);
}

void InstallBroadcaster(TAvm1& m) {
  // AsBroadcaster can be called but does nothing then; its work is in the methods defined on it,
  // which BroadcasterInitialize copies to other objects.
  TAvmObject* broadcaster = m.NewNative(Nothing, nullptr, m.NewObject(m.objectProto));
  m.global->SetOwn("AsBroadcaster", broadcaster, kDontEnum);
  DefineAll(m, broadcaster, {{"initialize", BroadcasterInitialize}, {"addListener", AddListener},
                              {"removeListener", RemoveListener}, {"broadcastMessage", BroadcastMessage}});
}

void InstallGlobalFunctions(TAvm1& m) {
  // updateAfterEvent is present so that scripts can call it, but it has no effect.
  DefineAll(m, m.global, {{"parseInt", ParseInt}, {"parseFloat", ParseFloat}, {"isNaN", IsNaN},
                         {"isFinite", IsFinite}, {"escape", Escape}, {"unescape", Unescape},
                         {"getTimer", GetTimer}, {"setInterval", SetInterval}, {"clearInterval", ClearIntervalNative},
                         {"setTimeout", SetTimeout}, {"clearTimeout", ClearIntervalNative},
                         {"ASSetPropFlags", SetPropFlags}, {"ASnative", ASnative}, {"updateAfterEvent", Nothing}});
  m.global->SetOwn("NaN", NAN, kDontEnum);
  m.global->SetOwn("Infinity", INFINITY, kDontEnum);
  m.global->SetOwn("o", TAvmValue::Null());  // the reference's own start-up script leaves `o` null
}

// The built-in classes and objects, installed in this order: a later one builds on an earlier
// one (Selection on TextField, the drawing methods on MovieClip), and _global lists its names in
// the order they came.
constexpr void (*kBuiltins[])(TAvm1&) = {
    InstallObjectAndFunction, InstallArray, InstallBooleanAndNumber, InstallError, InstallBroadcaster,
    InstallGlobalFunctions, InstallTextAndMath, InstallDate, InstallSound, InstallXml, InstallOffline,
    InstallGeom, InstallFilters, InstallNetwork, InstallBitmapData, InstallTextField, InstallSelection, InstallTextSnapshot,
    InstallTextFormat, InstallMovieClip, InstallDrawing, InstallStageObjects,
};

}  // namespace

// Makes every shared prototype and the global object before any installer runs, because installers
// pass them to NewClass and hang methods on them.
void InstallBuiltins(TAvm1& m) {
  // Object's prototype comes first because the others inherit from it; its own null prototype ends
  // each chain. The global object has no prototype either, so it does not inherit Object's
  // methods.
  m.objectProto = m.NewObject(nullptr);
  m.functionProto = m.NewObject(m.objectProto);
  m.global = m.NewObject(nullptr);
  m.arrayProto = m.NewObject(m.objectProto);
  m.stringProto = m.NewObject(m.objectProto);
  m.numberProto = m.NewObject(m.objectProto);
  m.booleanProto = m.NewObject(m.objectProto);
  m.dateProto = m.NewObject(m.objectProto);
  m.clipProto = m.NewObject(m.objectProto);
  m.errorProto = m.NewObject(m.objectProto);
  for (auto install : kBuiltins) install(m);
}
