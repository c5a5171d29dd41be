// The Selection object: which text field, button or clip has the keyboard focus, the selected
// characters of a focused field, and listeners told of every change of focus.
#include "Avm1Builtins.h"
#include "Avm1Selection.h"

#include "Avm1Machine.h"
#include "Avm1TextField.h"
#include "SwfPlayer.h"

namespace {

// Holds the focused object in host data on the script-visible Selection object and answers the
// script calls about it. Changes go through MoveFocus, which stores the new focus and then runs
// the handlers and listeners; reads by scripts go through CurrentFocus, which first drops a focus
// that is no longer shown. The state is looked up through the global object on each use, so a
// script that replaces Selection leaves no focus to read or move. InstallSelection needs
// AsBroadcaster to be among the globals already.
TAvmValue Arg(std::span<const TAvmValue> args, size_t i) { return i < args.size() ? args[i] : TAvmValue(); }

struct TFocus final : TAvmHostData {
  TAvmValue focus = TAvmValue::Null();
  void ForEachObject(const std::function<void(TAvmObject*)>& visit) const override { visit(focus.object); }
};

TAvmObject* SelectionObject(TAvm1& m) {
  TAvmValue selection = m.Get(m.global, "Selection");
  // Scripts can assign anything to the global name, so the host type is checked here. FocusOf
  // relies on this check for its static_cast.
  return selection.IsObject() && dynamic_cast<TFocus*>(selection.object->host.get()) ? selection.object : nullptr;
}

TFocus* FocusOf(TAvm1& m) {
  TAvmObject* selection = SelectionObject(m);
  return selection ? static_cast<TFocus*>(selection->host.get()) : nullptr;
}

// Climbs to the root, asking at each level whether the parent's display list holds this very clip
// at its depth. A parent pointer alone is not enough, since a clip replaced at its depth may still
// have one. The step limit ends the climb even if the chain does not.
bool OnStage(TAvm1& m, const TMovieClip* clip) {
  for (int steps = 0; clip && steps <= kMaxClipNesting + 1; ++steps) {
    if (clip == m.Player().RootClip()) return true;
    const TMovieClip* parent = clip->parent;
    if (!parent) return false;
    auto it = parent->displayList.find(clip->depth);
    if (it == parent->displayList.end() || it->second.clip.get() != clip) return false;
    clip = parent;
  }
  return false;
}

std::shared_ptr<TMovieClip> ClipOfObject(const TAvmValue& v) {
  return v.IsObject() && v.object->kind == TAvmClass::Clip ? v.object->clip.lock() : nullptr;
}

bool Shown(TAvm1& m, const TAvmValue& v) {
  if (FieldParent(v)) return FieldShown(v);
  auto clip = ClipOfObject(v);
  if (!clip || !OnStage(m, clip.get())) return false;
  // The root counts as shown without its visible flag being read.
  return clip.get() == m.Player().RootClip() || m.Player().DisplayOf(*clip).visible;
}

// Fields, buttons, clips with button handlers and clips that ask for it take the focus.
bool Focusable(TAvm1& m, const TAvmValue& v) {
  if (!Shown(m, v)) return false;
  if (FieldParent(v)) return true;
  auto clip = ClipOfObject(v);
  // Shown has passed and the value is not a field, so the clip was found and can be dereferenced.
  return m.Player().DisplayOf(*clip).button || m.ToBoolean(m.Get(v.object, "focusEnabled")) || m.HandlesButtonEvents(*clip);
}

// Going from A to B calls A.onKillFocus(B), then B.onSetFocus(A), then tells the listeners
// onSetFocus(A, B), with null standing for no object. Moving to the object already focused, or
// from nothing to nothing, calls nobody.
void MoveFocus(TAvm1& m, TAvmValue to) {
  TFocus* state = FocusOf(m);
  if (!state) return;
  TAvmValue from = state->focus;
  if (from.IsObject() && to.IsObject() && from.object == to.object) return;
  if (!from.IsObject() && !to.IsObject()) return;
  // Stored before any handler runs, so a handler that asks for the focus sees the new one.
  state->focus = to;
  // A field that gains the focus starts with its whole text selected and the caret at the end.
  if (TFieldSelection* selection = FieldSelectionOf(to)) *selection = {0, int(FieldTextLength(to))};
  TAvmValue none = TAvmValue::Null();
  if (from.IsObject()) {
    TAvmValue args[] = {to.IsObject() ? to : none};
    m.CallMethod(from, "onKillFocus", args);
  }
  if (to.IsObject()) {
    TAvmValue args[] = {from.IsObject() ? from : none};
    m.CallMethod(to, "onSetFocus", args);
  }
  // Looked up again because the handlers above may have replaced the Selection object.
  if (TAvmObject* selection = SelectionObject(m)) {
    TAvmValue args[] = {"onSetFocus", from.IsObject() ? from : none, to.IsObject() ? to : none};
    m.CallMethod(selection, "broadcastMessage", args);
  }
}

// The focus as it stands: an object no longer shown has lost it.
TAvmValue CurrentFocus(TAvm1& m) {
  TFocus* state = FocusOf(m);
  if (!state || !state->focus.IsObject()) return TAvmValue::Null();
  if (!Shown(m, state->focus)) MoveFocus(m, TAvmValue::Null());
  // Read after the move, since a handler may have given the focus to another object meanwhile.
  return state->focus;
}

// A path names the object from the running script's timeline ("text", "_root.clip.field").
TAvmValue Named(TAvm1& m, const std::string& path) {
  TAvmActivation* a = m.Current();
  auto clip = a ? a->target.lock() : nullptr;
  TAvmValue at = clip ? TAvmValue(m.ClipObject(*clip)) : TAvmValue(m.ClipObject(*m.Player().RootClip()));
  // "_root.clip" looks up "_root" from position 0 and "clip" from 6, then stops at 11, past the
  // length of 10. A step that yields no object ends the walk early, and that value is returned.
  for (size_t pos = 0; at.IsObject() && pos <= path.size();) {
    size_t end = std::min(path.find('.', pos), path.size());
    at = m.GetMember(at, path.substr(pos, end - pos));
    pos = end + 1;
  }
  return at;
}

// Null or undefined clears the focus and gives true. A target that is not found or cannot take the
// focus gives false and leaves the old focus in place.
TAvmValue SetFocus(TAvm1& m, const TAvmValue&, std::span<const TAvmValue> args) {
  TAvmValue target = Arg(args, 0);
  if (target.IsNullish()) {
    MoveFocus(m, TAvmValue::Null());
    return true;
  }
  if (!target.IsObject()) target = Named(m, m.ToString(target));
  if (!target.IsObject() || !Focusable(m, target)) return false;
  MoveFocus(m, target);
  return true;
}

TAvmValue GetFocus(TAvm1& m, const TAvmValue&, std::span<const TAvmValue>) {
  TAvmValue focus = CurrentFocus(m);
  // Scripts get the object's text, not the object itself; without a focus they get null.
  return focus.IsObject() ? TAvmValue(m.ToString(focus)) : focus;
}

TFieldSelection* FocusedSelection(TAvm1& m) { return FieldSelectionOf(CurrentFocus(m)); }

TAvmValue BeginIndex(TAvm1& m, const TAvmValue&, std::span<const TAvmValue>) {
  TFieldSelection* s = FocusedSelection(m);
  // The ends are stored in the order given, so begin may be the larger: after setSelection(5, 2)
  // on a long enough text the indexes read 2 and 5, with the caret at 2.
  return s ? double(std::min(s->begin, s->end)) : -1.0;
}
TAvmValue EndIndex(TAvm1& m, const TAvmValue&, std::span<const TAvmValue>) {
  TFieldSelection* s = FocusedSelection(m);
  return s ? double(std::max(s->begin, s->end)) : -1.0;
}
TAvmValue CaretIndex(TAvm1& m, const TAvmValue&, std::span<const TAvmValue>) {
  TFieldSelection* s = FocusedSelection(m);
  return s ? double(s->end) : -1.0;
}

TAvmValue SetSelection(TAvm1& m, const TAvmValue&, std::span<const TAvmValue> args) {
  TAvmValue focus = CurrentFocus(m);
  TFieldSelection* s = FieldSelectionOf(focus);
  if (!s || args.empty()) return TAvmValue();
  int length = int(FieldTextLength(focus));
  auto index = [&](const TAvmValue& v) { return std::clamp(ScriptInt(m.ToNumber(v)), 0, length); };
  s->begin = index(args[0]);
  // A single index makes an empty selection, which is just a caret.
  s->end = args.size() > 1 ? index(args[1]) : s->begin;
  return TAvmValue();
}

bool Within(const TMovieClip* inner, const TMovieClip& outer) {
  for (int steps = 0; inner && steps <= kMaxClipNesting + 1; ++steps, inner = inner->parent)
    if (inner == &outer) return true;
  return false;
}

}  // namespace

void FocusLeavesClip(TAvm1& m, TMovieClip& clip) {
  TFocus* state = FocusOf(m);
  if (!state || !state->focus.IsObject()) return;
  TMovieClip* holder = FieldParent(state->focus);
  auto focused = ClipOfObject(state->focus);
  // A field counts by the clip that holds it, a clip by itself, so removing an outer clip also
  // clears a focus deep inside it. With neither, the null start is within nothing.
  if (Within(holder ? holder : focused.get(), clip)) MoveFocus(m, TAvmValue::Null());
}

void FocusLeavesObject(TAvm1& m, TAvmObject* object) {
  TFocus* state = FocusOf(m);
  // The null test keeps a null object from matching a focus that holds no object.
  if (state && object && state->focus.object == object) MoveFocus(m, TAvmValue::Null());
}

void InstallSelection(TAvm1& m) {
  TAvmObject* selection = m.NewObject(m.objectProto);
  selection->host = std::make_unique<TFocus>();
  m.global->SetOwn("Selection", selection, kDontEnum);
  TAvmValue broadcaster = m.Get(m.global, "AsBroadcaster");
  TAvmValue args[] = {selection};
  // Makes Selection a broadcaster, which gives it the broadcastMessage that MoveFocus calls.
  m.CallMethod(broadcaster, "initialize", args);
  const std::pair<const char*, TAvmNative> methods[] = {
      {"getFocus", GetFocus},         {"setFocus", SetFocus},     {"getBeginIndex", BeginIndex},
      {"getEndIndex", EndIndex},      {"getCaretIndex", CaretIndex}, {"setSelection", SetSelection},
  };
  for (auto& [name, native] : methods) m.Define(selection, name, native);
}
