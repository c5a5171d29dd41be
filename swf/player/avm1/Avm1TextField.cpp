// The TextField class: text fields of the display list (from the movie or createTextField) as
// scripts read and change them. A change of text lays the field out again, and a field bound to
// a variable shows that variable's value from frame to frame.
#include "Avm1Builtins.h"
#include "Avm1TextField.h"

#include "Avm1Machine.h"
#include "Avm1Selection.h"
#include "Avm1TextFormat.h"
#include "SwfPlayer.h"

#include <cmath>

namespace {

// An index past the end gives undefined, so a setter called without an argument writes undefined
// instead of reading beyond the span.
TAvmValue Arg(std::span<const TAvmValue> args, size_t i) { return i < args.size() ? args[i] : TAvmValue(); }

// What a field's script object keeps: where the field is, and the settings scripts may give that
// the field's tag does not hold.
struct TFieldLink final : TAvmHostData {
  // Both pointers are weak: a script may hold the object long after the field is removed without
  // keeping field or clip alive. FieldOf then fails, and the natives treat the object as no field.
  std::weak_ptr<TMovieClip> parent;
  std::weak_ptr<TTextField> field;
  // Keyed by the names in kSettings. A name that is absent has not been written by a script, and
  // GetSetting answers with its initial value.
  std::map<std::string, TAvmValue> values;
  // The two ends may be in either order or lie beyond the text, so ReplaceSel sorts and clamps
  // them before use.
  TFieldSelection selection;
  TTextFormat newFormat;  // what text given from now on is set in
  std::vector<TTextFormat> formats;  // one for each character of `formatted`
  // The plain text `formats` was built for; FormatsOf compares it with the current text to tell
  // whether the formats still fit.
  std::u16string formatted;

  // A setting such as styleSheet keeps whatever object the script gave, so the objects in `values`
  // are reported from here.
  void ForEachObject(const std::function<void(TAvmObject*)>& visit) const override {
    for (auto& [name, value] : values) visit(value.object);
  }
};

// A live field: its holder, its place on the holder's list and its state.
struct TFieldRef {
  // Plain references: FieldOf drops its locks on return, so a TFieldRef is for use within one
  // native call and goes stale once the entry leaves the list.
  TMovieClip& parent;
  int32_t depth;
  TDisplayObject& object;
  TTextField& field;
  TFieldLink& link;
};

// A value counts as a live field when its host is a TFieldLink, both weak pointers still lock, and
// the holder's list still has that very field. Comparing the pointer rather than a stored depth
// means that another field put at the same depth is not mistaken for this one, and the depth
// returned is the current one.
std::optional<TFieldRef> FieldOf(const TAvmValue& self) {
  auto* link = self.IsObject() ? dynamic_cast<TFieldLink*>(self.object->host.get()) : nullptr;
  if (!link) return std::nullopt;
  auto parent = link->parent.lock();
  auto field = link->field.lock();
  if (!parent || !field) return std::nullopt;
  for (auto& [depth, object] : parent->displayList)
    if (object.field == field) return TFieldRef{*parent, depth, object, *field, *link};
  return std::nullopt;
}

// Packs the color as 0xRRGGBB and drops alpha: 255, 128, 0 gives 16744448.
double Rgb(const TRgba& c) { return double(c.r << 16 | c.g << 8 | c.b); }

// The position of a name is the number kept in `edit.align`. FormatOfTag reads it that way and
// ShowFormat writes it back, so the order must not change.
const char* const kAlignNames[] = {"left", "right", "center", "justify"};

// The format the field's tag gives its text.
TTextFormat FormatOfTag(const TEditText& edit, const TFontTable& fonts) {
  // The result becomes the field's new-text format, and FormatsOf dereferences font, size, color,
  // bold, italic and underline without a test, so these need a value here whatever the tag holds.
  TTextFormat f;
  auto font = fonts.find(edit.fontId);
  bool known = font != fonts.end();
  f.font = known ? font->second->name : "Times New Roman";
  // Tag measures are in twips, twenty to the pixel: a height of 240 is size 12.
  f.size = edit.height / 20;
  f.color = uint32_t(Rgb(edit.color));
  f.bold = known && font->second->bold;
  f.italic = known && font->second->italic;
  f.underline = f.bullet = f.kerning = false;
  f.url = f.target = "";
  f.align = kAlignNames[edit.align & 3];
  f.leftMargin = edit.leftMargin / 20;
  f.rightMargin = edit.rightMargin / 20;
  f.indent = edit.indent / 20;
  f.leading = edit.leading / 20;
  f.blockIndent = 0;
  f.tabStops = std::vector<int32_t>();
  f.letterSpacing = 0;
  return f;
}

// Makes the script object on the first request and keeps it in the field, so later lookups give
// the same object and script properties put on it last. The prototype matters on that first
// request alone. The clip must be owned by a shared_ptr for the weak link to lock.
TAvmObject* FieldObject(TAvm1& m, TMovieClip& parent, TDisplayObject& object, TAvmObject* prototype) {
  TTextField& field = *object.field;
  if (!field.object) {
    // Stored before the calls below, so that a lookup of this field while they run finds this
    // object and does not make a second one.
    field.object = m.NewObject(prototype);
    auto link = std::make_unique<TFieldLink>();
    link->parent = parent.weak_from_this();
    link->field = object.field;
    link->newFormat = FormatOfTag(field.edit, m.Player().Movie().fonts);
    field.object->host = std::move(link);
    TAvmValue self(field.object);
    // Order matters: initialize gives the object its addListener method, which the next line
    // calls. The field then listens to itself, so handlers defined on it hear its own broadcasts.
    m.CallMethod(m.Get(m.global, "AsBroadcaster"), "initialize", {&self, 1});
    m.CallMethod(self, "addListener", {&self, 1});
  }
  return field.object;
}

// Puts a new shape in place of the old one. Code that changes `edit` in a way that shows must call
// this, since drawing bounds and textWidth come from the shape and not from `edit`.
void Relayout(TAvm1& m, TFieldRef& f) {
  f.object.shape = std::make_shared<TShape>(LayoutEditText(f.field.edit, m.Player().Movie().fonts));
}

// The text without markup: an HTML field's runs joined, with '\r' between paragraphs as the
// reference player gives them.
std::u16string PlainText(const TEditText& edit) {
  if (!edit.html) return edit.text;
  std::u16string out;
  // The default run is enough as a starting format, because just the characters of each run are
  // used.
  for (const TTextRun& run : ParseHtmlText(edit.text, TTextRun{})) out += run.text;
  for (char16_t& c : out)
    if (c == u'\n') c = u'\r';
  return out;
}

// Lets plain text be stored in an HTML field without its characters being read as markup: "R&D"
// grows from three characters to seven. Quotes stay as they are, since the result stands between
// tags and not inside an attribute.
std::u16string EscapeHtml(const std::u16string& text) {
  std::u16string out;
  for (char16_t c : text) {
    switch (c) {
      case u'&': out += u"&amp;"; break;
      case u'<': out += u"&lt;"; break;
      case u'>': out += u"&gt;"; break;
      default: out += c;
    }
  }
  return out;
}

// `variable` as a holder and a name: "a.b.c" and "/a/b:c" name c of the clip a.b; a plain name
// belongs to the field's own clip.
std::pair<TMovieClip*, std::string> VariableOf(TAvm1& m, TMovieClip& parent, const std::string& variable) {
  // Splits at the last dot or colon, so "a.b.c" gives the path "a.b", resolved from the field's
  // own clip, and the name "c". Callers test the holder for null before using it.
  size_t split = variable.find_last_of(".:");
  if (split == std::string::npos) return {&parent, variable};
  return {m.ResolveTarget(&parent, variable.substr(0, split)), variable.substr(split + 1)};
}

// The common path for text, htmlText, replaceSel and replaceText: store, lay out, then pass the
// text to the bound variable. `html` says that the text given is already markup.
void SetText(TAvm1& m, TFieldRef& f, const std::u16string& text, bool html) {
  // Escaping is needed just when plain text enters an HTML field. Markup given to a field that is
  // not HTML is stored as it stands, and its tags count as ordinary characters.
  f.field.edit.text = f.field.edit.html && !html ? EscapeHtml(text) : text;
  Relayout(m, f);
  if (f.field.edit.variableName.empty()) return;
  auto [holder, name] = VariableOf(m, f.parent, f.field.edit.variableName);
  // Without this, the next ShowVariable would find the variable's old value and put the old text
  // back. The plain text is read back from the field so that markup does not reach the variable.
  if (holder) m.Set(m.ClipObject(*holder), name, Narrow(PlainText(f.field.edit), m.Version()));
}

// --- properties ----------------------------------------------------------------------------------------

using TGet = TAvmValue (*)(TAvm1&, TFieldRef&);
using TSet = void (*)(TAvm1&, TFieldRef&, const TAvmValue&);

// The accessor is a template argument, so each instance is an ordinary function that fits
// TAvmNative, and the check for a live field is written once. A field that is gone reads as
// undefined.
template <TGet Read>
TAvmValue Getter(TAvm1& m, const TAvmValue& self, std::span<const TAvmValue>) {
  auto f = FieldOf(self);
  return f ? Read(m, *f) : TAvmValue();
}

// Counterpart of Getter: on a field that is gone the write does nothing.
template <TSet Write>
TAvmValue Setter(TAvm1& m, const TAvmValue& self, std::span<const TAvmValue> args) {
  if (auto f = FieldOf(self)) Write(m, *f, Arg(args, 0));
  return TAvmValue();
}

// A bound field shows its variable's value once that is set.
void ShowVariable(TAvm1& m, TMovieClip& parent, TDisplayObject& object) {
  TTextField& field = *object.field;
  auto [holder, name] = VariableOf(m, parent, field.edit.variableName);
  // The path names no clip at present, so the field keeps the text it has.
  if (!holder) return;
  TAvmObject* scope = m.ClipObject(*holder);
  TAvmValue value = m.Get(scope, name);
  std::u16string shown = PlainText(field.edit);
  // A variable without a value takes the field's text instead, which is how the initial text
  // reaches the variable. An empty field leaves the variable undefined.
  if (value.IsUndefined()) {
    if (!shown.empty()) m.Set(scope, name, Narrow(shown, m.Version()));
    return;
  }
  std::u16string text = Wide(m.ToString(value), m.Version());
  // Bound fields are checked again and again, so an unchanged value must not cost a new layout.
  if (text == shown) return;
  // Stored directly rather than through SetText, which would write the value back to the variable
  // it has just come from. The value counts as plain text, so an HTML field gets it escaped.
  field.edit.text = field.edit.html ? EscapeHtml(text) : text;
  object.shape = std::make_shared<TShape>(LayoutEditText(field.edit, m.Player().Movie().fonts));
}

// Looks at the variable first, so a script that sets the variable and then reads `text` gets the
// new value without waiting for UpdateBoundFields.
TAvmValue GetText(TAvm1& m, TFieldRef& f) {
  if (!f.field.edit.variableName.empty()) ShowVariable(m, f.parent, f.object);
  return Narrow(PlainText(f.field.edit), m.Version());
}
void PutText(TAvm1& m, TFieldRef& f, const TAvmValue& v) { SetText(m, f, Wide(m.ToString(v), m.Version()), false); }
// An HTML field gives its stored markup, another field its text without escaping.
TAvmValue GetHtmlText(TAvm1& m, TFieldRef& f) { return Narrow(f.field.edit.html ? f.field.edit.text : PlainText(f.field.edit), m.Version()); }
void PutHtmlText(TAvm1& m, TFieldRef& f, const TAvmValue& v) { SetText(m, f, Wide(m.ToString(v), m.Version()), true); }
// Counts UTF-16 units without markup, so a character outside the basic plane counts as two.
TAvmValue GetLength(TAvm1&, TFieldRef& f) { return double(PlainText(f.field.edit).size()); }

// An empty name means the field is not bound, which scripts see as null.
TAvmValue GetVariable(TAvm1&, TFieldRef& f) {
  return f.field.edit.variableName.empty() ? TAvmValue::Null() : TAvmValue(f.field.edit.variableName);
}
// Null or undefined unbinds the field. The text is not touched here; the next GetText or
// UpdateBoundFields brings field and variable together.
void PutVariable(TAvm1& m, TFieldRef& f, const TAvmValue& v) {
  f.field.edit.variableName = v.IsNullish() ? std::string() : m.ToString(v);
}

// The pointer to member is a template argument, so one pair of functions serves the flags of
// TEditText that scripts can reach.
template <bool TEditText::*Flag>
TAvmValue GetFlag(TAvm1&, TFieldRef& f) { return f.field.edit.*Flag; }
template <bool TEditText::*Flag>
void PutFlag(TAvm1& m, TFieldRef& f, const TAvmValue& v) {
  f.field.edit.*Flag = m.ToBoolean(v);
  Relayout(m, f);
}

// Wraps the number to 32 bits and drops the top byte, with alpha fixed at opaque: 0x123456 gives
// 18, 52, 86, and -1 gives white.
TRgba RgbOf(TAvm1& m, const TAvmValue& v) {
  uint32_t n = uint32_t(ToInt32(m.ToNumber(v)));
  return {uint8_t(n >> 16), uint8_t(n >> 8), uint8_t(n), 255};
}
TAvmValue GetTextColor(TAvm1&, TFieldRef& f) { return Rgb(f.field.edit.color); }
void PutTextColor(TAvm1& m, TFieldRef& f, const TAvmValue& v) {
  f.field.edit.color = RgbOf(m, v);
  Relayout(m, f);
}

// Settings kept beside the tag's: a default, and how a value given is stored.
enum class TKeep : uint8_t { Value, Boolean, Color, Number, Index };
// `initial` is a function and not a value because a default may depend on the field, as Background
// does.
struct TSetting {
  const char* name;
  TAvmValue (*initial)(TFieldRef&);
  TKeep keep;
};

TAvmValue White(TFieldRef&) { return 16777215.0; }
TAvmValue Black(TFieldRef&) { return 0.0; }
TAvmValue Yes(TFieldRef&) { return true; }
TAvmValue No(TFieldRef&) { return false; }
TAvmValue NullValue(TFieldRef&) { return TAvmValue::Null(); }
TAvmValue Undefined(TFieldRef&) { return TAvmValue(); }
TAvmValue One(TFieldRef&) { return 1.0; }
TAvmValue Zero(TFieldRef&) { return 0.0; }
TAvmValue Dynamic(TFieldRef&) { return "dynamic"; }
TAvmValue NoAutoSize(TFieldRef&) { return "none"; }
TAvmValue Normal(TFieldRef&) { return "normal"; }
TAvmValue Pixel(TFieldRef&) { return "pixel"; }
// Follows the field's border until a script writes `background` itself; from then on the stored
// value wins.
TAvmValue Background(TFieldRef& f) { return f.field.edit.border; }

// Entries are found by name through SettingIndex, so their order is free. PutSetting stores a
// value without a new layout; a property that must change the drawing needs its own setter, as
// textColor has.
constexpr TSetting kSettings[] = {
    {"backgroundColor", White, TKeep::Color}, {"borderColor", Black, TKeep::Color},
    {"background", Background, TKeep::Boolean}, {"selectable", Yes, TKeep::Boolean},
    {"condenseWhite", No, TKeep::Boolean},     {"mouseWheelEnabled", Yes, TKeep::Boolean},
    {"maxChars", NullValue, TKeep::Value},      {"restrict", NullValue, TKeep::Value},
    {"type", Dynamic, TKeep::Value},            {"autoSize", NoAutoSize, TKeep::Value},
    {"tabIndex", Undefined, TKeep::Index},      {"styleSheet", Undefined, TKeep::Value},
    {"scroll", One, TKeep::Number},             {"maxscroll", One, TKeep::Value},
    {"bottomScroll", One, TKeep::Value},        {"hscroll", Zero, TKeep::Number},
    {"maxhscroll", Zero, TKeep::Value},         {"antiAliasType", Normal, TKeep::Value},
    {"gridFitType", Pixel, TKeep::Value},       {"sharpness", Zero, TKeep::Number},
    {"thickness", Zero, TKeep::Number},
};

template <size_t Index>
TAvmValue GetSetting(TAvm1&, TFieldRef& f) {
  const TSetting& s = kSettings[Index];
  auto it = f.link.values.find(s.name);
  return it != f.link.values.end() ? it->second : s.initial(f);
}

// Converts the value on writing, so later reads need no conversion and give what was kept rather
// than what was passed.
template <size_t Index>
void PutSetting(TAvm1& m, TFieldRef& f, const TAvmValue& v) {
  const TSetting& s = kSettings[Index];
  TAvmValue stored = v;
  switch (s.keep) {
    case TKeep::Boolean: stored = m.ToBoolean(v); break;
    case TKeep::Color: stored = Rgb(RgbOf(m, v)); break;
    case TKeep::Number: stored = m.ToNumber(v); break;
    // Undefined is kept so that a script can clear the index. Other values wrap to an unsigned
    // 32-bit number: -1 becomes 4294967295.
    case TKeep::Index: stored = v.IsUndefined() ? v : TAvmValue(double(ToUint32(m.ToNumber(v)))); break;
    case TKeep::Value: break;
  }
  f.link.values[s.name] = stored;
}

// Extent of the laid-out text in pixels, from the shape's drawn bounds.
TAvmValue TextExtent(TFieldRef& f, bool height) {
  // Nothing has been laid out yet, so the extent is zero.
  if (!f.object.shape) return 0.0;
  const TSwfRect& r = f.object.shape->bounds;
  // Widening to double before subtracting keeps extreme bounds from overflowing an integer.
  return (height ? double(r.yMax) - r.yMin : double(r.xMax) - r.xMin) / 20;
}
TAvmValue GetTextWidth(TAvm1&, TFieldRef& f) { return TextExtent(f, false); }
TAvmValue GetTextHeight(TAvm1&, TFieldRef& f) { return TextExtent(f, true); }

// Display properties of the field's place on its holder's list.
TAvmValue GetX(TAvm1&, TFieldRef& f) { return f.object.matrix.tx / 20; }
TAvmValue GetY(TAvm1&, TFieldRef& f) { return f.object.matrix.ty / 20; }
void PutX(TAvm1& m, TFieldRef& f, const TAvmValue& v) {
  // NaN and infinities leave the position alone. Others are rounded to a whole twip: 10.33 is
  // stored as 207 and reads back as 10.35.
  if (double x = m.ToNumber(v); std::isfinite(x)) f.object.matrix.tx = std::round(x * 20);
}
void PutY(TAvm1& m, TFieldRef& f, const TAvmValue& v) {
  if (double y = m.ToNumber(v); std::isfinite(y)) f.object.matrix.ty = std::round(y * 20);
}
// The box as it appears in the holder: the length of the matrix's x axis is the scale, so rotation
// alone does not change the width. A box of 2000 twips with a = 1.5 and b = 0 gives 150.
TAvmValue GetWidth(TAvm1&, TFieldRef& f) {
  const TSwfRect& r = f.field.edit.bounds;
  return (double(r.xMax) - r.xMin) * std::hypot(f.object.matrix.a, f.object.matrix.b) / 20;
}
TAvmValue GetHeight(TAvm1&, TFieldRef& f) {
  const TSwfRect& r = f.field.edit.bounds;
  return (double(r.yMax) - r.yMin) * std::hypot(f.object.matrix.c, f.object.matrix.d) / 20;
}
// Moves the right edge of the text box and keeps the left, leaving the matrix alone. The new
// layout then fits the text to the new box. Negative and non-finite widths leave the box as it is.
void PutWidth(TAvm1& m, TFieldRef& f, const TAvmValue& v) {
  if (double w = m.ToNumber(v); std::isfinite(w) && w >= 0) f.field.edit.bounds.xMax = f.field.edit.bounds.xMin + ScriptTwips(w * 20);
  Relayout(m, f);
}
void PutHeight(TAvm1& m, TFieldRef& f, const TAvmValue& v) {
  if (double h = m.ToNumber(v); std::isfinite(h) && h >= 0) f.field.edit.bounds.yMax = f.field.edit.bounds.yMin + ScriptTwips(h * 20);
  Relayout(m, f);
}
TAvmValue GetVisible(TAvm1&, TFieldRef& f) { return f.object.visible; }
void PutVisible(TAvm1& m, TFieldRef& f, const TAvmValue& v) {
  f.object.visible = m.ToBoolean(v);
  // A field that has just been hidden must not keep the focus.
  if (!f.object.visible) FocusLeavesObject(m, f.field.object);
}
// The multiplier counts 256 as full, so 128 reads as 50.
TAvmValue GetAlpha(TAvm1&, TFieldRef& f) { return f.object.colorTransform.mult[3] * 100.0 / 256; }
TAvmValue GetName(TAvm1&, TFieldRef& f) { return f.object.name; }
void PutName(TAvm1& m, TFieldRef& f, const TAvmValue& v) { f.object.name = m.ToString(v); }
TAvmValue GetParent(TAvm1& m, TFieldRef& f) { return m.ClipObject(f.parent); }
TAvmValue GetTarget(TAvm1& m, TFieldRef& f) { return m.ClipPath(f.parent) + "." + f.object.name; }
// As a setter it makes writes to read-only properties do nothing.
void Ignore(TAvm1&, TFieldRef&, const TAvmValue&) {}

// --- methods -------------------------------------------------------------------------------------------

TAvmValue GetDepth(TAvm1&, const TAvmValue& self, std::span<const TAvmValue>) {
  auto f = FieldOf(self);
  // Undoes the shift that CreateTextField adds, so scripts see the depth they gave.
  return f ? TAvmValue(double(f->depth - kScriptDepthOffset)) : TAvmValue();
}

// Takes the field off its holder's list; the script object may live on, but FieldOf no longer
// finds a field for it. Fields at negative list depths are refused.
TAvmValue RemoveTextField(TAvm1& m, const TAvmValue& self, std::span<const TAvmValue>) {
  auto f = FieldOf(self);
  if (!f || f->depth < 0) return TAvmValue();
  FocusLeavesObject(m, f->field.object);
  // Looked up again because giving up the focus may already have removed the field or changed the
  // list, which would leave `f` stale.
  if (auto again = FieldOf(self)) again->parent.displayList.erase(again->depth);
  return TAvmValue();
}

// replaceSel(text): the selected characters become the text, and the caret follows it.
TAvmValue ReplaceSel(TAvm1& m, const TAvmValue& self, std::span<const TAvmValue> args) {
  auto f = FieldOf(self);
  if (!f || args.empty()) return TAvmValue();
  std::u16string text = PlainText(f->field.edit), given = Wide(m.ToString(args[0]), m.Version());
  TFieldSelection& s = f->link.selection;
  // Sorts and clamps the selection. In "hello" with begin 4 and end 1, replacing with "i" takes
  // characters 1 up to 4, gives "hio" and leaves the caret at 2.
  size_t from = std::min(size_t(std::max(0, std::min(s.begin, s.end))), text.size());
  size_t to = std::min(size_t(std::max(0, std::max(s.begin, s.end))), text.size());
  text.replace(from, to - from, given);
  s.begin = s.end = int(from + given.size());
  SetText(m, *f, text, false);
  return TAvmValue();
}

// replaceText(begin, end, text): the characters from begin up to end become the text.
TAvmValue ReplaceText(TAvm1& m, const TAvmValue& self, std::span<const TAvmValue> args) {
  auto f = FieldOf(self);
  if (!f || args.size() < 3) return TAvmValue();
  std::u16string text = PlainText(f->field.edit);
  double begin = m.ToNumber(args[0]), end = m.ToNumber(args[1]);
  // Written as negated comparisons so that NaN is refused along with negative and reversed ranges.
  if (!(begin >= 0) || !(end >= begin)) return TAvmValue();
  // Limited while still a double, since casting an infinite or huge value to size_t is undefined.
  // For "hello", an end of 99 becomes 5.
  size_t from = size_t(std::min(begin, double(text.size()))), to = size_t(std::min(end, double(text.size())));
  text.replace(from, to - from, Wide(m.ToString(args[2]), m.Version()));
  SetText(m, *f, text, false);
  return TAvmValue();
}

// A live field gives its target path, such as its clip's path, a dot and its name; an object whose
// field is gone gives the generic text.
TAvmValue FieldToString(TAvm1& m, const TAvmValue& self, std::span<const TAvmValue>) {
  auto f = FieldOf(self);
  return f ? GetTarget(m, *f) : TAvmValue("[object Object]");
}

// createTextField(name, depth, x, y, width, height): an empty field in the device font.
TAvmValue CreateTextField(TAvm1& m, const TAvmValue& self, std::span<const TAvmValue> args) {
  TMovieClip* clip = m.ClipOf(self);
  if (!clip || args.size() < 6) return TAvmValue();
  double numbers[5];
  // The numbers are depth, x, y, width and height in that order. They are checked together before
  // the list is touched, so a bad argument leaves an object already at that depth in place.
  for (size_t i = 0; i < 5; ++i) numbers[i] = m.ToNumber(args[i + 1]);
  for (double n : numbers)
    if (!std::isfinite(n)) return TAvmValue();
  // Clamping as a double keeps the cast in range, and the cast drops a fraction: 3.7 becomes 3.
  // The offset then turns the script depth into the list's own.
  int32_t depth = int32_t(std::clamp(numbers[0], -16384.0, 2130690045.0)) + kScriptDepthOffset;
  // A depth holds one object, so the old one goes first, a clip through the player. Erasing by
  // depth rather than by iterator still works if RemoveScriptClip has already taken the entry off.
  if (auto it = clip->displayList.find(depth); it != clip->displayList.end()) {
    if (it->second.clip) m.Player().RemoveScriptClip(*it->second.clip);
    clip->displayList.erase(depth);
  }
  TDisplayObject& object = clip->displayList[depth];
  object.kind = TCharacterKind::Shape;
  object.name = m.ToString(args[0]);
  object.matrix.tx = std::round(numbers[1] * 20);
  object.matrix.ty = std::round(numbers[2] * 20);
  object.field = std::make_shared<TTextField>();
  TEditText& edit = object.field->edit;
  // Negative sizes become an empty box. The box starts at zero because the matrix carries the
  // position.
  edit.bounds = {0, ScriptTwips(std::max(numbers[3], 0.0) * 20), 0, ScriptTwips(std::max(numbers[4], 0.0) * 20)};
  object.shape = std::make_shared<TShape>(LayoutEditText(edit, m.Player().Movie().fonts));
  // Finds the new field by name and makes its script object, so the name and field must be in
  // place by now. This happens in each version, though before 8 the caller gets undefined.
  TAvmValue created = m.FieldNamed(*clip, object.name);
  return m.Version() >= 8 ? created : TAvmValue();
}

// Serves as the TextField constructor. It attaches no TFieldLink, so an object without a display
// field is not taken for one by the natives.
TAvmValue Nothing(TAvm1&, const TAvmValue&, std::span<const TAvmValue>) { return TAvmValue(); }

// --- text formats ---------------------------------------------------------------------------------------

// The format of each character: text given as plain text is in the new-text format, HTML text
// in what its tags say over it; formats set later stay until the text changes.
std::vector<TTextFormat>& FormatsOf(TFieldRef& f) {
  TFieldLink& link = f.link;
  std::u16string text = PlainText(f.field.edit);
  // While the text is the same, formats given by setTextFormat are kept; a different text throws
  // them away and builds new ones.
  if (text == link.formatted && link.formats.size() == text.size()) return link.formats;
  link.formatted = text;
  link.formats.assign(text.size(), link.newFormat);
  if (!f.field.edit.html) return link.formats;
  const TTextFormat& base = link.newFormat;
  // Hands the new-text format to the parser as its starting state, so characters that no tag
  // changes come out in that format. The dereferences rely on FormatOfTag having set these.
  TTextRun plain;
  plain.face = *base.font;
  plain.heightTwips = *base.size * 20;
  plain.color = {uint8_t(*base.color >> 16), uint8_t(*base.color >> 8), uint8_t(*base.color), 255};
  plain.bold = *base.bold;
  plain.italic = *base.italic;
  plain.underline = *base.underline;
  size_t i = 0;
  for (const TTextRun& run : ParseHtmlText(f.field.edit.text, plain)) {
    // Starts from the base because a run carries no margins, alignment or the like.
    TTextFormat format = base;
    format.font = run.face;
    format.size = run.heightTwips / 20;
    format.color = uint32_t(Rgb(run.color));
    format.bold = run.bold;
    format.italic = run.italic;
    format.underline = run.underline;
    // Runs come in text order and PlainText swaps characters one for one, so `i` matches the
    // character's place in `formatted`. The bound guards the vector's end.
    for (size_t n = 0; n < run.text.size() && i < link.formats.size(); ++n) link.formats[i++] = format;
  }
  return link.formats;
}

// The characters that index arguments name: none for all, one index for one character, two for
// the range from the first up to the second.
std::pair<size_t, size_t> FormatRange(TAvm1& m, size_t length, std::span<const TAvmValue> indexes) {
  if (indexes.empty()) return {0, length};
  // Clamps to 0 through length, so a range can end at the text's end but not beyond it.
  auto index = [&](const TAvmValue& v) { return size_t(std::clamp(ScriptInt(m.ToNumber(v)), 0, int(length))); };
  size_t begin = index(indexes[0]);
  // With length 5, the single index 2 gives {2, 3}, while 5 gives {5, 5}, an empty range.
  size_t end = indexes.size() > 1 ? index(indexes[1]) : std::min(begin + 1, length);
  // A reversed pair becomes empty instead of being swapped: 3 and 1 give {3, 3}.
  return {begin, std::max(begin, end)};
}

// getTextFormat([begin[, end]]): the settings all characters of the range share.
TAvmValue GetTextFormat(TAvm1& m, const TAvmValue& self, std::span<const TAvmValue> args) {
  auto f = FieldOf(self);
  if (!f) return TAvmValue();
  std::vector<TTextFormat>& formats = FormatsOf(*f);
  auto [begin, end] = FormatRange(m, formats.size(), args.first(std::min<size_t>(args.size(), 2)));
  TTextFormat shared;
  if (begin < end) {
    // Starts with the first character's format and lets KeepCommon reduce it against each
    // following one. An empty range skips this and gives a format with no settings.
    shared = formats[begin];
    for (size_t i = begin + 1; i < end; ++i) KeepCommon(shared, formats[i]);
  }
  return NewTextFormat(m, shared);
}

// What a format set on all the text changes in how the field is drawn.
void ShowFormat(TEditText& edit, const TTextFormat& format) {
  // Settings the format leaves out do not touch the field. The limit of 1000 pixels gives at most
  // 20000 twips, which fits the 16-bit height.
  if (format.size) edit.height = uint16_t(std::clamp(*format.size, 1, 1000) * 20);
  if (format.color) edit.color = {uint8_t(*format.color >> 16), uint8_t(*format.color >> 8), uint8_t(*format.color), 255};
  // A name that matches none of the four leaves the alignment as it was.
  for (uint8_t i = 0; i < std::size(kAlignNames); ++i)
    if (format.align == kAlignNames[i]) edit.align = i;
  // Clamped before multiplying, so a huge margin from a script cannot overflow.
  auto twips = [](int32_t pixels) { return std::clamp(pixels, -1000, 1000) * 20; };
  if (format.leftMargin) edit.leftMargin = twips(*format.leftMargin);
  if (format.rightMargin) edit.rightMargin = twips(*format.rightMargin);
  if (format.indent) edit.indent = twips(*format.indent);
  if (format.leading) edit.leading = twips(*format.leading);
}

// setTextFormat([begin[, end],] format)
TAvmValue SetTextFormat(TAvm1& m, const TAvmValue& self, std::span<const TAvmValue> args) {
  auto f = FieldOf(self);
  // The format is the last argument, whatever number of indexes comes before it.
  const TTextFormat* given = args.empty() ? nullptr : TextFormatOf(args.back());
  if (!f || !given) return TAvmValue();
  std::vector<TTextFormat>& formats = FormatsOf(*f);
  auto [begin, end] = FormatRange(m, formats.size(), args.first(std::min<size_t>(args.size() - 1, 2)));
  for (size_t i = begin; i < end; ++i) ApplyFormat(formats[i], *given);
  // The field has one height, color and alignment for its whole text, so only a format covering
  // all of it reaches the drawing. A partial one stays in `formats`, where getTextFormat reads it.
  if (begin == 0 && end == formats.size() && end > 0) {
    ShowFormat(f->field.edit, *given);
    Relayout(m, *f);
  }
  return TAvmValue();
}

TAvmValue GetNewTextFormat(TAvm1& m, const TAvmValue& self, std::span<const TAvmValue>) {
  auto f = FieldOf(self);
  return f ? TAvmValue(NewTextFormat(m, f->link.newFormat)) : TAvmValue();
}

TAvmValue SetNewTextFormat(TAvm1& m, const TAvmValue& self, std::span<const TAvmValue> args) {
  auto f = FieldOf(self);
  const TTextFormat* given = args.empty() ? nullptr : TextFormatOf(args[0]);
  // Applies to text given later; formats FormatsOf has already built stay until the text changes.
  if (f && given) ApplyFormat(f->link.newFormat, *given);
  return TAvmValue();
}

// Used as a template argument, so it runs during compilation: a misspelled name reaches the throw
// and the build fails.
constexpr size_t SettingIndex(std::string_view name) {
  for (size_t i = 0; i < std::size(kSettings); ++i)
    if (name == kSettings[i].name) return i;
  throw "no such setting";
}

TAvmValue GetFilters(TAvm1& m, TFieldRef&) { return m.NewArray(); }

struct TAccessor {
  const char* name;
  TAvmNative get, set;
  int version = 0;  // before it, a plain property without value
};

// Writes the name once for both the property and its index, so the two cannot differ. It has to be
// a literal because the index is computed at compile time.
#define SETTING(name) {name, Getter<GetSetting<SettingIndex(name)>>, Setter<PutSetting<SettingIndex(name)>>}
#define READ_ONLY(name, get) {name, Getter<get>, Setter<Ignore>}

// In the order of definition; a for-in loop gives the newest first.
const TAccessor kAccessors[] = {
    {"gridFitType", Getter<GetSetting<SettingIndex("gridFitType")>>, Setter<PutSetting<SettingIndex("gridFitType")>>, 8},
    {"antiAliasType", Getter<GetSetting<SettingIndex("antiAliasType")>>, Setter<PutSetting<SettingIndex("antiAliasType")>>, 8},
    {"thickness", Getter<GetSetting<SettingIndex("thickness")>>, Setter<PutSetting<SettingIndex("thickness")>>, 8},
    {"sharpness", Getter<GetSetting<SettingIndex("sharpness")>>, Setter<PutSetting<SettingIndex("sharpness")>>, 8},
    {"filters", Getter<GetFilters>, Setter<Ignore>, 8},
    SETTING("scroll"), SETTING("maxscroll"), SETTING("borderColor"), SETTING("backgroundColor"),
    {"textColor", Getter<GetTextColor>, Setter<PutTextColor>}, SETTING("tabIndex"), SETTING("autoSize"),
    {"text", Getter<GetText>, Setter<PutText>}, SETTING("type"), {"htmlText", Getter<GetHtmlText>, Setter<PutHtmlText>},
    {"variable", Getter<GetVariable>, Setter<PutVariable>}, SETTING("hscroll"), SETTING("maxhscroll"), SETTING("maxChars"),
    {"embedFonts", Getter<GetFlag<&TEditText::useOutlines>>, Setter<PutFlag<&TEditText::useOutlines>>},
    {"html", Getter<GetFlag<&TEditText::html>>, Setter<PutFlag<&TEditText::html>>},
    {"border", Getter<GetFlag<&TEditText::border>>, Setter<PutFlag<&TEditText::border>>},
    SETTING("background"),
    {"wordWrap", Getter<GetFlag<&TEditText::wordWrap>>, Setter<PutFlag<&TEditText::wordWrap>>},
    {"password", Getter<GetFlag<&TEditText::password>>, Setter<PutFlag<&TEditText::password>>},
    {"multiline", Getter<GetFlag<&TEditText::multiline>>, Setter<PutFlag<&TEditText::multiline>>},
    SETTING("selectable"), READ_ONLY("length", GetLength), SETTING("bottomScroll"),
    READ_ONLY("textWidth", GetTextWidth), READ_ONLY("textHeight", GetTextHeight), SETTING("restrict"),
    SETTING("condenseWhite"), SETTING("mouseWheelEnabled"), SETTING("styleSheet"),
};

// The place of the field on its holder's list; not shown by a for-in loop.
const TAccessor kDisplayAccessors[] = {
    {"_x", Getter<GetX>, Setter<PutX>},
    {"_y", Getter<GetY>, Setter<PutY>},
    {"_width", Getter<GetWidth>, Setter<PutWidth>},
    {"_height", Getter<GetHeight>, Setter<PutHeight>},
    {"_visible", Getter<GetVisible>, Setter<PutVisible>},
    READ_ONLY("_alpha", GetAlpha),
    {"_name", Getter<GetName>, Setter<PutName>},
    READ_ONLY("_parent", GetParent),
    READ_ONLY("_target", GetTarget),
};

#undef SETTING
#undef READ_ONLY

}  // namespace

// Tells of the field's own flag; whether its clip is visible is not looked at.
bool FieldShown(const TAvmValue& value) {
  auto f = FieldOf(value);
  return f && f->object.visible;
}

// The pointer is into the link owned by the field's script object, so it is not for keeping beyond
// that object's life. Null means the value is no live field.
TFieldSelection* FieldSelectionOf(const TAvmValue& value) {
  auto f = FieldOf(value);
  return f ? &f->link.selection : nullptr;
}

// Counted in the same units as the selection, so the result can serve as a limit for its ends.
size_t FieldTextLength(const TAvmValue& value) {
  auto f = FieldOf(value);
  return f ? PlainText(f->field.edit).size() : 0;
}

TMovieClip* FieldParent(const TAvmValue& value) {
  auto f = FieldOf(value);
  return f ? &f->parent : nullptr;
}

TAvmValue FieldTarget(TAvm1& m, const TAvmValue& value) {
  auto f = FieldOf(value);
  return f ? GetTarget(m, *f) : TAvmValue();
}

// Finds a named field in the clip and gives its script object, made on first use. Before version 7
// names match without regard to case; where several match, the first on the list wins.
TAvmObject* TAvm1::FieldNamed(TMovieClip& clip, const std::string& name) {
  for (auto& [depth, object] : clip.displayList)
    if (object.field && !object.name.empty() && (version_ < 7 ? Lower(object.name) == Lower(name) : object.name == name)) {
      // Read from the global at each lookup, so a field takes the prototype a script has put there
      // by the time its object is made. If that is no longer an object, Object's prototype stands
      // in.
      TAvmValue prototype = Get(global, "TextField");
      prototype = prototype.IsObject() ? Get(prototype.object, "prototype") : TAvmValue();
      return FieldObject(*this, clip, object, prototype.IsObject() ? prototype.object : objectProto);
    }
  return nullptr;
}

void TAvm1::UpdateBoundFields() {
  // Bound fields are gathered first and updated afterwards, because reading a variable can run
  // script code that changes the display lists being walked. The shared pointers keep the clips
  // alive meanwhile.
  std::vector<std::pair<std::shared_ptr<TMovieClip>, int32_t>> bound;
  std::function<void(TMovieClip&)> visit = [&](TMovieClip& clip) {
    for (auto& [depth, object] : clip.displayList) {
      if (object.clip) visit(*object.clip);
      if (object.field && !object.field->edit.variableName.empty()) bound.emplace_back(clip.shared_from_this(), depth);
    }
  };
  player_.ForEachClip(visit);
  // An earlier update may have removed or replaced this entry, so it is looked up again by depth.
  for (auto& [clip, depth] : bound)
    if (auto it = clip->displayList.find(depth); it != clip->displayList.end() && it->second.field)
      ShowVariable(*this, *clip, it->second);
}

// Needs objectProto and clipProto to exist already. Accessors go on the prototype, so fields share
// them and each native finds its field through `self`.
void InstallTextField(TAvm1& m) {
  TAvmObject* prototype = m.NewObject(m.objectProto);
  m.NewClass("TextField", Nothing, nullptr, prototype);
  for (auto& [name, get, set, version] : kAccessors) {
    TAvmProperty& p = prototype->SetOwn(name, TAvmValue());
    // In an older movie the name still exists and shows up in for-in loops, but as a plain
    // property holding undefined.
    if (m.Version() < version) continue;
    p.getter = m.NewNative(get);
    p.setter = m.NewNative(set);
  }
  for (auto& [name, get, set, version] : kDisplayAccessors) {
    TAvmProperty& p = prototype->SetOwn(name, TAvmValue(), kDontEnum);
    p.getter = m.NewNative(get);
    p.setter = m.NewNative(set);
  }
  std::vector<std::pair<const char*, TAvmNative>> methods = {
      {"replaceSel", ReplaceSel},          {"getTextFormat", GetTextFormat},       {"setTextFormat", SetTextFormat},
      {"removeTextField", RemoveTextField}, {"getNewTextFormat", GetNewTextFormat}, {"setNewTextFormat", SetNewTextFormat},
      {"getDepth", GetDepth},              {"toString", FieldToString},
  };
  if (m.Version() >= 7) methods.push_back({"replaceText", ReplaceText});
  for (auto& [name, native] : methods) m.Define(prototype, name, native);
  // Defined for clips and not for fields, since it is called on the clip that will hold the new
  // field.
  m.Define(m.clipProto, "createTextField", CreateTextField);
}
