// flash.filters: the bitmap filter classes, and a clip's `filters` (read as copies, written as a
// whole list that the renderer then draws).
#include "Avm1Filters.h"
#include "Avm1Machine.h"
#include "SwfPlayer.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>

namespace {

using TArgs = std::span<const TAvmValue>;

TAvmValue Arg(TArgs args, size_t i) { return i < args.size() ? args[i] : TAvmValue(); }

// What a filter object keeps: the filter as the renderer takes it.
struct TFilterData : TAvmHostData {
  // Held by value: cloning, reading a clip's list and setting it all copy the filter, so changing
  // one script object leaves the others and the clip alone.
  TFilter filter;
};

// Null for a plain value, an object without host data, or one whose host data is of another type,
// so the natives can be called on a foreign object and do nothing.
TFilterData* FilterOf(const TAvmValue& v) {
  return v.IsObject() ? dynamic_cast<TFilterData*>(v.object->host.get()) : nullptr;
}

// NaN has to be caught first because clamp would pass it through; it becomes the low bound.
// Infinities go to the nearer bound, so an alpha of NaN is 0 and one of infinity is 1.
double Clamped(TAvm1& m, const TAvmValue& v, double low, double high) {
  double n = m.ToNumber(v);
  return std::isnan(n) ? low : std::clamp(n, low, high);
}

// Packs the colour as 0xRRGGBB without its alpha: 255, 128, 0 gives 16744448.
double RgbNumber(TRgba c) { return double(uint32_t(c.r) << 16 | uint32_t(c.g) << 8 | c.b); }
TAvmValue Rgb(TRgba c) { return RgbNumber(c); }

// Leaves the alpha as it was, since scripts set colour and alpha as separate properties.
void SetRgb(TAvm1& m, TRgba& c, const TAvmValue& v) {
  double n = m.ToNumber(v);
  // The remainder keeps the value small enough for the cast to a 64-bit integer to be defined, and
  // the second cast wraps negatives: -1 gives 0xFFFFFF in the low 24 bits. What is not finite is
  // black.
  uint32_t rgb = std::isfinite(n) ? uint32_t(int64_t(std::fmod(n, 4294967296.0))) : 0;
  c.r = uint8_t(rgb >> 16);
  c.g = uint8_t(rgb >> 8);
  c.b = uint8_t(rgb);
}

TAvmValue Alpha(TRgba c) { return c.a / 255.0; }
// Alpha runs from 0 to 1 here, not in percent as in the drawing methods. It is stored as a byte,
// so 0.5 becomes 128 and reads back as about 0.502.
void SetAlpha(TAvm1& m, TRgba& c, const TAvmValue& v) { c.a = uint8_t(std::lround(Clamped(m, v, 0, 1) * 255)); }

// A bevel's (and the gradient kinds') type: inside the object, outside it, or both.
TAvmValue BevelType(const TFilter& f) { return f.onTop ? "full" : f.inner ? "inner" : "outer"; }
// Any word other than "full" and "inner" clears both flags, which BevelType reports as "outer".
// BevelType tests onTop first, so a filter with both flags set reads as "full".
void SetBevelType(TAvm1& m, TFilter& f, const TAvmValue& v) {
  std::string type = m.ToString(v);
  f.onTop = type == "full";
  f.inner = type == "inner";
}

TAvmValue NumberArray(TAvm1& m, const std::vector<double>& values) {
  std::vector<TAvmValue> elements(values.begin(), values.end());
  return m.NewArray(std::move(elements));
}

// A value that is no object gives an empty list. Elements that are not numbers stay in as NaN, so
// positions are kept and each setter decides what NaN means to it.
std::vector<double> Numbers(TAvm1& m, const TAvmValue& v) {
  std::vector<double> out;
  if (!v.IsObject()) return out;
  for (size_t i = 0, n = m.ArrayLength(v.object); i < n; ++i) out.push_back(m.ToNumber(m.Element(v.object, int64_t(i))));
  return out;
}

// The gradient kinds' stops, as three arrays: the colours give their number (at most 16, as
// files hold), the alphas and ratios fill in as many of them as they reach.
template <int Part>
TAvmValue StopPart(TAvm1& m, const TFilter& f) {
  // Part picks what is read from each stop: 0 the colour, 1 the alpha from 0 to 1, 2 the ratio
  // from 0 to 255.
  std::vector<double> values;
  for (const TGradientStop& s : f.stops) values.push_back(Part == 0 ? RgbNumber(s.color) : Part == 1 ? s.color.a / 255.0 : s.ratio);
  return NumberArray(m, values);
}

template <int Part>
void SetStopPart(TAvm1& m, TFilter& f, const TAvmValue& v) {
  std::vector<double> values = Numbers(m, v);
  // Only the colours change the number of stops; added ones start at ratio 0 in opaque black. So
  // colours have to be set before alphas and ratios, which would otherwise find no stops to fill.
  // With three colours and the alphas [0.5], the first stop becomes half transparent and the other
  // two keep their alpha.
  if (Part == 0) f.stops.resize(std::min<size_t>(values.size(), 16), {0, {0, 0, 0, 255}});
  for (size_t i = 0; i < std::min(values.size(), f.stops.size()); ++i) {
    TGradientStop& s = f.stops[i];
    if (Part == 0) SetRgb(m, s.color, values[i]);
    else if (Part == 1) SetAlpha(m, s.color, values[i]);
    else s.ratio = uint8_t(std::clamp(std::isnan(values[i]) ? 0.0 : values[i], 0.0, 255.0));
  }
}

// Every property a filter class may have: its name and how it reads and sets the filter.
struct TField {
  const char* name;
  // Plain function pointers, which lambdas without captures convert to, so the table below can be
  // a compile-time constant.
  TAvmValue (*get)(TAvm1&, const TFilter&);
  void (*set)(TAvm1&, TFilter&, const TAvmValue&);
};

// One row serves every class that has a property of that name, and some names share storage:
// "shadowColor" and "color" both use f.color. Scripts see angles in degrees while the filter holds
// radians, so 450 is reduced to 90 and stored as half of pi. Whole-number properties such as
// "quality" drop their fraction.
constexpr TField kFields[] = {
    {"distance", [](TAvm1&, const TFilter& f) { return TAvmValue(f.distance); },
     [](TAvm1& m, TFilter& f, const TAvmValue& v) { f.distance = Clamped(m, v, -1e6, 1e6); }},
    {"angle", [](TAvm1&, const TFilter& f) { return TAvmValue(f.angle * 180 / std::numbers::pi); },
     [](TAvm1& m, TFilter& f, const TAvmValue& v) { f.angle = std::fmod(Clamped(m, v, -1e6, 1e6), 360) * std::numbers::pi / 180; }},
    {"color", [](TAvm1&, const TFilter& f) { return Rgb(f.color); }, [](TAvm1& m, TFilter& f, const TAvmValue& v) { SetRgb(m, f.color, v); }},
    {"alpha", [](TAvm1&, const TFilter& f) { return Alpha(f.color); }, [](TAvm1& m, TFilter& f, const TAvmValue& v) { SetAlpha(m, f.color, v); }},
    {"blurX", [](TAvm1&, const TFilter& f) { return TAvmValue(f.blurX); },
     [](TAvm1& m, TFilter& f, const TAvmValue& v) { f.blurX = Clamped(m, v, 0, 255); }},
    {"blurY", [](TAvm1&, const TFilter& f) { return TAvmValue(f.blurY); },
     [](TAvm1& m, TFilter& f, const TAvmValue& v) { f.blurY = Clamped(m, v, 0, 255); }},
    {"strength", [](TAvm1&, const TFilter& f) { return TAvmValue(f.strength); },
     [](TAvm1& m, TFilter& f, const TAvmValue& v) { f.strength = Clamped(m, v, 0, 255); }},
    {"quality", [](TAvm1&, const TFilter& f) { return TAvmValue(double(f.passes)); },
     [](TAvm1& m, TFilter& f, const TAvmValue& v) { f.passes = int(Clamped(m, v, 0, 15)); }},
    {"inner", [](TAvm1&, const TFilter& f) { return TAvmValue(f.inner); },
     [](TAvm1& m, TFilter& f, const TAvmValue& v) { f.inner = m.ToBoolean(v); }},
    {"knockout", [](TAvm1&, const TFilter& f) { return TAvmValue(f.knockout); },
     [](TAvm1& m, TFilter& f, const TAvmValue& v) { f.knockout = m.ToBoolean(v); }},
    {"hideObject", [](TAvm1&, const TFilter& f) { return TAvmValue(f.hideObject); },
     [](TAvm1& m, TFilter& f, const TAvmValue& v) { f.hideObject = m.ToBoolean(v); }},
    {"highlightColor", [](TAvm1&, const TFilter& f) { return Rgb(f.highlight); },
     [](TAvm1& m, TFilter& f, const TAvmValue& v) { SetRgb(m, f.highlight, v); }},
    {"highlightAlpha", [](TAvm1&, const TFilter& f) { return Alpha(f.highlight); },
     [](TAvm1& m, TFilter& f, const TAvmValue& v) { SetAlpha(m, f.highlight, v); }},
    {"shadowColor", [](TAvm1&, const TFilter& f) { return Rgb(f.color); }, [](TAvm1& m, TFilter& f, const TAvmValue& v) { SetRgb(m, f.color, v); }},
    {"shadowAlpha", [](TAvm1&, const TFilter& f) { return Alpha(f.color); },
     [](TAvm1& m, TFilter& f, const TAvmValue& v) { SetAlpha(m, f.color, v); }},
    {"type", [](TAvm1&, const TFilter& f) { return BevelType(f); }, SetBevelType},
    {"colors", StopPart<0>, SetStopPart<0>},
    {"alphas", StopPart<1>, SetStopPart<1>},
    {"ratios", StopPart<2>, SetStopPart<2>},
    {"matrixX", [](TAvm1&, const TFilter& f) { return TAvmValue(double(f.matrixX)); },
     [](TAvm1& m, TFilter& f, const TAvmValue& v) { f.matrixX = int(Clamped(m, v, 0, 15)); }},
    {"matrixY", [](TAvm1&, const TFilter& f) { return TAvmValue(double(f.matrixY)); },
     [](TAvm1& m, TFilter& f, const TAvmValue& v) { f.matrixY = int(Clamped(m, v, 0, 15)); }},
    {"matrix", [](TAvm1& m, const TFilter& f) { return NumberArray(m, std::vector<double>(f.matrix.begin(), f.matrix.end())); },
     [](TAvm1& m, TFilter& f, const TAvmValue& v) {
       std::vector<double> values = Numbers(m, v);
       // The size comes from the filter, not from the array given, so "matrixX" and "matrixY" have
       // to be set before "matrix". For a 3 by 3 convolution, five numbers fill the first five of
       // nine entries and the rest stay 0; surplus numbers are dropped.
       size_t size = f.kind == TFilterKind::ColorMatrix ? 20 : size_t(f.matrixX) * size_t(f.matrixY);
       f.matrix.assign(size, 0);
       for (size_t i = 0; i < std::min(size, values.size()); ++i) f.matrix[i] = std::isfinite(values[i]) ? float(values[i]) : 0;
     }},
    {"divisor", [](TAvm1&, const TFilter& f) { return TAvmValue(f.divisor); },
     [](TAvm1& m, TFilter& f, const TAvmValue& v) { f.divisor = Clamped(m, v, -1e9, 1e9); }},
    {"bias", [](TAvm1&, const TFilter& f) { return TAvmValue(f.bias); },
     [](TAvm1& m, TFilter& f, const TAvmValue& v) { f.bias = Clamped(m, v, -1e9, 1e9); }},
    {"preserveAlpha", [](TAvm1&, const TFilter& f) { return TAvmValue(f.preserveAlpha); },
     [](TAvm1& m, TFilter& f, const TAvmValue& v) { f.preserveAlpha = m.ToBoolean(v); }},
    {"clamp", [](TAvm1&, const TFilter& f) { return TAvmValue(f.clamp); },
     [](TAvm1& m, TFilter& f, const TAvmValue& v) { f.clamp = m.ToBoolean(v); }},
};

// An unknown name gives the table's size, which is no valid index. The callers use the result
// directly, so each name listed in kClasses needs a row in kFields.
constexpr size_t FieldIndex(std::string_view name) {
  for (size_t i = 0; i < std::size(kFields); ++i)
    if (kFields[i].name == name) return i;
  return std::size(kFields);
}

// The classes: their kind, their defaults and their properties in the constructor's order.
struct TFilterClass {
  const char* name;
  TFilterKind kind;
  TFilter (*defaults)();
  // The order is visible to scripts, as it is the order of the constructor's parameters. The same
  // list decides which properties InstallFilters puts on the class's prototype.
  std::vector<const char*> fields;
};

// Every kind gets the distance of 4 and the angle of 45 degrees, even those that do not list these
// properties and so never show them to scripts.
TFilter Defaults(TFilterKind kind, TRgba color, double blur, double strength) {
  TFilter f;
  f.kind = kind;
  f.color = color;
  f.highlight = {255, 255, 255, 255};
  f.blurX = f.blurY = blur;
  f.strength = strength;
  f.distance = 4;
  f.angle = std::numbers::pi / 4;
  return f;
}

// A new kind needs a row here and a case in ConstructOf. In each row "colors" stands before
// "alphas" and "ratios", and the convolution's sizes before its matrix, because constructor
// arguments are applied in this order.
const TFilterClass kClasses[] = {
    {"DropShadowFilter", TFilterKind::DropShadow, [] { return Defaults(TFilterKind::DropShadow, {0, 0, 0, 255}, 4, 1); },
     {"distance", "angle", "color", "alpha", "blurX", "blurY", "strength", "quality", "inner", "knockout", "hideObject"}},
    {"BlurFilter", TFilterKind::Blur, [] { return Defaults(TFilterKind::Blur, {}, 4, 1); }, {"blurX", "blurY", "quality"}},
    {"GlowFilter", TFilterKind::Glow, [] { return Defaults(TFilterKind::Glow, {255, 0, 0, 255}, 6, 2); },
     {"color", "alpha", "blurX", "blurY", "strength", "quality", "inner", "knockout"}},
    {"BevelFilter", TFilterKind::Bevel,
     [] {
       TFilter f = Defaults(TFilterKind::Bevel, {0, 0, 0, 255}, 4, 1);
       // Sets the flag that BevelType reports as "inner" while onTop is clear.
       f.inner = true;
       return f;
     },
     {"distance", "angle", "highlightColor", "highlightAlpha", "shadowColor", "shadowAlpha", "blurX", "blurY", "strength",
      "quality", "type", "knockout"}},
    {"GradientGlowFilter", TFilterKind::GradientGlow, [] { return Defaults(TFilterKind::GradientGlow, {}, 4, 1); },
     {"distance", "angle", "colors", "alphas", "ratios", "blurX", "blurY", "strength", "quality", "type", "knockout"}},
    {"GradientBevelFilter", TFilterKind::GradientBevel,
     [] {
       TFilter f = Defaults(TFilterKind::GradientBevel, {}, 4, 1);
       f.inner = true;
       return f;
     },
     {"distance", "angle", "colors", "alphas", "ratios", "blurX", "blurY", "strength", "quality", "type", "knockout"}},
    {"ColorMatrixFilter", TFilterKind::ColorMatrix,
     [] {
       TFilter f = Defaults(TFilterKind::ColorMatrix, {}, 0, 1);
       // Four rows of five with ones at 0, 6, 12 and 18: each channel keeps its own value and
       // nothing is added, so the default filter leaves the picture unchanged.
       f.matrix = {1, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 1, 0};
       return f;
     },
     {"matrix"}},
    {"ConvolutionFilter", TFilterKind::Convolution,
     [] {
       TFilter f = Defaults(TFilterKind::Convolution, {0, 0, 0, 0}, 0, 1);
       f.preserveAlpha = true;
       return f;
     },
     {"matrixX", "matrixY", "matrix", "divisor", "bias", "preserveAlpha", "clamp", "color", "alpha"}},
};

// The search result is used without a check for the end, so the kind has to have a row in
// kClasses.
const TFilterClass& ClassOf(TFilterKind kind) {
  return *std::find_if(std::begin(kClasses), std::end(kClasses), [&](const TFilterClass& c) { return c.kind == kind; });
}

// A filter object of the class `flash.filters` now holds for the kind (scripts may replace it).
TAvmValue NewFilter(TAvm1& m, const TFilter& filter) {
  // The class is looked up on each call, not remembered from InstallFilters. If it or its
  // prototype is no longer an object, the result gets the plain object prototype but still carries
  // the filter. The script's constructor is not run; the data is copied straight in.
  TAvmValue cls = m.GetMember(m.GetMember(m.Get(m.global, "flash"), "filters"), ClassOf(filter.kind).name);
  TAvmValue proto = cls.IsObject() ? m.GetMember(cls, "prototype") : TAvmValue();
  TAvmObject* object = m.NewObject(proto.IsObject() ? proto.object : m.objectProto);
  auto data = std::make_unique<TFilterData>();
  data->filter = filter;
  object->host = std::move(data);
  return object;
}

// The signature of a native has no room for a kind, so each kind gets its own instance of this
// function, chosen in ConstructOf.
template <TFilterKind Kind>
TAvmValue FilterConstruct(TAvm1& m, const TAvmValue& self, TArgs args) {
  if (!self.IsObject()) return TAvmValue();
  const TFilterClass& c = ClassOf(Kind);
  auto data = std::make_unique<TFilterData>();
  data->filter = c.defaults();
  // Arguments match fields by position, and surplus ones are ignored. An undefined one keeps the
  // default: new BlurFilter(undefined, 10) leaves blurX at 4 and sets blurY to 10. Null is not
  // skipped but goes through the setter's conversion.
  for (size_t i = 0; i < std::min(args.size(), c.fields.size()); ++i)
    if (!args[i].IsUndefined()) kFields[FieldIndex(c.fields[i])].set(m, data->filter, args[i]);
  // Attached last, so the object gets its filter only after all arguments have been applied.
  self.object->host = std::move(data);
  return TAvmValue();
}

// The copy's class follows from the filter's kind, not from the object it is called on. Anything
// that holds no filter gives undefined.
TAvmValue FilterClone(TAvm1& m, const TAvmValue& self, TArgs) {
  TFilterData* f = FilterOf(self);
  return f ? NewFilter(m, f->filter) : TAvmValue();
}

// As with the constructors, a native cannot be told which property it serves, so there is one
// getter and one setter for each index into kFields.
template <size_t I>
TAvmValue FieldGet(TAvm1& m, const TAvmValue& self, TArgs) {
  TFilterData* f = FilterOf(self);
  return f ? kFields[I].get(m, f->filter) : TAvmValue();
}

// Changes only the filter in this script object; a clip's picture follows when the list is
// assigned through ClipSetFilters.
template <size_t I>
TAvmValue FieldSet(TAvm1& m, const TAvmValue& self, TArgs args) {
  if (TFilterData* f = FilterOf(self)) kFields[I].set(m, f->filter, Arg(args, 0));
  return TAvmValue();
}

template <size_t... I>
constexpr std::array<std::pair<TAvmNative, TAvmNative>, sizeof...(I)> Accessors(std::index_sequence<I...>) {
  // Expands to one getter and setter pair for each index, in table order, so kAccessors[i] belongs
  // to kFields[i].
  return {{{FieldGet<I>, FieldSet<I>}...}};
}

// The count is taken from kFields, so a new row gets its accessors without a change here.
constexpr auto kAccessors = Accessors(std::make_index_sequence<std::size(kFields)>());

// Turns a kind known only at run time into the constructor compiled for it; a kind without a case
// gives null.
constexpr TAvmNative ConstructOf(TFilterKind kind) {
  switch (kind) {
    case TFilterKind::DropShadow: return FilterConstruct<TFilterKind::DropShadow>;
    case TFilterKind::Blur: return FilterConstruct<TFilterKind::Blur>;
    case TFilterKind::Glow: return FilterConstruct<TFilterKind::Glow>;
    case TFilterKind::Bevel: return FilterConstruct<TFilterKind::Bevel>;
    case TFilterKind::GradientGlow: return FilterConstruct<TFilterKind::GradientGlow>;
    case TFilterKind::GradientBevel: return FilterConstruct<TFilterKind::GradientBevel>;
    case TFilterKind::ColorMatrix: return FilterConstruct<TFilterKind::ColorMatrix>;
    case TFilterKind::Convolution: return FilterConstruct<TFilterKind::Convolution>;
  }
  return nullptr;
}

}  // namespace

// A clip's filters read as new objects, so that changing them changes nothing until the list
// is set again; set, the filter objects of an array become the list drawn (others are skipped).
TAvmValue ClipFilters(TAvm1& m, const TAvmValue& self, TArgs) {
  TMovieClip* c = m.ClipOf(self);
  if (!c) return TAvmValue();
  std::vector<TAvmValue> elements;
  // A null list stands for no filters, and the script then gets an empty array, not undefined.
  if (const TFilterList& list = m.Player().DisplayOf(*c).filters)
    for (const TFilter& f : *list) elements.push_back(NewFilter(m, f));
  return m.NewArray(std::move(elements));
}

TAvmValue ClipSetFilters(TAvm1& m, const TAvmValue& self, TArgs args) {
  TMovieClip* c = m.ClipOf(self);
  if (!c) return TAvmValue();
  // A new list is built and swapped in whole, so the old one is never altered while something else
  // may still hold it.
  auto list = std::make_shared<std::vector<TFilter>>();
  TAvmValue array = Arg(args, 0);
  if (array.IsObject())
    for (size_t i = 0, n = m.ArrayLength(array.object); i < n; ++i)
      if (TFilterData* f = FilterOf(m.Element(array.object, int64_t(i)))) list->push_back(f->filter);
  // An empty list is stored as null, so assigning undefined, an empty array or an array without
  // filter objects removes the clip's filters.
  m.Player().DisplayOf(*c).filters = list->empty() ? nullptr : TFilterList(std::move(list));
  return TAvmValue();
}

void InstallFilters(TAvm1& m) {
  TAvmObject* package = m.Package("filters");
  // The base constructor does nothing, so a bare BitmapFilter holds no filter and its clone gives
  // undefined.
  TAvmObject* base = m.NewClassIn(package, "BitmapFilter", [](TAvm1&, const TAvmValue&, TArgs) { return TAvmValue(); },
                                  {{"clone", FilterClone}}, 0);
  TAvmObject* baseProto = m.Get(base, "prototype").object;
  for (const TFilterClass& c : kClasses) {
    TAvmObject* cls = m.NewClassIn(package, c.name, ConstructOf(c.kind), {{"clone", FilterClone}}, 0);
    TAvmObject* proto = m.Get(cls, "prototype").object;
    // Links each class's prototype to the base one, so its objects also count as BitmapFilter and
    // inherit from it.
    proto->proto = baseProto;
    // Only the listed fields become properties: a BlurFilter object has no "color", although its
    // filter data holds one.
    for (const char* name : c.fields) {
      size_t i = FieldIndex(name);
      TAvmProperty& p = proto->SetOwn(name, TAvmValue(), 0);
      // The accessors sit on the prototype and find the filter through self, so one pair serves
      // every object of the class.
      p.getter = m.NewNative(kAccessors[i].first);
      p.setter = m.NewNative(kAccessors[i].second);
    }
  }
}
