// The class Array. Elements are ordinary properties "0", "1", ... of the array, so that holes are
// absent properties, for-in lists them with the other properties (the newest first) and flags set
// by ASSetPropFlags hold for them; the length is kept beside them. The methods work on any object
// with a length, as the reference's do.
#include "Avm1Builtins.h"
#include "Avm1Machine.h"

#include <algorithm>
#include <cmath>
#include <functional>

namespace {

TAvmValue Arg(std::span<const TAvmValue> args, size_t i) { return i < args.size() ? args[i] : TAvmValue(); }

int32_t ClampToInt32(double n) {
  if (std::isnan(n)) return 0;
  return int32_t(std::clamp(n, -2147483648.0, 2147483647.0));
}

// The length the methods work with: an array's own, else the object's "length" as a whole number.
int64_t LengthOf(TAvm1& m, TAvmObject* o) {
  return o->kind == TAvmClass::Array ? o->length : ClampToInt32(m.ToNumber(m.Get(o, "length")));
}

void SetLengthOf(TAvm1& m, TAvmObject* o, int64_t length) {
  if (o->kind == TAvmClass::Array) m.SetArrayLength(o, double(length));
  else m.Set(o, "length", double(length));
}

// How many elements a method walks: a negative length none, a huge one no more than the cap.
int64_t Walk(int64_t length) { return std::clamp<int64_t>(length, 0, int64_t(kMaxArrayElements)); }

TAvmObject* SelfObject(const TAvmValue& self) { return self.IsObject() ? self.object : nullptr; }

TAvmValue ArrayConstruct(TAvm1& m, const TAvmValue&, std::span<const TAvmValue> args) {
  TAvmObject* a = m.NewArray();
  if (args.size() == 1 && args[0].IsNumber()) a->length = ClampToInt32(args[0].number);
  else a->AssignElements(args);
  return a;
}

std::string Join(TAvm1& m, TAvmObject* a, const std::string& separator) {
  std::string out;
  int64_t n = Walk(LengthOf(m, a));
  for (int64_t i = 0; i < n; ++i) {
    if (i) out += separator;
    TAvmValue v = m.Element(a, i);
    out += v.IsUndefined() ? (m.Version() >= 7 ? "undefined" : "") : m.ToString(v);
  }
  return out;
}

TAvmValue ArrayJoin(TAvm1& m, const TAvmValue& self, std::span<const TAvmValue> args) {
  TAvmObject* a = SelfObject(self);
  if (!a) return TAvmValue();
  TAvmValue separator = Arg(args, 0);
  return Join(m, a, separator.IsUndefined() ? "," : m.ToString(separator));
}

TAvmValue ArrayToString(TAvm1& m, const TAvmValue& self, std::span<const TAvmValue>) {
  TAvmObject* a = SelfObject(self);
  return a ? TAvmValue(Join(m, a, ",")) : TAvmValue();
}

TAvmValue ArrayPush(TAvm1& m, const TAvmValue& self, std::span<const TAvmValue> args) {
  TAvmObject* a = SelfObject(self);
  if (!a) return TAvmValue();
  int64_t length = LengthOf(m, a);
  for (size_t i = 0; i < args.size() && length + int64_t(i) < INT32_MAX; ++i) m.SetElement(a, length + int64_t(i), args[i]);
  length = std::min<int64_t>(length + int64_t(args.size()), INT32_MAX);
  SetLengthOf(m, a, length);
  return double(length);
}

TAvmValue ArrayPop(TAvm1& m, const TAvmValue& self, std::span<const TAvmValue>) {
  TAvmObject* a = SelfObject(self);
  if (!a) return TAvmValue();
  int64_t length = LengthOf(m, a);
  if (length <= 0) return TAvmValue();
  TAvmValue last = m.Element(a, length - 1);
  m.DeleteElement(a, length - 1);
  SetLengthOf(m, a, length - 1);
  return last;
}

TAvmValue ArrayShift(TAvm1& m, const TAvmValue& self, std::span<const TAvmValue>) {
  TAvmObject* a = SelfObject(self);
  if (!a) return TAvmValue();
  int64_t length = LengthOf(m, a);
  if (length <= 0) return TAvmValue();
  TAvmValue first = m.Element(a, 0);
  for (int64_t i = 1; i < Walk(length); ++i) m.SetElement(a, i - 1, m.Element(a, i));
  m.DeleteElement(a, length - 1);
  SetLengthOf(m, a, length - 1);
  return first;
}

TAvmValue ArrayUnshift(TAvm1& m, const TAvmValue& self, std::span<const TAvmValue> args) {
  TAvmObject* a = SelfObject(self);
  if (!a) return TAvmValue();
  int64_t length = Walk(LengthOf(m, a)), added = int64_t(args.size());
  if (length + added > int64_t(kMaxArrayElements)) return double(length);
  for (int64_t i = length; i-- > 0;) m.SetElement(a, i + added, m.Element(a, i));
  for (int64_t i = 0; i < added; ++i) m.SetElement(a, i, args[size_t(i)]);
  SetLengthOf(m, a, length + added);
  return double(length + added);
}

TAvmValue ArrayReverse(TAvm1& m, const TAvmValue& self, std::span<const TAvmValue>) {
  TAvmObject* a = SelfObject(self);
  if (!a) return TAvmValue();
  int64_t length = Walk(LengthOf(m, a));
  for (int64_t low = 0, high = length - 1; low < high; ++low, --high) {
    TAvmValue lowValue = m.Element(a, low), highValue = m.Element(a, high);
    m.SetElement(a, low, std::move(highValue));
    m.SetElement(a, high, std::move(lowValue));
  }
  return self;
}

// Start/end arguments of slice and splice: negative counts from the end.
int64_t RelativeIndex(TAvm1& m, const TAvmValue& v, int64_t length, int64_t fallback) {
  if (v.IsUndefined()) return fallback;
  int64_t n = ClampToInt32(m.ToNumber(v));
  if (n < 0) return std::max<int64_t>(0, length + n);
  return std::min(n, length);
}

TAvmValue ArraySlice(TAvm1& m, const TAvmValue& self, std::span<const TAvmValue> args) {
  TAvmObject* a = SelfObject(self);
  if (!a) return TAvmValue();
  int64_t n = Walk(LengthOf(m, a));
  int64_t start = RelativeIndex(m, Arg(args, 0), n, 0), end = RelativeIndex(m, Arg(args, 1), n, n);
  std::vector<TAvmValue> out;
  for (int64_t i = start; i < end; ++i) out.push_back(m.Element(a, i));
  return m.NewArray(std::move(out));
}

TAvmValue ArraySplice(TAvm1& m, const TAvmValue& self, std::span<const TAvmValue> args) {
  TAvmObject* a = SelfObject(self);
  // An undefined start or count is refused, as if no argument were given.
  if (!a || args.empty() || args[0].IsUndefined() || (args.size() > 1 && args[1].IsUndefined())) return TAvmValue();
  int64_t length = Walk(LengthOf(m, a));
  int64_t start = RelativeIndex(m, args[0], length, 0);
  int64_t count = length - start;
  if (args.size() > 1) {
    count = ClampToInt32(m.ToNumber(args[1]));
    if (count < 0) return TAvmValue();
    count = std::min(count, length - start);
  }
  std::span<const TAvmValue> items = args.size() > 2 ? args.subspan(2) : std::span<const TAvmValue>();
  int64_t added = int64_t(items.size());
  if (length - count + added > int64_t(kMaxArrayElements)) return TAvmValue();
  std::vector<TAvmValue> removed;
  for (int64_t i = 0; i < count; ++i) removed.push_back(m.Element(a, start + i));
  auto move = [&](int64_t i) { m.SetElement(a, i - count + added, m.Element(a, i)); };
  if (added > count)
    for (int64_t i = length; i-- > start + count;) move(i);
  else
    for (int64_t i = start + count; i < length; ++i) move(i);
  for (int64_t i = 0; i < added; ++i) m.SetElement(a, start + i, items[size_t(i)]);
  for (int64_t i = length - count + added; i < length; ++i) m.DeleteElement(a, i);
  SetLengthOf(m, a, length - count + added);
  return m.NewArray(std::move(removed));
}

TAvmValue ArrayConcat(TAvm1& m, const TAvmValue& self, std::span<const TAvmValue> args) {
  std::vector<TAvmValue> out;
  auto add = [&](const TAvmValue& v) {
    if (v.IsObject() && v.object->kind == TAvmClass::Array) {
      for (int64_t i = 0, n = Walk(v.object->length); i < n && out.size() < kMaxArrayElements; ++i)
        out.push_back(m.Element(v.object, i));
    } else if (out.size() < kMaxArrayElements) {
      out.push_back(v);
    }
  };
  add(self);
  for (auto& v : args) add(v);
  return m.NewArray(std::move(out));
}

enum : uint32_t { kCaseInsensitive = 1, kDescending = 2, kUniqueSort = 4, kReturnIndexedArray = 8, kNumeric = 16 };

// Text folded for a comparison without case: ASCII and Latin-1 capitals become small letters.
std::u16string Folded(TAvm1& m, const TAvmValue& v) {
  std::u16string text = Wide(m.ToString(v), 6);
  for (char16_t& c : text)
    if ((c >= u'A' && c <= u'Z') || (c >= 0xC0 && c <= 0xDE && c != 0xD7)) c = char16_t(c + 32);
  return text;
}

// Order of two values by the flags: numbers as numbers with NUMERIC, all else as text.
int CompareValues(TAvm1& m, const TAvmValue& x, const TAvmValue& y, uint32_t flags) {
  int c;
  if ((flags & kNumeric) && x.IsNumber() && y.IsNumber()) {
    c = x.number < y.number ? -1 : x.number > y.number ? 1 : 0;
  } else if (flags & kCaseInsensitive) {
    std::u16string a = Folded(m, x), b = Folded(m, y);
    c = a.compare(b);
  } else {
    std::u16string a = Wide(m.ToString(x), 6), b = Wide(m.ToString(y), 6);
    c = a.compare(b);
  }
  c = c < 0 ? -1 : c > 0 ? 1 : 0;
  return (flags & kDescending) ? -c : c;
}

using TOrder = std::function<int(const TAvmValue&, const TAvmValue&)>;
using TSortItem = std::pair<size_t, TAvmValue>;  // index before the sort, value

// The reference's quicksort: the leftmost element is the pivot, the others are swapped across it
// from both ends, then the lower part and the higher part are sorted in that order. Its order of
// equal elements, and of the calls of a compare function, are the movie's to see. Its worst case
// takes n * n comparisons: past as many as a script may run actions, the script ends.
void QuickSort(std::vector<TSortItem>& items, const TOrder& order) {
  std::vector<std::pair<size_t, size_t>> ranges{{0, items.size()}};
  long long budget = kMaxActionsPerScript;
  auto compare = [&](const TAvmValue& x, const TAvmValue& y) {
    if (--budget < 0) throw TAvmAbort{};
    return order(x, y);
  };
  while (!ranges.empty()) {
    auto [begin, end] = ranges.back();
    ranges.pop_back();
    if (end - begin < 2) continue;
    TAvmValue pivot = items[begin].second;
    size_t left = begin + 1, right = end - 1;
    for (;;) {
      while (left < right && compare(pivot, items[left].second) > 0) ++left;
      while (right > begin && compare(pivot, items[right].second) <= 0) --right;
      if (left >= right) break;
      std::swap(items[left], items[right]);
    }
    std::swap(items[begin], items[right]);
    ranges.push_back({right + 1, end});  // sorted after the lower part
    ranges.push_back({begin, right});
  }
}

// Sorts the elements of `a` by `order`. `flags` are those of the first key: Array.sort turns a
// DESCENDING sort around afterwards (sortOn compares with it), and UNIQUESORT refuses the sort
// when two neighbours are equal by `same`.
TAvmValue SortElements(TAvm1& m, TAvmObject* a, const TOrder& order, const TOrder& same, uint32_t flags, bool reverseAfter) {
  std::vector<TSortItem> items;
  for (int64_t i = 0, n = Walk(LengthOf(m, a)); i < n; ++i) items.push_back({size_t(i), m.Element(a, i)});
  QuickSort(items, order);
  if (reverseAfter && (flags & kDescending)) std::reverse(items.begin(), items.end());
  if (flags & kUniqueSort)
    for (size_t i = 1; i < items.size(); ++i)
      if (same(items[i - 1].second, items[i].second) == 0) return 0.0;
  if (flags & kReturnIndexedArray) {
    std::vector<TAvmValue> indices;
    for (auto& item : items) indices.push_back(double(item.first));
    return m.NewArray(std::move(indices));
  }
  for (size_t i = 0; i < items.size(); ++i) m.SetElement(a, int64_t(i), items[i].second);
  return a;
}

// sort(), sort(flags), sort(compare), sort(compare, flags); a second number gives the flags.
TAvmValue ArraySort(TAvm1& m, const TAvmValue& self, std::span<const TAvmValue> args) {
  TAvmObject* a = SelfObject(self);
  if (!a) return TAvmValue();
  TAvmValue first = Arg(args, 0), second = Arg(args, 1);
  if (!args.empty() && !first.IsObject() && !first.IsNumber()) return TAvmValue();
  uint32_t flags = second.IsNumber() ? ToUint32(second.number) : first.IsNumber() ? ToUint32(first.number) : 0;
  TOrder plain = [&](const TAvmValue& x, const TAvmValue& y) { return CompareValues(m, x, y, flags & ~kDescending); };
  if (!first.IsObject()) return SortElements(m, a, plain, plain, flags, true);
  TOrder custom = [&](const TAvmValue& x, const TAvmValue& y) {
    TAvmValue pair[] = {x, y};
    double r = m.ToNumber(m.Call(first, TAvmValue(), pair));
    return r < 0 ? -1 : r > 0 ? 1 : 0;
  };
  return SortElements(m, a, custom, plain, flags, true);
}

// A field of an element as sortOn reads it: the element's own plain value.
TAvmValue Field(TAvm1& m, TAvmObject* o, const std::string& name) {
  TAvmProperty* p = m.FindVisible(o, name);
  return p ? p->value : TAvmValue();
}

// sortOn(field, flags) or sortOn([fields], [flags per field] or flags for all); elements that are
// not objects compare as themselves.
TAvmValue ArraySortOn(TAvm1& m, const TAvmValue& self, std::span<const TAvmValue> args) {
  TAvmObject* a = SelfObject(self);
  if (!a || args.empty()) return TAvmValue();
  TAvmValue names = args[0], options = Arg(args, 1);
  std::vector<std::pair<std::string, uint32_t>> fields;
  if (names.IsObject()) {
    if (names.object->kind != TAvmClass::Array) {
      TOrder plain = [&](const TAvmValue& x, const TAvmValue& y) { return CompareValues(m, x, y, 0); };
      return SortElements(m, a, plain, plain, 0, false);
    }
    for (auto& name : m.Elements(names.object)) fields.push_back({m.ToString(name), 0});
    if (fields.empty()) return self;
    if (options.IsObject() && options.object->kind == TAvmClass::Array) {
      std::vector<TAvmValue> list = m.Elements(options.object);
      if (list.size() == fields.size())
        for (size_t i = 0; i < list.size(); ++i) fields[i].second = ToUint32(m.ToNumber(list[i]));
    } else if (!options.IsObject()) {
      for (auto& field : fields) field.second = ToUint32(m.ToNumber(options));
    }
  } else {
    fields.push_back({m.ToString(names), options.IsNumber() ? ToUint32(options.number) : 0});
  }
  uint32_t flags = fields[0].second;
  TOrder byFields = [&](const TAvmValue& x, const TAvmValue& y) {
    if (!x.IsObject() || !y.IsObject()) return CompareValues(m, x, y, flags);
    for (auto& [name, fieldFlags] : fields)
      if (int c = CompareValues(m, Field(m, x.object, name), Field(m, y.object, name), fieldFlags)) return c;
    return 0;
  };
  return SortElements(m, a, byFields, byFields, flags, false);
}

}  // namespace

TAvmObject* TAvm1::NewArray(std::vector<TAvmValue> elements) {
  TAvmObject* array = NewObject(arrayProto, TAvmClass::Array);
  array->AssignElements(elements);
  return array;
}

size_t TAvm1::ArrayLength(TAvmObject* object) { return size_t(Walk(LengthOf(*this, object))); }

void TAvm1::SetArrayLength(TAvmObject* array, double length) {
  int64_t old = array->length, now = ClampToInt32(length);
  array->length = int32_t(now);
  if (now >= old) return;
  if (old - now <= int64_t(array->properties.size())) {
    for (int64_t i = std::max<int64_t>(now, 0); i < old; ++i) DeleteElement(array, i);
    return;
  }
  for (auto& p : array->properties)
    if (!p.deleted && ArrayIndex(p.name) >= now) array->DeleteOwn(p.name);
}

void TAvm1::CountElementStep() {
  if (inScript_) CountAction(*this);
}

TAvmValue TAvm1::Element(TAvmObject* object, int64_t index) {
  CountElementStep();
  TAvmProperty* p = FindVisible(object, std::to_string(index));
  return p ? p->value : TAvmValue();
}

void TAvm1::SetElement(TAvmObject* object, int64_t index, TAvmValue value) {
  CountElementStep();
  std::string name = std::to_string(index);
  object->DeleteOwn(name);
  if (TAvmProperty* p = object->FindOwn(name)) {
    if (!(p->flags & kReadOnly)) p->value = std::move(value);
  } else {
    object->SetOwn(name, std::move(value));
  }
  if (object->kind == TAvmClass::Array && index >= object->length) object->length = int32_t(index + 1);
}

void TAvm1::DeleteElement(TAvmObject* object, int64_t index) {
  CountElementStep();
  object->DeleteOwn(std::to_string(index));
}

std::vector<TAvmValue> TAvm1::Elements(TAvmObject* object) {
  std::vector<TAvmValue> out;
  for (int64_t i = 0, n = Walk(LengthOf(*this, object)); i < n; ++i) out.push_back(Element(object, i));
  return out;
}

void InstallArray(TAvm1& m) {
  m.arrayCtor = m.NewClass("Array", ArrayConstruct, ArrayConstruct, m.arrayProto);
  const std::pair<const char*, TAvmNative> methods[] = {
      {"push", ArrayPush},       {"pop", ArrayPop},           {"shift", ArrayShift},   {"unshift", ArrayUnshift},
      {"join", ArrayJoin},       {"toString", ArrayToString}, {"reverse", ArrayReverse}, {"slice", ArraySlice},
      {"splice", ArraySplice},   {"concat", ArrayConcat},     {"sort", ArraySort},     {"sortOn", ArraySortOn}};
  for (auto& [name, native] : methods) m.Define(m.arrayProto, name, native);
  const std::pair<const char*, double> sortFlags[] = {{"CASEINSENSITIVE", 1}, {"DESCENDING", 2}, {"UNIQUESORT", 4},
                                                      {"RETURNINDEXEDARRAY", 8}, {"NUMERIC", 16}};
  for (auto& [name, value] : sortFlags) m.arrayCtor->SetOwn(name, value, kDontEnum | kDontDelete | kReadOnly);
}
