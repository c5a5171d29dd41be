// The TextFormat class: a set of character and paragraph settings, each unset until given. A
// value given is stored as the text engine keeps it (whole numbers, flags, known names only).
#include "Avm1Builtins.h"
#include "Avm1TextFormat.h"

#include "Avm1Machine.h"

#include <cmath>
#include <limits>

namespace {

constexpr size_t kMaxFontName = 64;
// Stands for a number that has no int32 form; only FormatInt returns it.
constexpr int32_t kLowestInt = std::numeric_limits<int32_t>::min();

// The host data that makes a script object a text format: TextFormatOf looks for exactly this
// type, so the getters give undefined and the setters do nothing on an object without it.
struct TFormatData final : TAvmHostData {
  TTextFormat format;
};

TAvmValue Arg(std::span<const TAvmValue> args, size_t i) { return i < args.size() ? args[i] : TAvmValue(); }

// Null tells a script that a setting is unset. Flags and strings have their own branches so that a
// flag reads back as true and not as 1; the rest, int32, uint32 and double, widen to double
// without loss, so color 0xFFFFFFFF reads as 4294967295 and not as -1.
template <typename T>
TAvmValue Optional(const std::optional<T>& v) {
  if (!v) return TAvmValue::Null();
  if constexpr (std::is_same_v<T, std::string>) return TAvmValue(*v);
  else if constexpr (std::is_same_v<T, bool>) return TAvmValue(*v);
  else return TAvmValue(double(*v));
}

// The match is exact, so Write lowers the script's text before asking.
std::optional<std::string> AlignNamed(const std::string& name) {
  for (const char* known : {"left", "center", "right", "justify"})
    if (name == known) return known;
  return std::nullopt;
}

// How a script value becomes each kind of setting.
enum class TKind : uint8_t { Font, Text, Int, Margin, Spacing, Color, Flag, Align, Number, TabStops, Display };

// With 2.7, a setter in version 8 stores 3, while the constructor, or a setter in version 7,
// stores 2.
int32_t WholeOf(TAvm1& m, const TAvmValue& v, bool fromSetter) {
  return FormatInt(m.ToNumber(v), fromSetter && m.Version() >= 8);
}

// Margins are never negative; before version 8 neither are indents and leading.
int32_t NonNegative(TAvm1& m, const TAvmValue& v, bool fromSetter) {
  // NaN fails the comparison and so becomes 0 here instead of FormatInt's lowest int; a number too
  // large for int32 still ends as that.
  double n = m.ToNumber(v);
  return FormatInt(n > 0 ? n : 0, fromSetter && m.Version() >= 8);
}

std::vector<int32_t> TabStopsOf(TAvm1& m, TAvmObject* list, bool fromSetter) {
  std::vector<int32_t> stops;
  // The length is read once, before the elements. The loop tests it for being above 0 first, since
  // converting NaN or a negative number to size_t is undefined, and the cap of 100000 bounds an
  // infinite or huge length. A length of 2.5 reads two elements.
  double length = m.ToNumber(m.Get(list, "length"));
  for (size_t i = 0; length > 0 && i < size_t(std::min(length, 1e5)); ++i)
    stops.push_back(WholeOf(m, m.Get(list, std::to_string(i)), fromSetter));
  return stops;
}

// One row for each script property. At most one member pointer is set, and it must suit the kind,
// because Read and Write follow it without a null check. Color, Number, TabStops and Display have
// none: each of these kinds has one field, which the code names directly.
struct TSetting {
  const char* name;
  TKind kind;
  std::optional<std::string> TTextFormat::* text = nullptr;
  std::optional<int32_t> TTextFormat::* whole = nullptr;
  std::optional<bool> TTextFormat::* flag = nullptr;
};

// A row's index is also the template argument of its Getter and Setter, and its name is what
// ConstructFormat looks up, so a renamed row needs the same change in kConstructorOrder.
constexpr TSetting kSettings[] = {
    {"font", TKind::Font, &TTextFormat::font},
    {"size", TKind::Int, nullptr, &TTextFormat::size},
    {"color", TKind::Color},
    {"url", TKind::Text, &TTextFormat::url},
    {"target", TKind::Text, &TTextFormat::target},
    {"bold", TKind::Flag, nullptr, nullptr, &TTextFormat::bold},
    {"italic", TKind::Flag, nullptr, nullptr, &TTextFormat::italic},
    {"underline", TKind::Flag, nullptr, nullptr, &TTextFormat::underline},
    {"align", TKind::Align, &TTextFormat::align},
    {"leftMargin", TKind::Margin, nullptr, &TTextFormat::leftMargin},
    {"rightMargin", TKind::Margin, nullptr, &TTextFormat::rightMargin},
    {"indent", TKind::Spacing, nullptr, &TTextFormat::indent},
    {"leading", TKind::Spacing, nullptr, &TTextFormat::leading},
    {"blockIndent", TKind::Spacing, nullptr, &TTextFormat::blockIndent},
    {"tabStops", TKind::TabStops},
    {"bullet", TKind::Flag, nullptr, nullptr, &TTextFormat::bullet},
    {"display", TKind::Display},
    {"kerning", TKind::Flag, nullptr, nullptr, &TTextFormat::kerning},
    {"letterSpacing", TKind::Number},
};

TAvmValue Read(TAvm1& m, const TTextFormat& f, const TSetting& s) {
  switch (s.kind) {
    case TKind::Font: case TKind::Text: case TKind::Align: return Optional(f.*s.text);
    case TKind::Int: case TKind::Margin: case TKind::Spacing: return Optional(f.*s.whole);
    case TKind::Flag: return Optional(f.*s.flag);
    case TKind::Color: return Optional(f.color);
    case TKind::Number: return Optional(f.letterSpacing);
    case TKind::Display: return f.display;
    case TKind::TabStops: {
      if (!f.tabStops) return TAvmValue::Null();
      // The script gets a new array at each read, so changing its elements leaves the format as it
      // was until the array is assigned back.
      std::vector<TAvmValue> stops(f.tabStops->begin(), f.tabStops->end());
      return m.NewArray(std::move(stops));
    }
  }
  return TAvmValue();
}

// Stores a value given by a script; `fromSetter` tells a property set from the constructor's
// arguments, which keep fractions cut off and negative margins.
void Write(TAvm1& m, TTextFormat& f, const TSetting& s, const TAvmValue& v, bool fromSetter) {
  bool unset = v.IsNullish();
  switch (s.kind) {
    // Align and display are handled before the unset step because null does not clear them: a null
    // or unknown align keeps the old one, while a null or unknown display becomes "block". Display
    // is compared with its case, so "Inline" also gives "block".
    case TKind::Align:
      if (!unset)
        if (auto align = AlignNamed(m.Lower(m.ToString(v)))) f.align = align;
      return;
    case TKind::Display: {
      std::string name = unset ? "block" : m.ToString(v);
      f.display = name == "inline" || name == "none" ? name : "block";
      return;
    }
    default: break;
  }
  // Null and undefined clear the setting here, so the conversions below see only real values;
  // without this a null font would be stored as text.
  if (unset) {
    switch (s.kind) {
      case TKind::Font: case TKind::Text: f.*s.text = std::nullopt; break;
      case TKind::Int: case TKind::Margin: case TKind::Spacing: f.*s.whole = std::nullopt; break;
      case TKind::Flag: f.*s.flag = std::nullopt; break;
      case TKind::Color: f.color = std::nullopt; break;
      case TKind::Number: f.letterSpacing = std::nullopt; break;
      case TKind::TabStops: f.tabStops = std::nullopt; break;
      default: break;
    }
    return;
  }
  switch (s.kind) {
    case TKind::Font: f.font = m.ToString(v).substr(0, kMaxFontName); break;
    case TKind::Text: f.*s.text = m.ToString(v); break;
    case TKind::Int: f.*s.whole = WholeOf(m, v, fromSetter); break;
    // A left margin of -5 stays -5 from the constructor and becomes 0 through the property.
    case TKind::Margin: f.*s.whole = fromSetter ? NonNegative(m, v, true) : WholeOf(m, v, false); break;
    // An indent of -3 becomes 0 only through the property in version 7 or lower; the constructor,
    // and the property from version 8 on, keep -3.
    case TKind::Spacing:
      f.*s.whole = fromSetter && m.Version() < 8 ? NonNegative(m, v, true) : WholeOf(m, v, fromSetter);
      break;
    // The color wraps to 32 bits: -1 becomes 4294967295, and NaN becomes 0.
    case TKind::Color: f.color = ToUint32(m.ToNumber(v)); break;
    case TKind::Flag: f.*s.flag = m.ToBoolean(v); break;
    case TKind::Number: f.letterSpacing = m.ToNumber(v); break;
    case TKind::TabStops:
      // The elements are copied into the format, so it holds no reference to the script's array. A
      // value that is not an object, such as a number, clears the tab stops.
      if (v.IsObject()) f.tabStops = TabStopsOf(m, v.object, fromSetter);
      else f.tabStops = std::nullopt;
      break;
    default: break;
  }
}

// A native call is given no property name, so the index of the setting is compiled into a separate
// function for each row.
template <size_t Index>
TAvmValue Getter(TAvm1& m, const TAvmValue& self, std::span<const TAvmValue>) {
  TTextFormat* f = TextFormatOf(self);
  return f ? Read(m, *f, kSettings[Index]) : TAvmValue();
}

template <size_t Index>
TAvmValue Setter(TAvm1& m, const TAvmValue& self, std::span<const TAvmValue> args) {
  // A call without an argument acts like assigning undefined.
  if (TTextFormat* f = TextFormatOf(self)) Write(m, *f, kSettings[Index], Arg(args, 0), true);
  return TAvmValue();
}

// new TextFormat(font, size, color, bold, italic, underline, url, target, align, leftMargin,
// rightMargin, indent, leading)
constexpr const char* kConstructorOrder[] = {"font", "size", "color", "bold", "italic", "underline", "url",
                                             "target", "align", "leftMargin", "rightMargin", "indent", "leading"};

TAvmValue ConstructFormat(TAvm1& m, const TAvmValue& self, std::span<const TAvmValue> args) {
  if (!self.IsObject()) return TAvmValue();
  auto data = std::make_unique<TFormatData>();
  // Arguments are matched by name because the two orders differ: argument 3 is "bold", while row 3
  // of kSettings is "url". Missing arguments leave their settings unset, and those past the
  // thirteenth are ignored.
  for (size_t i = 0; i < std::size(kConstructorOrder) && i < args.size(); ++i)
    for (const TSetting& s : kSettings)
      if (std::string_view(s.name) == kConstructorOrder[i]) Write(m, data->format, s, args[i], false);
  // The format is attached only when every argument has been converted, and replaces whatever host
  // data the object had.
  self.object->host = std::move(data);
  return TAvmValue();
}

// Expanding the index sequence puts Getter<i> and Setter<i> in slot i, which lets an ordinary loop
// pair them with the name in row i. The accessors live on the prototype and find the values
// through the object they are called on.
template <size_t... I>
void DefineSettings(TAvm1& m, TAvmObject* prototype, std::index_sequence<I...>) {
  const TAvmNative getters[] = {Getter<I>...}, setters[] = {Setter<I>...};
  for (size_t i = 0; i < sizeof...(I); ++i) {
    TAvmProperty& p = prototype->SetOwn(kSettings[i].name, TAvmValue(), kDontEnum);
    p.getter = m.NewNative(getters[i]);
    p.setter = m.NewNative(setters[i]);
  }
}

}  // namespace

int32_t FormatInt(double n, bool roundToEven) {
  double whole = roundToEven ? std::nearbyint(n) : std::trunc(n);
  // The test is negated so that NaN, which fails both comparisons, is caught too. It must come
  // before the cast, as converting a double outside the int range is undefined.
  if (!(whole >= -2147483648.0 && whole <= 2147483647.0)) return kLowestInt;
  return int32_t(whole);
}

// The pointer leads into the object's host data, so it is valid only while that object lives and
// keeps this data.
TTextFormat* TextFormatOf(const TAvmValue& value) {
  auto* data = value.IsObject() ? dynamic_cast<TFormatData*>(value.object->host.get()) : nullptr;
  return data ? &data->format : nullptr;
}

TAvmObject* NewTextFormat(TAvm1& m, const TTextFormat& format) {
  // The prototype is looked up at each call, so a script that replaces the global class affects
  // objects made later; if no prototype object is found, the plain object prototype serves. The
  // constructor itself is not run, and the format is copied in.
  TAvmValue ctor = m.Get(m.global, "TextFormat");
  TAvmValue prototype = ctor.IsObject() ? m.Get(ctor.object, "prototype") : TAvmValue();
  TAvmObject* object = m.NewObject(prototype.IsObject() ? prototype.object : m.objectProto);
  auto data = std::make_unique<TFormatData>();
  data->format = format;
  object->host = std::move(data);
  return object;
}

void InstallTextFormat(TAvm1& m) {
  TAvmObject* prototype = m.NewObject(m.objectProto);
  m.NewClass("TextFormat", ConstructFormat, nullptr, prototype);
  DefineSettings(m, prototype, std::make_index_sequence<std::size(kSettings)>());
}
