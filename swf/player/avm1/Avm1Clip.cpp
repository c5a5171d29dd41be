// Movie clips seen from script: their objects, paths, properties and the MovieClip methods.
#include "Avm1Builtins.h"
#include "Avm1Filters.h"
#include "Avm1Machine.h"
#include "Avm1Selection.h"

#include "Avm1Case.h"

#include "ClipDrawing.h"
#include "SwfPlayer.h"
#include "TextUtil.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <tuple>

namespace {

// A missing argument reads as undefined, so a native can ask for one past the end. Undefined may
// still convert to 0 before version 7, so natives that must have a depth also check args.size().
TAvmValue Arg(std::span<const TAvmValue> args, size_t i) { return i < args.size() ? args[i] : TAvmValue(); }

// Clip properties by the index GetProperty and SetProperty use.
const char* const kPropertyNames[] = {
  "_x", "_y", "_xscale", "_yscale", "_currentframe", "_totalframes", "_alpha", "_visible", "_width",
  "_height", "_rotation", "_target", "_framesloaded", "_name", "_droptarget", "_url", "_highquality",
  "_focusrect", "_soundbuftime", "_quality", "_xmouse", "_ymouse",
};

// The names of clips beyond the properties by index; from version 7 on they are case-sensitive.
const char* const kClipNames[] = {"_parent", "_root", "_level0", "_lockroot", "_global"};

// Returns 0 to 21 for a place in kPropertyNames, 100 to 104 for a place in kClipNames, or -1.
// GetClipProperty switches on these numbers and SetClipProperty refuses those from 100 up, so
// reordering either table changes what a name does.
int PropertyIndex(const std::string& name, int version) {
  if (name.empty() || name[0] != '_') return -1;
  for (size_t i = 0; i < std::size(kPropertyNames); ++i)
    if (SameText(name, kPropertyNames[i])) return int(i);
  auto same = [version](const std::string& a, const char* b) { return version < 7 ? SameText(a, b) : a == b; };
  for (size_t i = 0; i < std::size(kClipNames); ++i)
    if (same(name, kClipNames[i])) return 100 + int(i);
  // "_level" and the digits that follow it, if any, name a level: only level 0 is there.
  if (name.size() >= 6 && same(name.substr(0, 6), "_level")) {
    // With nothing but digits after the prefix, find gives npos and substr takes the rest. Leading
    // zeros are accepted and text after the digits is not looked at: "_level" and "_level00" give
    // 102, the index of "_level0", while "_level12" falls through to -1.
    size_t digits = name.find_first_not_of("0123456789", 6);
    std::string_view number = std::string_view(name).substr(6, digits == std::string::npos ? digits : digits - 6);
    if (number.find_first_not_of('0') == std::string_view::npos) return 102;
  }
  return -1;
}

double Degrees(double radians) { return radians * 180 / std::numbers::pi; }

// The scale and turns scripts see: those they set while the matrix stays as they left it, otherwise
// read from the matrix.
TDisplayObject::TScriptScale& ScriptScale(TDisplayObject& d) {
  // The cached values count only while the matrix equals the one they were stored with. The matrix
  // alone cannot tell a mirrored axis from a turned one: after a script sets _xscale to -100,
  // reading the matrix back would give a scale of 1 and a turn of 180 degrees.
  auto& s = d.scriptScale;
  const TSwfMatrix& m = d.matrix;
  if (s.of == m) return s;
  // The lengths of the two mapped axes are the scales and their directions the turns, which are
  // kept apart so that skew survives. A quarter turn at double size, (0, 2) and (-2, 0), gives
  // scales of 2 and 2 and turns of 90 and 90.
  s = {m, std::hypot(m.a, m.b), std::hypot(m.c, m.d), Degrees(std::atan2(m.b, m.a)), Degrees(std::atan2(-m.c, m.d))};
  return s;
}

// Rebuilds the four scale and turn terms and leaves the translation alone, so a clip keeps its
// position while it is scaled or turned.
void ApplyScriptScale(TDisplayObject& d, const TDisplayObject::TScriptScale& s) {
  TSwfMatrix& m = d.matrix;
  double xTurn = s.xTurn * std::numbers::pi / 180, yTurn = s.yTurn * std::numbers::pi / 180;
  m.a = std::cos(xTurn) * s.xScale;
  m.b = std::sin(xTurn) * s.xScale;
  m.c = -std::sin(yTurn) * s.yScale;
  m.d = std::cos(yTurn) * s.yScale;
  d.scriptScale = s;
  // The finished matrix is recorded last. If the old one stayed here, ScriptScale would see a
  // difference and work the values out again, losing the sign of a negative scale.
  d.scriptScale.of = m;
}

// Grows `out` by a rectangle mapped through `m`.
void IncludeRect(const TSwfRect& r, const TSwfMatrix& m, TSwfRect& out, bool& any) {
  // The four corners are mapped one by one, because under a turn or skew any of them can become
  // the outermost.
  double xs[] = {double(r.xMin), double(r.xMax)}, ys[] = {double(r.yMin), double(r.yMax)};
  for (double x : xs)
    for (double y : ys) {
      int32_t px = ScriptTwips(m.MapX(x, y)), py = ScriptTwips(m.MapY(x, y));
      // The first point replaces whatever `out` held, so callers need not prepare it. Later calls
      // with the same `any` go on growing the same rectangle.
      if (!any) out = {px, px, py, py};
      out.xMin = std::min(out.xMin, px);
      out.xMax = std::max(out.xMax, px);
      out.yMin = std::min(out.yMin, py);
      out.yMax = std::max(out.yMax, py);
      any = true;
    }
}

// Bounds of a clip's content in its own coordinates, in twips; false when it draws nothing.
bool ContentBounds(const TMovieClip& clip, const TSwfMatrix& m, TSwfRect& out, bool& any, int depth = 0) {
  // The nesting limit ends the recursion; what was gathered so far still counts.
  if (depth > kMaxClipNesting) return any;
  if (clip.drawing && !clip.drawing->Empty()) IncludeRect(clip.drawing->Bounds(), m, out, any);
  for (const auto& [d, object] : clip.displayList) {
    // The child's own matrix applies first and then the one passed in, so the points land in the
    // space the outermost caller chose.
    TSwfMatrix world = m * object.matrix;
    if (object.shape) IncludeRect(object.shape->bounds, world, out, any);
    if (object.clip) ContentBounds(*object.clip, world, out, any, depth + 1);
  }
  return any;
}

// Gives null when `this` is not a clip or its clip can no longer be found. The natives below test
// for that and then return without touching the player.
TMovieClip* SelfClip(TAvm1& m, const TAvmValue& self) { return m.ClipOf(self); }

TAvmValue ClipPlay(TAvm1& m, const TAvmValue& self, std::span<const TAvmValue>) {
  if (TMovieClip* c = SelfClip(m, self)) c->playing = true;
  return TAvmValue();
}
TAvmValue ClipStop(TAvm1& m, const TAvmValue& self, std::span<const TAvmValue>) {
  if (TMovieClip* c = SelfClip(m, self)) c->playing = false;
  return TAvmValue();
}
TAvmValue ClipNextFrame(TAvm1& m, const TAvmValue& self, std::span<const TAvmValue>) {
  if (TMovieClip* c = SelfClip(m, self)) m.Player().NextFrame(*c);
  return TAvmValue();
}
TAvmValue ClipPrevFrame(TAvm1& m, const TAvmValue& self, std::span<const TAvmValue>) {
  if (TMovieClip* c = SelfClip(m, self)) m.Player().PreviousFrame(*c);
  return TAvmValue();
}

// A whole number is a frame, wrapping as a 32-bit integer; frames before the first are ignored.
// Any other value is text: a frame number or label, on another clip after "path:".
void GotoFromScript(TAvm1& m, const TAvmValue& self, std::span<const TAvmValue> args, bool play) {
  TMovieClip* c = SelfClip(m, self);
  if (!c || args.empty()) return;
  const TAvmValue& frame = args[0];
  if (frame.IsNumber() && std::trunc(frame.number) == frame.number) {
    // Script frames count from 1 and the player's from 0. The subtraction is done unsigned so that
    // it wraps instead of overflowing: 1 gives index 0, while 0 gives -1 and is ignored.
    int32_t index = int32_t(uint32_t(ToInt32(frame.number)) - 1u);
    if (index >= 0) m.Player().GotoFrame(*c, index, play);
    return;
  }
  std::string text = m.ToString(frame);
  // The last colon is the one that splits, so the path may hold colons itself: "a:b:12" goes to
  // frame 12 of the clip at "a:b". With nothing before the colon, the path is empty and resolves
  // to the same clip.
  if (size_t colon = text.rfind(':'); colon != std::string::npos) {
    c = m.ResolveTarget(c, text.substr(0, colon));
    text = text.substr(colon + 1);
    if (!c) return;
  }
  // Text that reads as an integer is a frame number and is not tried as a label, even when it is
  // below 1 and so does nothing.
  if (auto n = ParseInteger(text)) {
    if (*n >= 1) m.Player().GotoFrame(*c, ScriptInt(double(*n)) - 1, play);
  } else {
    m.Player().GotoLabel(*c, text, play);
  }
}
TAvmValue ClipGotoAndPlay(TAvm1& m, const TAvmValue& self, std::span<const TAvmValue> args) {
  GotoFromScript(m, self, args, true);
  return TAvmValue();
}
TAvmValue ClipGotoAndStop(TAvm1& m, const TAvmValue& self, std::span<const TAvmValue> args) {
  GotoFromScript(m, self, args, false);
  return TAvmValue();
}

TAvmObject* InitObject(const TAvmValue& init) { return init.IsObject() ? init.object : nullptr; }

TAvmValue ClipObjectOrUndefined(TAvm1& m, TMovieClip* clip) { return clip ? TAvmValue(m.ClipObject(*clip)) : TAvmValue(); }

TAvmValue ClipDuplicate(TAvm1& m, const TAvmValue& self, std::span<const TAvmValue> args) {
  TMovieClip* c = SelfClip(m, self);
  double depth = m.ToNumber(Arg(args, 1));
  // The root has no parent to hold a copy, so it cannot be duplicated. A NaN or infinite depth is
  // refused before it is turned into an integer.
  if (!c || !c->parent || !std::isfinite(depth)) return TAvmValue();
  TMovieClip* copy = m.Player().DuplicateClip(*c, m.ToString(Arg(args, 0)), ToInt32(depth), InitObject(Arg(args, 2)));
  return ClipObjectOrUndefined(m, copy);
}
TAvmValue ClipRemove(TAvm1& m, const TAvmValue& self, std::span<const TAvmValue>) {
  if (TMovieClip* c = SelfClip(m, self)) m.Player().RemoveScriptClip(*c);
  return TAvmValue();
}
TAvmValue ClipAttach(TAvm1& m, const TAvmValue& self, std::span<const TAvmValue> args) {
  TMovieClip* c = SelfClip(m, self);
  double depth = m.ToNumber(Arg(args, 2));
  // The count is checked as well as the value, since before version 7 a missing depth would
  // convert to 0 and pass as finite.
  if (!c || args.size() < 3 || !std::isfinite(depth)) return TAvmValue();
  TMovieClip* clip =
      m.Player().AttachClip(*c, m.ToString(args[0]), m.ToString(args[1]), ToInt32(depth), InitObject(Arg(args, 3)));
  return ClipObjectOrUndefined(m, clip);
}
TAvmValue ClipCreateEmpty(TAvm1& m, const TAvmValue& self, std::span<const TAvmValue> args) {
  TMovieClip* c = SelfClip(m, self);
  double depth = m.ToNumber(Arg(args, 1));
  if (!c || args.size() < 2 || !std::isfinite(depth)) return TAvmValue();
  return ClipObjectOrUndefined(m, m.Player().CreateEmptyClip(*c, m.ToString(args[0]), ToInt32(depth)));
}
TAvmValue ClipGetDepth(TAvm1& m, const TAvmValue& self, std::span<const TAvmValue>) {
  TMovieClip* c = SelfClip(m, self);
  // Display list depths lie kScriptDepthOffset above those scripts use. It is taken off on the way
  // out here and added on the way in by swapDepths and getInstanceAtDepth.
  return c ? TAvmValue(double(c->depth - kScriptDepthOffset)) : TAvmValue();
}
TAvmValue ClipSwapDepths(TAvm1& m, const TAvmValue& self, std::span<const TAvmValue> args) {
  TMovieClip* c = SelfClip(m, self);
  if (!c || !c->parent || args.empty()) return TAvmValue();
  if (TMovieClip* other = m.ClipOf(args[0])) {
    // Depths are places in one parent's display list, so two clips can trade them only when they
    // share that parent; otherwise the call does nothing.
    if (other->parent == c->parent) m.Player().SwapDepths(*c, other->depth);
  } else {
    double depth = m.ToNumber(args[0]);
    if (std::isfinite(depth)) m.Player().SwapDepths(*c, ScriptInt(depth) + kScriptDepthOffset);
  }
  return TAvmValue();
}
TAvmValue ClipNextHighestDepth(TAvm1& m, const TAvmValue& self, std::span<const TAvmValue>) {
  TMovieClip* c = SelfClip(m, self);
  if (!c) return TAvmValue();
  int next = 0;
  // The display list is ordered by depth, so its last entry is the highest. With that entry at
  // script depth 5 the answer is 6; when it lies below script depth 0, the answer is held at 0.
  if (!c->displayList.empty()) next = std::max(0, c->displayList.rbegin()->first - kScriptDepthOffset + 1);
  return double(next);
}
TAvmValue ClipInstanceAtDepth(TAvm1& m, const TAvmValue& self, std::span<const TAvmValue> args) {
  TMovieClip* c = SelfClip(m, self);
  double depth = m.ToNumber(Arg(args, 0));
  if (!c || !std::isfinite(depth)) return TAvmValue();
  auto it = c->displayList.find(ScriptInt(depth) + kScriptDepthOffset);
  if (it == c->displayList.end()) return TAvmValue();
  // An object that is not a clip has no script object, so the clip that holds it is returned, as
  // ChildNamed does for named shapes.
  return it->second.clip ? TAvmValue(m.ClipObject(*it->second.clip)) : TAvmValue(m.ClipObject(*c));
}
TAvmValue ClipGetBounds(TAvm1& m, const TAvmValue& self, std::span<const TAvmValue> args) {
  TMovieClip* c = SelfClip(m, self);
  if (!c) return TAvmValue();
  TSwfMatrix toSpace;
  TMovieClip* space = args.empty() ? c : m.ClipOf(args[0]);
  // Bounds go from the clip's space to the world and from there into the target's space. When the
  // target is not a clip or its matrix has no inverse, toSpace stays the identity and the bounds
  // are in the clip's own coordinates.
  if (space && space != c) {
    TSwfMatrix inverse;
    if (m.Player().WorldMatrix(*space).Invert(inverse)) toSpace = inverse * m.Player().WorldMatrix(*c);
  }
  TSwfRect r;
  bool any = false;
  ContentBounds(*c, toSpace, r, any);
  TAvmObject* o = m.NewObject(m.objectProto);
  // These values are what a script gets for the four sides when the clip draws nothing.
  double v[4] = {6710886.35, 6710886.35, 6710886.35, 6710886.35};
  if (any) {
    v[0] = r.xMin / 20.0;
    v[1] = r.xMax / 20.0;
    v[2] = r.yMin / 20.0;
    v[3] = r.yMax / 20.0;
  }
  o->SetOwn("xMin", v[0]);
  o->SetOwn("xMax", v[1]);
  o->SetOwn("yMin", v[2]);
  o->SetOwn("yMax", v[3]);
  return o;
}
// Changes the caller's point object in place and returns undefined. Scripts give pixels, so values
// are multiplied by 20 into twips and divided again on the way back.
TAvmValue ClipLocalToGlobal(TAvm1& m, const TAvmValue& self, std::span<const TAvmValue> args, bool toGlobal) {
  TMovieClip* c = SelfClip(m, self);
  TAvmValue point = Arg(args, 0);
  if (!c || !point.IsObject()) return TAvmValue();
  TSwfMatrix world = m.Player().WorldMatrix(*c);
  // A clip scaled to zero has no inverse, and the point is then left as it was.
  if (!toGlobal && !world.Invert(world)) return TAvmValue();
  // Both coordinates are read before either is written, since each result depends on the two old
  // values.
  double x = m.ToNumber(m.Get(point.object, "x")) * 20, y = m.ToNumber(m.Get(point.object, "y")) * 20;
  m.Set(point.object, "x", world.MapX(x, y) / 20);
  m.Set(point.object, "y", world.MapY(x, y) / 20);
  return TAvmValue();
}
TAvmValue ClipToGlobal(TAvm1& m, const TAvmValue& self, std::span<const TAvmValue> args) { return ClipLocalToGlobal(m, self, args, true); }
TAvmValue ClipToLocal(TAvm1& m, const TAvmValue& self, std::span<const TAvmValue> args) { return ClipLocalToGlobal(m, self, args, false); }
TAvmValue ClipHitTest(TAvm1& m, const TAvmValue& self, std::span<const TAvmValue> args) {
  TMovieClip* c = SelfClip(m, self);
  if (!c || args.empty()) return false;
  TSwfRect a;
  bool anyA = false;
  // Both forms of the test use bounding boxes in world coordinates, so clips with different
  // parents can be compared.
  ContentBounds(*c, m.Player().WorldMatrix(*c), a, anyA);
  if (!anyA) return false;
  if (TMovieClip* other = m.ClipOf(args[0])) {
    TSwfRect b;
    bool anyB = false;
    ContentBounds(*other, m.Player().WorldMatrix(*other), b, anyB);
    // The comparisons include equality, so boxes that merely share an edge count as touching.
    return anyB && a.xMin <= b.xMax && b.xMin <= a.xMax && a.yMin <= b.yMax && b.yMin <= a.yMax;
  }
  // A coordinate that converts to NaN fails the comparisons, so the answer is false.
  double x = m.ToNumber(args[0]) * 20, y = m.ToNumber(Arg(args, 1)) * 20;
  return x >= a.xMin && x <= a.xMax && y >= a.yMin && y <= a.yMax;
}
// Serves both getBytesLoaded and getBytesTotal, so a script that waits for the two to match goes
// on at once.
TAvmValue ClipBytes(TAvm1& m, const TAvmValue&, std::span<const TAvmValue>) { return double(m.Player().Movie().header.fileLength); }
TAvmValue Nothing(TAvm1&, const TAvmValue&, std::span<const TAvmValue>) { return TAvmValue(); }
TAvmValue ClipConstruct(TAvm1&, const TAvmValue&, std::span<const TAvmValue>) { return TAvmValue(); }

TAvmValue KeyIsDown(TAvm1& m, const TAvmValue&, std::span<const TAvmValue> args) {
  return m.Player().KeyIsDown(ToInt32(m.ToNumber(Arg(args, 0))));
}
TAvmValue KeyCode(TAvm1& m, const TAvmValue&, std::span<const TAvmValue>) { return double(m.Player().LastKeyCode()); }
TAvmValue KeyAscii(TAvm1& m, const TAvmValue&, std::span<const TAvmValue>) { return double(m.Player().LastKeyAscii()); }

// Key codes the Key object names, as Windows' virtual keys.
constexpr std::pair<const char*, int> kKeyConstants[] = {
  {"BACKSPACE", 8}, {"TAB", 9}, {"ENTER", 13}, {"SHIFT", 16}, {"CONTROL", 17}, {"CAPSLOCK", 20}, {"ESCAPE", 27},
  {"SPACE", 32}, {"PGUP", 33}, {"PGDN", 34}, {"END", 35}, {"HOME", 36}, {"LEFT", 37}, {"UP", 38}, {"RIGHT", 39},
  {"DOWN", 40}, {"INSERT", 45}, {"DELETEKEY", 46},
};

// Returns the property slot itself and runs no getter. The limit of 256 steps ends the search if
// the prototype chain loops.
TAvmProperty* FindInChain(TAvmObject* o, std::string_view name) {
  for (int depth = 0; o && depth < 256; o = o->proto, ++depth)
    if (TAvmProperty* p = o->FindOwn(name)) return p;
  return nullptr;
}

const char* const kButtonEventMethods[] = {"onPress", "onRelease", "onReleaseOutside", "onRollOver", "onRollOut",
                                           "onDragOver", "onDragOut"};
TAvmValue StageWidth(TAvm1& m, const TAvmValue&, std::span<const TAvmValue>) {
  const TSwfRect& r = m.Player().Movie().header.frameRect;
  // The edges become doubles before the subtraction, so rectangles with extreme edges cannot
  // overflow a 32-bit integer.
  return (double(r.xMax) - r.xMin) / 20;
}
TAvmValue StageHeight(TAvm1& m, const TAvmValue&, std::span<const TAvmValue>) {
  const TSwfRect& r = m.Player().Movie().header.frameRect;
  return (double(r.yMax) - r.yMin) / 20;
}

}  // namespace

// The script object is made on first use and then kept, so a clip has the same identity each time
// a script reaches it. It holds the clip weakly and so does not keep a removed one alive.
TAvmObject* TAvm1::ClipObject(TMovieClip& clip) {
  if (!clip.object) {
    clip.object = NewObject(clipProto, TAvmClass::Clip);
    clip.object->clip = clip.weak_from_this();
    // The path is stored without its "_level0." start: "_level0.a.b" becomes "a.b". The root must
    // be skipped, because its path "_level0" is shorter than the part cut off and substr would
    // throw.
    if (clip.parent) clip.object->clipPath = ClipPath(clip).substr(std::string_view("_level0.").size());
  }
  return clip.object;
}

TMovieClip* TAvm1::ClipOf(const TAvmValue& v) {
  if (!v.IsObject() || v.object->kind != TAvmClass::Clip) return nullptr;
  // The shared pointer is dropped here, so the result does not own the clip and should not be kept
  // across code that may remove it.
  return LiveClip(v.object).get();
}

// Follows the parents to the top. A clip taken out of the tree, or one inside such a clip, ends
// somewhere other than the root even while something still holds it.
bool TAvm1::OnStage(TMovieClip& clip) {
  TMovieClip* c = &clip;
  for (int steps = 0; c->parent && steps <= kMaxClipNesting; ++steps) c = c->parent;
  return c == player_.RootClip();
}

std::shared_ptr<TMovieClip> TAvm1::LiveClip(TAvmObject* object) {
  auto clip = object->clip.lock();
  // The original clip wins while it is on the stage. Otherwise the stored path is walked again
  // from the root, so a script's old reference to "a.b" finds a new clip that has taken that name.
  if (clip && OnStage(*clip)) return clip;
  if (object->clipPath.empty()) return clip;
  TMovieClip* found = player_.RootClip();
  for (size_t pos = 0; found && pos < object->clipPath.size();) {
    // For "a.b" the first round takes "a" and moves to position 2, and the second takes "b" and
    // moves to 4, past the end, which stops the loop.
    size_t end = std::min(object->clipPath.find('.', pos), object->clipPath.size());
    found = ChildNamed(*found, object->clipPath.substr(pos, end - pos));
    pos = end + 1;
  }
  return found ? found->shared_from_this() : nullptr;
}

// A named shape has no object of its own: its name stands for the clip that holds it.
TMovieClip* TAvm1::ChildNamed(TMovieClip& parent, const std::string& name) {
  // The list is searched from the lowest depth up, so among objects with the same name the lowest
  // one is found.
  for (auto& [depth, object] : parent.displayList)
    if (!object.name.empty() && (version_ < 7 ? CaselessEqual(object.name, name) : object.name == name)) {
      if (object.clip) return object.clip.get();
      // Text fields are passed over here; GetClipProperty looks them up through FieldNamed.
      if ((object.shape || object.morph) && !object.field) return &parent;
    }
  return nullptr;
}

// Must run while the clip still has its parent and name, because the path that LiveClip later
// follows is built from them. Nested clips go through the same steps, as they leave the stage with
// it.
void TAvm1::ClipRemoved(TMovieClip& clip) {
  FocusLeavesClip(*this, clip);
  if (clip.object && clip.object->clipPath.empty())
    clip.object->clipPath = ClipPath(clip).substr(std::string_view("_level0.").size());
  if (clip.nesting < kMaxClipNesting)
    for (auto& [depth, object] : clip.displayList)
      if (object.clip) ClipRemoved(*object.clip);
}

std::string TAvm1::ClipPath(TMovieClip& clip) {
  if (!clip.parent) return "_level0";
  return ClipPath(*clip.parent) + "." + clip.name;
}

TAvmValue TAvm1::TargetPathOf(TMovieClip& clip) {
  if (!clip.parent) return "/";
  std::string parent = TargetPathOf(*clip.parent).text;
  // The root's "/" is dropped before joining, so a child of the root is "/a" rather than "//a",
  // and its own child is "/a/b".
  return (parent == "/" ? "" : parent) + "/" + clip.name;
}

// An empty path gives the starting clip, and a path that ends at something other than a clip gives
// null. No `self` is passed on, so "this" has no special meaning in these paths.
TMovieClip* TAvm1::ResolveTarget(TMovieClip* start, const std::string& path) {
  if (!start) return nullptr;
  TAvmObject* object = WalkPath(ClipObject(*start), path, nullptr);
  return object && object->kind == TAvmClass::Clip ? LiveClip(object).get() : nullptr;
}

// Names are split at ':', '/' and '.', but after a '/' a '.' belongs to the name. A clip's named
// child comes before its properties; "_root", "_parent" and "_level0" are clip properties.
TAvmObject* TAvm1::WalkPath(TAvmObject* start, std::string_view path, const TAvmValue* self) {
  TAvmObject* object = start;
  // Once set, this stays set for the rest of the path. In "a.b/c.d" the names are "a", "b" and
  // then "c.d", because the slash comes after "b".
  bool slash = false;
  if (!path.empty() && path[0] == '/') {
    object = ClipObject(*player_.RootClip());
    path.remove_prefix(1);
    slash = true;
  }
  for (bool first = true; object && !path.empty(); first = false) {
    while (!path.empty() && path[0] == ':') path.remove_prefix(1);
    // Looked up again at each step, since the walk may pass through plain objects, which have
    // properties but neither children nor a parent.
    auto clip = object->kind == TAvmClass::Clip ? LiveClip(object) : nullptr;
    TAvmValue next;
    // The dots must stand as a whole segment, so a longer name that begins with them is not taken
    // for the parent. Going above the root leaves `next` undefined, which ends the walk with null.
    if (path.starts_with("..") && (path.size() == 2 || path[2] == '/' || path[2] == ':')) {
      slash = slash || (path.size() > 2 && path[2] == '/');
      path.remove_prefix(std::min<size_t>(3, path.size()));
      if (clip && clip->parent) next = ClipObject(*clip->parent);
    } else {
      size_t end = 0;
      while (end < path.size() && path[end] != ':' && path[end] != '/' && (slash || path[end] != '.')) ++end;
      slash = slash || (end < path.size() && path[end] == '/');
      std::string name(path.substr(0, end));
      path.remove_prefix(std::min(end + 1, path.size()));
      if (first && self && (version_ < 7 ? SameText(name, "this") : name == "this")) next = *self;
      else if (TMovieClip* child = clip ? ChildNamed(*clip, name) : nullptr) next = ClipObject(*child);
      else next = Get(object, name);
    }
    // A value that is not an object ends the walk, and the result is null even if more names
    // follow.
    object = next.IsObject() ? next.object : nullptr;
  }
  return object;
}

// Named children come first, then text fields, then the built-in names, so a child called "_x"
// hides the property. False means the name was not answered here.
bool TAvm1::GetClipProperty(TMovieClip& clip, const std::string& name, TAvmValue& out) {
  if (TMovieClip* child = ChildNamed(clip, name)) {
    out = ClipObject(*child);
    return true;
  }
  if (TAvmObject* field = FieldNamed(clip, name)) {
    out = field;
    return true;
  }
  int index = PropertyIndex(name, Version());
  if (index < 0) return false;
  switch (index) {
    case 100: out = clip.parent ? TAvmValue(ClipObject(*clip.parent)) : TAvmValue(); return true;
    case 101: case 102: out = ClipObject(*player_.RootClip()); return true;
    // The name is recognised but has no built-in value, so it is reported as not found.
    case 103: return false;
    case 104: if (version_ < 6) return false; out = global; return true;
    default: out = GetPropertyByIndex(clip, index); return true;
  }
}

TAvmValue TAvm1::GetPropertyByIndex(TMovieClip& clip, int index) {
  TDisplayObject& d = player_.DisplayOf(clip);
  const TSwfMatrix& m = d.matrix;
  switch (index) {
    case 0: return m.tx / 20;
    case 1: return m.ty / 20;
    case 2: return ScriptScale(d).xScale * 100;
    case 3: return ScriptScale(d).yScale * 100;
    // The stored frame counts from 0 and scripts count from 1; the result is capped at the frame
    // count.
    case 4: return double(std::min(clip.currentFrame + 1, clip.FrameCount()));
    case 5: case 12: return double(clip.FrameCount());
    // A multiplier of 256 is full opacity, so 128 reads as 50.
    case 6: return d.colorTransform.mult[3] * 100.0 / 256;
    case 7: return d.visible;
    case 8: case 9: {
      TSwfRect r;
      bool any = false;
      // Measured through the clip's own matrix, so the size is the one seen in the parent and a
      // turned clip reports the box around its turned content.
      ContentBounds(clip, m, r, any);
      if (!any) return 0.0;
      return (index == 8 ? double(r.xMax) - r.xMin : double(r.yMax) - r.yMin) / 20;
    }
    case 10: return ScriptScale(d).xTurn;
    case 11: return TargetPathOf(clip);
    case 13: return clip.parent ? clip.name : std::string();
    case 14: return std::string();
    case 15: return std::string("file:///movie.swf");
    case 16: return 1.0;
    case 17: return TAvmValue::Null();
    case 18: return 5.0;
    case 19: return std::string("HIGH");
    case 20: case 21: {
      TSwfMatrix toLocal;
      if (!player_.WorldMatrix(clip).Invert(toLocal)) return 0.0;
      double x = player_.MouseX(), y = player_.MouseY();
      // Rounded to a whole twip first, so scripts see steps of 0.05 pixel.
      return std::round(index == 20 ? toLocal.MapX(x, y) : toLocal.MapY(x, y)) / 20;
    }
  }
  return TAvmValue();
}

// Returns true even for properties that cannot be set, such as _totalframes; SetPropertyByIndex
// leaves those unchanged.
bool TAvm1::SetClipProperty(TMovieClip& clip, const std::string& name, const TAvmValue& value) {
  int index = PropertyIndex(name, Version());
  if (index < 0 || index >= 100) return false;
  SetPropertyByIndex(clip, index, value);
  return true;
}

void TAvm1::SetPropertyByIndex(TMovieClip& clip, int index, const TAvmValue& value) {
  TDisplayObject& d = player_.DisplayOf(clip);
  TSwfMatrix& m = d.matrix;
  // Visibility and name are handled before the conversion to a number, which would turn an
  // ordinary name into NaN and drop it.
  if (index == 7) {
    d.visible = ToBoolean(value);
    if (!d.visible) FocusLeavesObject(*this, clip.object);
    return;
  }
  if (index == 13) {
    // The two copies must agree: ChildNamed searches by the display object's name, while ClipPath
    // builds paths from the clip's.
    if (clip.parent) d.name = clip.name = ToString(value);
    return;
  }
  // Undefined and null set nothing, as NaN does, in every version (before 7 they would read as 0).
  double v = value.IsNullish() ? NAN : ToNumber(value);
  if (!std::isfinite(v)) return;
  // A copy is taken so that one value can change while the others keep what scripts last set, and
  // ApplyScriptScale then rebuilds the matrix from the whole set.
  TDisplayObject::TScriptScale s = ScriptScale(d);
  switch (index) {
    // Positions are kept in whole twips, so setting _x to 1.23 stores 25 and reads back as 1.25.
    case 0: m.tx = std::round(v * 20); break;
    case 1: m.ty = std::round(v * 20); break;
    case 2: s.xScale = v / 100; ApplyScriptScale(d, s); break;
    case 3: s.yScale = v / 100; ApplyScriptScale(d, s); break;
    case 6: d.colorTransform.mult[3] = ScriptInt(v * 256 / 100); break;
    case 8: case 9: {
      TSwfRect r;
      bool any = false;
      // The content is measured without the clip's own matrix, so the new scale replaces the old
      // one instead of multiplying it: a width of 200 on content 100 pixels wide gives a scale of
      // 2.
      ContentBounds(clip, TSwfMatrix{}, r, any);
      double size = (index == 8 ? double(r.xMax) - r.xMin : double(r.yMax) - r.yMin) / 20;
      // A clip with no content or no extent on this axis has nothing to scale, and dividing by its
      // size would give an infinite or NaN matrix.
      if (!any || size <= 0) break;
      (index == 8 ? s.xScale : s.yScale) = v / size;
      ApplyScriptScale(d, s);
      break;
    }
    case 10: {
      // A turn keeps the skew between the axes.
      double angle = std::fmod(v, 360);
      // Brings the angle into -180 to 180, so 270 becomes -90.
      if (angle > 180) angle -= 360;
      if (angle < -180) angle += 360;
      // This must come before xTurn is overwritten, as it needs the old value. With turns of 10
      // and 30, setting 40 gives 40 and 60, and the skew of 20 remains.
      s.yTurn += angle - s.xTurn;
      s.xTurn = angle;
      ApplyScriptScale(d, s);
      break;
    }
    default: break;
  }
}

// The blend mode by its name; a number (1 normal to 14 hard light) is taken too.
const char* const kBlendModeNames[] = {"normal", "layer", "multiply", "screen", "lighten", "darken", "difference",
                                       "add", "subtract", "invert", "alpha", "erase", "overlay", "hardlight"};

TAvmValue ClipBlendMode(TAvm1& m, const TAvmValue& self, std::span<const TAvmValue>) {
  TMovieClip* c = SelfClip(m, self);
  if (!c) return TAvmValue();
  // Modes count from 1 and the table from 0, so the order of kBlendModeNames has to follow
  // TBlendMode.
  return std::string(kBlendModeNames[int(m.Player().DisplayOf(*c).blendMode) - 1]);
}

TAvmValue ClipSetBlendMode(TAvm1& m, const TAvmValue& self, std::span<const TAvmValue> args) {
  TMovieClip* c = SelfClip(m, self);
  if (!c || args.empty()) return TAvmValue();
  TBlendMode& mode = m.Player().DisplayOf(*c).blendMode;
  if (args[0].IsNumber()) {
    double v = m.ToNumber(args[0]);
    // The range is checked before the cast, which also shuts out NaN. Fractions are cut off, so
    // 2.7 selects mode 2.
    if (v >= 1 && v <= double(std::size(kBlendModeNames))) mode = TBlendMode(int(v));
    return TAvmValue();
  }
  std::string name = m.ToString(args[0]);
  // Names must match exactly, case included; an unknown one leaves the mode as it was.
  for (size_t i = 0; i < std::size(kBlendModeNames); ++i)
    if (name == kBlendModeNames[i]) mode = TBlendMode(i + 1);
  return TAvmValue();
}

// Caching as a bitmap is a hint: it is kept for scripts to read, and drawing does not change.
TAvmValue ClipCacheAsBitmap(TAvm1& m, const TAvmValue& self, std::span<const TAvmValue>) {
  TMovieClip* c = SelfClip(m, self);
  return c ? TAvmValue(m.Player().DisplayOf(*c).cacheAsBitmap) : TAvmValue();
}

TAvmValue ClipSetCacheAsBitmap(TAvm1& m, const TAvmValue& self, std::span<const TAvmValue> args) {
  if (TMovieClip* c = SelfClip(m, self); c && !args.empty()) m.Player().DisplayOf(*c).cacheAsBitmap = m.ToBoolean(args[0]);
  return TAvmValue();
}

void InstallMovieClip(TAvm1& m) {
  TAvmObject* clip = m.NewClass("MovieClip", ClipConstruct, nullptr, m.clipProto);
  (void)clip;
  const std::pair<const char*, TAvmNative> methods[] = {
    {"play", ClipPlay}, {"stop", ClipStop}, {"nextFrame", ClipNextFrame}, {"prevFrame", ClipPrevFrame},
    {"gotoAndPlay", ClipGotoAndPlay}, {"gotoAndStop", ClipGotoAndStop},
    {"duplicateMovieClip", ClipDuplicate}, {"removeMovieClip", ClipRemove}, {"attachMovie", ClipAttach},
    {"createEmptyMovieClip", ClipCreateEmpty}, {"getDepth", ClipGetDepth}, {"swapDepths", ClipSwapDepths},
    {"getNextHighestDepth", ClipNextHighestDepth}, {"getInstanceAtDepth", ClipInstanceAtDepth},
    {"getBounds", ClipGetBounds}, {"getRect", ClipGetBounds}, {"localToGlobal", ClipToGlobal},
    {"globalToLocal", ClipToLocal}, {"hitTest", ClipHitTest}, {"getBytesLoaded", ClipBytes},
    {"getBytesTotal", ClipBytes}, {"startDrag", Nothing}, {"stopDrag", Nothing},
  };
  for (auto& [name, native] : methods) m.Define(m.clipProto, name, native);
  m.clipProto->SetOwn("useHandCursor", true, kDontEnum);
  const std::tuple<const char*, TAvmNative, TAvmNative> accessors[] = {
    {"blendMode", ClipBlendMode, ClipSetBlendMode}, {"cacheAsBitmap", ClipCacheAsBitmap, ClipSetCacheAsBitmap},
    {"filters", ClipFilters, ClipSetFilters},
  };
  // One getter and setter pair on the prototype serves the clips that inherit from it, since the
  // natives find their clip through `self`. The undefined value only creates the slot.
  for (auto& [name, get, set] : accessors) {
    TAvmProperty& p = m.clipProto->SetOwn(name, TAvmValue(), kDontEnum);
    p.getter = m.NewNative(get);
    p.setter = m.NewNative(set);
  }
}

// Key, Mouse and Stage: broadcasters to their listeners.
void InstallStageObjects(TAvm1& m) {
  TAvmObject* key = m.NewObject(m.objectProto);
  m.global->SetOwn("Key", key, kDontEnum);
  m.Define(key, "isDown", KeyIsDown);
  m.Define(key, "getCode", KeyCode);
  m.Define(key, "getAscii", KeyAscii);
  for (auto [name, code] : kKeyConstants) key->SetOwn(name, double(code), kDontEnum | kDontDelete | kReadOnly);
  TAvmObject* mouse = m.NewObject(m.objectProto);
  m.global->SetOwn("Mouse", mouse, kDontEnum);
  m.Define(mouse, "show", Nothing);
  m.Define(mouse, "hide", Nothing);
  TAvmObject* stage = m.NewObject(m.objectProto);
  m.global->SetOwn("Stage", stage, kDontEnum);
  // AsBroadcaster must already be in the global object when this runs. Its initialize call gives
  // these objects the broadcastMessage method that Broadcast later calls.
  for (TAvmObject* o : {key, mouse, stage}) {
    TAvmValue init[] = {o};
    m.CallMethod(m.Get(m.global, "AsBroadcaster"), "initialize", init);
  }
  // Width and height are getters without setters, so they are worked out from the movie's frame
  // rectangle when read.
  TAvmProperty& width = stage->SetOwn("width", TAvmValue(), kDontEnum);
  width.getter = m.NewNative(StageWidth);
  TAvmProperty& height = stage->SetOwn("height", TAvmValue(), kDontEnum);
  height.getter = m.NewNative(StageHeight);
  stage->SetOwn("scaleMode", "showAll", kDontEnum);
  stage->SetOwn("align", "", kDontEnum);
}

void TAvm1::Broadcast(const char* broadcaster, const char* message, std::initializer_list<TAvmValue> arguments) {
  // The broadcaster is looked up by name at the time of the call, so a script may have replaced
  // it; if it is no longer an object, the message is dropped.
  TAvmValue target = Get(global, broadcaster);
  if (!target.IsObject()) return;
  std::vector<TAvmValue> args{std::string(message)};
  args.insert(args.end(), arguments.begin(), arguments.end());
  RunTopLevel(*player_.RootClip(), [&] { CallMethod(target, "broadcastMessage", args); });
}

// Handlers are looked up without running getters: the pointer is tested outside any script.
bool TAvm1::HandlesButtonEvents(TMovieClip& clip) {
  // Creates the script object if the clip has none yet, so handlers placed on the prototype are
  // found too.
  TAvmObject* self = ClipObject(clip);
  return std::any_of(std::begin(kButtonEventMethods), std::end(kButtonEventMethods), [&](const char* name) {
    const TAvmProperty* p = FindInChain(self, name);
    // A getter counts as a handler, because finding out what it returns would mean running script.
    return p && (p->value.IsObject() || p->getter);
  });
}

bool TAvm1::Enabled(TMovieClip& clip) {
  const TAvmProperty* p = FindInChain(ClipObject(clip), "enabled");
  // A clip is enabled unless a stored value says otherwise: a missing or undefined property and a
  // getter count as enabled, while false or 0 disables it.
  return !p || p->getter || p->value.IsUndefined() || ToBoolean(p->value);
}
