// The player's input: the pointer over buttons and clips with button handlers, mouse and key
// events for every clip and for the Mouse and Key listeners.
#include "SwfPlayer.h"

#include "ScriptMachine.h"

#include <algorithm>

namespace {

// What a transition does: the state it shows, the event it raises and the index of its sound.
struct TTransitionEffect {
  uint16_t transition;
  TButtonState state;
  TClipEvent event;
  int sound;  // -1: none
};

constexpr TTransitionEffect kTransitions[] = {
  {kButtonIdleToOverUp, TButtonState::Over, TClipEvent::RollOver, 1},
  {kButtonOverUpToIdle, TButtonState::Up, TClipEvent::RollOut, 0},
  {kButtonOverUpToOverDown, TButtonState::Down, TClipEvent::Press, 2},
  {kButtonOverDownToOverUp, TButtonState::Over, TClipEvent::Release, 3},
  {kButtonOverDownToOutDown, TButtonState::Over, TClipEvent::DragOut, -1},
  {kButtonOutDownToOverDown, TButtonState::Down, TClipEvent::DragOver, -1},
  {kButtonOutDownToIdle, TButtonState::Up, TClipEvent::ReleaseOutside, -1},
  {kButtonIdleToOverDown, TButtonState::Down, TClipEvent::DragOver, -1},
  {kButtonOverDownToIdle, TButtonState::Up, TClipEvent::DragOut, -1},
};

// Frame labels a clip with button handlers shows for each state.
const char* const kStateLabels[] = {"_up", "_over", "_down"};

constexpr uint32_t kButtonEvents = 0x7Fu << unsigned(TClipEvent::Press);  // Press .. DragOut
constexpr int kMaxHitNesting = 8;

// The code of a button's key-press conditions: 1..19 for special keys, else the character.
int ButtonKeyCode(int keyCode, int ascii) {
  static const std::pair<int, int> kSpecial[] = {
    {0x25, 1}, {0x27, 2}, {0x24, 3}, {0x23, 4}, {0x2D, 5}, {0x2E, 6}, {0x08, 8},
    {0x0D, 13}, {0x26, 14}, {0x28, 15}, {0x21, 16}, {0x22, 17}, {0x09, 18}, {0x1B, 19},
  };
  for (auto [virtualKey, code] : kSpecial)
    if (virtualKey == keyCode) return code;
  return ascii;
}

void CollectNewestFirst(TMovieClip& clip, std::vector<std::shared_ptr<TMovieClip>>& out) {
  for (auto& [depth, object] : clip.displayList)
    if (object.clip) CollectNewestFirst(*object.clip, out);
  out.push_back(clip.shared_from_this());
}

}  // namespace

// Whether a character placed with `world` covers the stage point under the pointer: shapes by
// their fills, sprites by their first frame.
bool TSwfPlayer::CharacterHit(uint16_t characterId, const TSwfMatrix& world, int nesting) const {
  auto it = movie_->dictionary.find(characterId);
  if (it == movie_->dictionary.end() || nesting > kMaxHitNesting) return false;
  const TCharacter& character = it->second;
  const TShape* shape = character.shape ? character.shape.get() : character.morph ? &character.morph->start : nullptr;
  if (shape) {
    TSwfMatrix inverse;
    return world.Invert(inverse) && ShapeContains(*shape, inverse.MapX(mouseX_, mouseY_), inverse.MapY(mouseX_, mouseY_));
  }
  if (character.kind != TCharacterKind::Sprite || !character.timeline) return false;
  for (const TControlTag& tag : character.timeline->frames[0])
    if (tag.kind == TControlKind::Place && !tag.place.move && CharacterHit(tag.place.characterId, world * tag.place.matrix, nesting + 1))
      return true;
  return false;
}

bool TSwfPlayer::ContentHit(const TMovieClip& clip, const TSwfMatrix& world, int nesting) const {
  if (nesting > kMaxClipNesting) return false;
  for (const auto& [depth, object] : clip.displayList) {
    if (!object.visible || object.clipDepth) continue;
    TSwfMatrix m = world * object.matrix;
    if (object.clip ? ContentHit(*object.clip, m, nesting + 1) : CharacterHit(object.characterId, m, nesting)) return true;
  }
  return false;
}

// Buttons, and clips that answer button events by clip actions or handler methods, unless
// a script set their `enabled` to false.
bool TSwfPlayer::Interactive(TMovieClip& clip, const TDisplayObject& object) {
  bool handles = object.button != nullptr;
  if (!handles && clip.clipActions)
    handles = std::any_of(clip.clipActions->begin(), clip.clipActions->end(), [](const TClipAction& a) { return a.events & kButtonEvents; });
  if (!handles && clip.object) handles = machine_->HandlesButtonEvents(clip);
  return handles && (!clip.object || machine_->Enabled(clip));
}

// The topmost interactive object under the pointer; shapes above it do not hide it.
TMovieClip* TSwfPlayer::PointerTarget(TMovieClip& clip, const TSwfMatrix& world, int nesting) {
  if (nesting > kMaxClipNesting) return nullptr;
  for (auto it = clip.displayList.rbegin(); it != clip.displayList.rend(); ++it) {
    TDisplayObject& object = it->second;
    if (!object.clip || !object.visible || object.clipDepth) continue;
    TSwfMatrix m = world * object.matrix;
    if (Interactive(*object.clip, object)) {
      bool hit = false;
      if (object.button) {
        for (const TControlTag& tag : object.button->states[size_t(TButtonState::Hit)]->frames[0])
          if ((hit = CharacterHit(tag.place.characterId, m * tag.place.matrix, 0))) break;
      } else {
        hit = ContentHit(*object.clip, m, nesting + 1);
      }
      if (hit) return object.clip.get();
    } else if (TMovieClip* found = PointerTarget(*object.clip, m, nesting + 1)) {
      return found;
    }
  }
  return nullptr;
}

// The innermost clip with something drawn under the pointer, topmost first.
TMovieClip* TSwfPlayer::ClipUnderPointer(TMovieClip& clip, const TSwfMatrix& world, int nesting) {
  if (nesting > kMaxClipNesting) return nullptr;
  for (auto it = clip.displayList.rbegin(); it != clip.displayList.rend(); ++it) {
    TDisplayObject& object = it->second;
    if (!object.visible || object.clipDepth) continue;
    TSwfMatrix m = world * object.matrix;
    if (!object.clip) {
      if (CharacterHit(object.characterId, m, 0)) return &clip;
    } else if (TMovieClip* found = ClipUnderPointer(*object.clip, m, nesting + 1)) {
      return found;
    }
  }
  return nullptr;
}

// Shows the state a transition leads to, runs the button's actions for it in the clip that
// holds the button, starts its sound, and raises the event for handlers.
void TSwfPlayer::ButtonTransition(TMovieClip& target, uint16_t transition) {
  const TTransitionEffect* effect = std::find_if(std::begin(kTransitions), std::end(kTransitions),
                                                 [&](const TTransitionEffect& e) { return e.transition == transition; });
  if (effect == std::end(kTransitions) || !target.parent) return;
  TDisplayObject& object = DisplayOf(target);
  if (object.button) {
    const TButton& button = *object.button;
    auto state = button.states[size_t(effect->state)];
    if (target.timeline != state) {
      target.timeline = state;
      Rewind(target, 0);
    }
    for (const TButtonAction& action : button.actions)
      if ((action.conditions & transition) && action.code && !action.code->empty())
        Queue({target.parent->weak_from_this(), nullptr, action.code});
    if (effect->sound >= 0) buttonSounds_.push_back({object.characterId, uint8_t(effect->sound)});
  } else if (auto label = target.timeline->labels.find(kStateLabels[size_t(effect->state)]); label != target.timeline->labels.end()) {
    GotoFrame(target, label->second, false);
  }
  QueueEvent(target, effect->event);
}

bool TSwfPlayer::TracksAsMenu(TMovieClip& clip) {
  const TDisplayObject& object = DisplayOf(clip);
  return object.button && object.button->trackAsMenu;
}

// Finds what lies under the pointer now and tells the objects it left and entered. While the
// main button is down, the object that took the press hears the pointer as a drag, and buttons
// that track as a menu are pressed by the pointer coming over them.
void TSwfPlayer::PointerChanged() {
  TMovieClip* now = pointerInside_ ? PointerTarget(*root_, TSwfMatrix(), 0) : nullptr;
  std::shared_ptr<TMovieClip> before = hovered_.lock(), pressed = pressed_.lock();
  if (now == before.get()) return;
  hovered_ = now ? now->weak_from_this() : std::weak_ptr<TMovieClip>();
  if (mouseDown_) {
    if (before && before == pressed && !TracksAsMenu(*before)) ButtonTransition(*before, kButtonOverDownToOutDown);
    else if (before && (before == pressed || TracksAsMenu(*before))) ButtonTransition(*before, kButtonOverDownToIdle);
    if (now && now == pressed.get() && !TracksAsMenu(*now)) ButtonTransition(*now, kButtonOutDownToOverDown);
    else if (now && TracksAsMenu(*now)) ButtonTransition(*now, kButtonIdleToOverDown);
  } else {
    if (before) ButtonTransition(*before, kButtonOverUpToIdle);
    if (now) ButtonTransition(*now, kButtonIdleToOverUp);
  }
  RunActions();
}

// Every clip hears the mouse through its clip actions and its methods, the keys through its clip
// actions only (key methods are for listeners).
void TSwfPlayer::QueueForAll(TClipEvent event, bool methods) {
  std::vector<std::shared_ptr<TMovieClip>> clips;
  CollectNewestFirst(*root_, clips);
  std::stable_sort(clips.begin(), clips.end(), [](auto& a, auto& b) { return a->serial > b->serial; });
  for (auto& clip : clips)
    if (clip->loaded && (clip == root_ || clip->parent)) QueueEvent(*clip, event, false, methods);
}

void TSwfPlayer::MouseMove(double x, double y) {
  bool moved = !mouseSeen_ || x != mouseX_ || y != mouseY_;
  mouseX_ = x;
  mouseY_ = y;
  mouseSeen_ = true;
  pointerInside_ = true;
  PointerChanged();
  if (!moved) return;
  QueueForAll(TClipEvent::MouseMove, true);
  RunActions();
  machine_->Broadcast("Mouse", "onMouseMove");
}

// What the pointer was over hears it go; the pointer keeps its last place for scripts.
void TSwfPlayer::MouseLeave() {
  pointerInside_ = false;
  PointerChanged();
}

void TSwfPlayer::MouseButton(bool down) {
  if (down == mouseDown_) return;
  mouseDown_ = down;
  QueueForAll(down ? TClipEvent::MouseDown : TClipEvent::MouseUp, true);
  RunActions();
  machine_->Broadcast("Mouse", down ? "onMouseDown" : "onMouseUp");
  std::shared_ptr<TMovieClip> over = hovered_.lock(), pressed = pressed_.lock();
  if (down) {
    pressed_ = hovered_;
    if (over) ButtonTransition(*over, kButtonOverUpToOverDown);
  } else {
    pressed_.reset();
    if (pressed && pressed != over && !TracksAsMenu(*pressed)) ButtonTransition(*pressed, kButtonOutDownToIdle);
    if (over) ButtonTransition(*over, over == pressed || TracksAsMenu(*over) ? kButtonOverDownToOverUp : kButtonIdleToOverUp);
  }
  RunActions();
}

// Mouse listeners hear the wheel with the clip under the pointer (undefined over nothing).
void TSwfPlayer::MouseWheel(int lines) {
  TMovieClip* over = pointerInside_ ? ClipUnderPointer(*root_, TSwfMatrix(), 0) : nullptr;
  machine_->BroadcastMouseWheel(lines, over);
}

// Key presses also run the buttons' key conditions and the clips' keyPress handlers that name
// the key, wherever the pointer is.
void TSwfPlayer::KeyDown(int keyCode, int ascii) {
  keysDown_.insert(keyCode);
  lastKeyCode_ = keyCode;
  lastKeyAscii_ = ascii;
  int buttonKey = ButtonKeyCode(keyCode, ascii);
  std::vector<std::shared_ptr<TMovieClip>> clips;
  CollectNewestFirst(*root_, clips);
  for (auto& clip : clips) {
    if (!clip->parent) continue;
    TDisplayObject& object = DisplayOf(*clip);
    if (object.button)
      for (const TButtonAction& action : object.button->actions)
        if (buttonKey && action.keyCode == buttonKey && action.code && !action.code->empty())
          Queue({clip->parent->weak_from_this(), nullptr, action.code});
    if (clip->clipActions)
      for (const TClipAction& action : *clip->clipActions)
        if ((action.events & (1u << unsigned(TClipEvent::KeyPress))) && buttonKey && action.keyCode == buttonKey && action.code)
          Queue({clip->weak_from_this(), nullptr, action.code, int(TClipEvent::KeyPress)});
  }
  QueueForAll(TClipEvent::KeyDown, false);
  RunActions();
  machine_->Broadcast("Key", "onKeyDown");
}

void TSwfPlayer::KeyUp(int keyCode) {
  keysDown_.erase(keyCode);
  lastKeyCode_ = keyCode;
  QueueForAll(TClipEvent::KeyUp, false);
  RunActions();
  machine_->Broadcast("Key", "onKeyUp");
}
