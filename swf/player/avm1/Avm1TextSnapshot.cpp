// The TextSnapshot class: the characters of a clip's static texts, read and searched by index,
// each line of text after the first starting a new line.

#include "Avm1Builtins.h"
#include "Avm1Machine.h"
#include "SwfPlayer.h"

#include <algorithm>

namespace {

struct TSnapshot final : TAvmHostData {
  std::u16string chars;
  std::vector<bool> lineStart, selected;
};

TSnapshot* SnapshotOf(const TAvmValue& v) {
  return v.IsObject() ? dynamic_cast<TSnapshot*>(v.object->host.get()) : nullptr;
}

// The static texts of the clip's own display list, from the lowest depth up.
void Collect(TAvm1& m, TMovieClip& clip, TSnapshot& snapshot) {
  const auto& dictionary = m.Player().Movie().dictionary;
  for (auto& [depth, object] : clip.displayList) {
    if (object.clip || object.field) continue;
    auto it = dictionary.find(object.characterId);
    if (it == dictionary.end() || it->second.text.empty()) continue;
    bool newLine = !snapshot.chars.empty();
    for (char16_t c : it->second.text) {
      if (c == u'\n') {
        newLine = !snapshot.chars.empty();
        continue;
      }
      snapshot.chars.push_back(c);
      snapshot.lineStart.push_back(newLine);
      snapshot.selected.push_back(false);
      newLine = false;
    }
  }
}

TAvmValue ConstructSnapshot(TAvm1& m, const TAvmValue& self, std::span<const TAvmValue> args) {
  if (!self.IsObject()) return TAvmValue();
  auto snapshot = std::make_unique<TSnapshot>();
  if (TMovieClip* clip = args.empty() ? nullptr : m.ClipOf(args[0])) Collect(m, *clip, *snapshot);
  self.object->host = std::move(snapshot);
  return TAvmValue();
}

int IndexOf(TAvm1& m, const TAvmValue& v) { return ScriptInt(m.ToNumber(v)); }

// The range [from, to) that a pair of indexes names: clamped to the text, never empty.
std::pair<size_t, size_t> RangeOf(TAvm1& m, const TSnapshot& s, const TAvmValue& from, const TAvmValue& to) {
  int count = int(s.chars.size());
  int begin = std::clamp(IndexOf(m, from), 0, std::max(count - 1, 0));
  int end = std::clamp(IndexOf(m, to), 0, count);
  if (end <= begin) end = std::min(begin + 1, count);
  return {size_t(begin), size_t(end)};
}

std::u16string Characters(const TSnapshot& s, size_t begin, size_t end, bool lineEndings, bool selectedOnly) {
  std::u16string out;
  for (size_t i = begin; i < end; ++i) {
    if (selectedOnly && !s.selected[i]) continue;
    if (lineEndings && i > begin && s.lineStart[i]) out += u'\n';
    out += s.chars[i];
  }
  return out;
}

TAvmValue GetCount(TAvm1&, const TAvmValue& self, std::span<const TAvmValue> args) {
  TSnapshot* s = SnapshotOf(self);
  return s && args.empty() ? TAvmValue(double(s->chars.size())) : TAvmValue();
}

// getText(from, to[, lineEndings])
TAvmValue GetText(TAvm1& m, const TAvmValue& self, std::span<const TAvmValue> args) {
  TSnapshot* s = SnapshotOf(self);
  if (!s || args.size() < 2 || args.size() > 3) return TAvmValue();
  auto [begin, end] = RangeOf(m, *s, args[0], args[1]);
  bool lineEndings = args.size() > 2 && m.ToBoolean(args[2]);
  return Narrow(Characters(*s, begin, end, lineEndings, false), m.Version());
}

std::u16string Lowered(std::u16string text) {
  for (char16_t& c : text)
    if (c >= u'A' && c <= u'Z') c = char16_t(c - u'A' + u'a');
  return text;
}

// findText(from, text, caseSensitive): the index where the text is found from `from` on, or -1.
TAvmValue FindText(TAvm1& m, const TAvmValue& self, std::span<const TAvmValue> args) {
  TSnapshot* s = SnapshotOf(self);
  if (!s || args.size() != 3) return TAvmValue();
  int from = IndexOf(m, args[0]);
  std::u16string wanted = Wide(m.ToString(args[1]), m.Version());
  if (from < 0 || size_t(from) > s->chars.size() || wanted.empty()) return -1.0;
  bool caseSensitive = m.ToBoolean(args[2]);
  std::u16string text = caseSensitive ? s->chars : Lowered(s->chars);
  size_t at = text.find(caseSensitive ? wanted : Lowered(wanted), size_t(from));
  return at == std::u16string::npos ? -1.0 : double(at);
}

// getSelected(from, to): whether any character of the range is selected.
TAvmValue GetSelected(TAvm1& m, const TAvmValue& self, std::span<const TAvmValue> args) {
  TSnapshot* s = SnapshotOf(self);
  if (!s || args.size() != 2 || s->chars.empty()) return TAvmValue();
  auto [begin, end] = RangeOf(m, *s, args[0], args[1]);
  return std::any_of(s->selected.begin() + long(begin), s->selected.begin() + long(end), [](bool b) { return b; });
}

// setSelected(from, to, select)
TAvmValue SetSelected(TAvm1& m, const TAvmValue& self, std::span<const TAvmValue> args) {
  TSnapshot* s = SnapshotOf(self);
  if (!s || args.size() != 3 || s->chars.empty()) return TAvmValue();
  auto [begin, end] = RangeOf(m, *s, args[0], args[1]);
  std::fill(s->selected.begin() + long(begin), s->selected.begin() + long(end), m.ToBoolean(args[2]));
  return TAvmValue();
}

// getSelectedText([lineEndings])
TAvmValue GetSelectedText(TAvm1& m, const TAvmValue& self, std::span<const TAvmValue> args) {
  TSnapshot* s = SnapshotOf(self);
  if (!s || args.size() > 1) return TAvmValue();
  bool lineEndings = !args.empty() && m.ToBoolean(args[0]);
  return Narrow(Characters(*s, 0, s->chars.size(), lineEndings, true), m.Version());
}

// Characters are not placed by position here: no character is near any point.
TAvmValue HitTestTextNearPos(TAvm1&, const TAvmValue& self, std::span<const TAvmValue>) {
  return SnapshotOf(self) ? TAvmValue(-1.0) : TAvmValue();
}

TAvmValue GetTextRunInfo(TAvm1& m, const TAvmValue& self, std::span<const TAvmValue>) {
  return SnapshotOf(self) ? TAvmValue(m.NewArray()) : TAvmValue();
}

TAvmValue Nothing(TAvm1&, const TAvmValue&, std::span<const TAvmValue>) { return TAvmValue(); }

// clip.getTextSnapshot(): a new object of the class _global.TextSnapshot names now.
TAvmValue ClipTextSnapshot(TAvm1& m, const TAvmValue& self, std::span<const TAvmValue>) {
  if (!m.ClipOf(self)) return TAvmValue();
  TAvmValue args[] = {self};
  return m.Construct(m.Get(m.global, "TextSnapshot"), args);
}

}  // namespace

void InstallTextSnapshot(TAvm1& m) {
  TAvmObject* prototype = m.NewObject(m.objectProto);
  m.NewClass("TextSnapshot", ConstructSnapshot, nullptr, prototype);
  // In the order of definition; a for-in loop gives the newest first.
  const std::pair<const char*, TAvmNative> methods[] = {
      {"getCount", GetCount},           {"setSelected", SetSelected},
      {"getSelected", GetSelected},     {"getText", GetText},
      {"getSelectedText", GetSelectedText}, {"hitTestTextNearPos", HitTestTextNearPos},
      {"findText", FindText},           {"setSelectColor", Nothing},
      {"getTextRunInfo", GetTextRunInfo},
  };
  for (auto& [name, native] : methods) m.Define(prototype, name, native, 0);
  m.Define(m.clipProto, "getTextSnapshot", ClipTextSnapshot);
}
