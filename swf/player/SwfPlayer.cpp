/*
 * Runs a decoded movie as a tree of clips, each with a timeline, a playhead and a display list
 * keyed by depth. A tick queues enter-frame events, advances the playing clips, which applies
 * control tags and queues scripts, and then drains the queues through the script machine, again
 * after the timers and the after-frame work. Scripts call back in to jump or to add, swap and
 * remove clips, so a clip can vanish while work for it waits; queue entries therefore hold weak
 * pointers, except for unload handlers. Initialisation actions, called frames and constructors of
 * script-made clips run at once.
 */
#include "SwfPlayer.h"

#include "ScriptMachine.h"
#include "ClipDrawing.h"
#include "TextUtil.h"

#include <algorithm>

namespace {

// Collects every clip below `clip`, children before their parent.
void CollectClips(TMovieClip& clip, std::vector<std::shared_ptr<TMovieClip>>& out) {
  for (auto& [depth, object] : clip.displayList)
    if (object.clip) CollectClips(*object.clip, out);
  // The list shares ownership, so a clip removed while a tick walks the list stays valid.
  out.push_back(clip.shared_from_this());
}

// The state of one depth while frames are replayed for a backward jump.
void ApplyToScratch(std::map<uint16_t, TPlaceObject>& scratch, const TControlTag& tag) {
  // Works on plain records, so a jump can find out what the target frame shows before any clip is
  // made or unloaded.
  const TPlaceObject& p = tag.place;
  if (tag.kind == TControlKind::Remove) {
    scratch.erase(p.depth);
    return;
  }
  if (tag.kind != TControlKind::Place) return;
  auto it = scratch.find(p.depth);
  if (!p.move) {
    // As in Place, an object already at the depth stays until a remove tag clears it.
    if (it == scratch.end() && p.hasCharacter) {
      TPlaceObject fresh = p;
      fresh.hasMatrix = fresh.hasColorTransform = fresh.hasRatio = fresh.hasClipDepth = true;
      fresh.hasFilters = fresh.hasBlendMode = fresh.hasCacheAsBitmap = true;
      scratch[p.depth] = fresh;
    }
    return;
  }
  if (it == scratch.end()) return;
  TPlaceObject& s = it->second;
  // A modify overwrites the fields it carries and leaves the rest, so the record ends up with the
  // latest value of each.
  if (p.hasCharacter) s.characterId = p.characterId;
  if (p.hasMatrix) s.matrix = p.matrix;
  if (p.hasColorTransform) s.colorTransform = p.colorTransform;
  if (p.hasRatio) s.ratio = p.ratio;
  if (p.hasFilters) s.filters = p.filters;
  if (p.hasBlendMode) s.blendMode = p.blendMode;
  if (p.hasCacheAsBitmap) s.cacheAsBitmap = p.cacheAsBitmap;
}

// The highest depth scripts may give a new clip.
constexpr int32_t kMaxScriptDepth = 2130690044;

bool OnStage(const TMovieClip& clip) {
  // Unloading clears a clip's parent but not its nesting. A clip taken off the root thus tops its
  // own tree with nesting 1, and whatever lies below it counts as off the stage too.
  const TMovieClip* c = &clip;
  while (c->parent) c = c->parent;
  return c->nesting == 0;
}

bool AnyClipPlaying(const TMovieClip& clip) {
  // A one-frame clip may have its playing flag set, but has nowhere to go.
  if (clip.playing && clip.FrameCount() > 1) return true;
  for (const auto& [depth, object] : clip.displayList)
    if (object.clip && AnyClipPlaying(*object.clip)) return true;
  return false;
}

}  // namespace

TMovieClip::~TMovieClip() {
  // Takes back the count that NewClip added, which makes room under the cap on live clips.
  if (liveCount) --*liveCount;
  // A queued script or a tick's list may keep a child alive longer than its parent, and its parent
  // pointer must not dangle then.
  for (auto& [depth, child] : displayList)
    if (child.clip) child.clip->parent = nullptr;
}

TSwfPlayer::TSwfPlayer(std::shared_ptr<const TSwfMovie> movie, std::function<void(const std::string&)> trace)
    : movie_(std::move(movie)), onTrace_(std::move(trace)) {
  // The machine has to exist before the first clip, whose first frame already calls it.
  machine_ = NewScriptMachine(*this, movie_->header.version, [this](const std::string& line) { if (onTrace_) onTrace_(line); });
  // Points at the root timeline but shares ownership of the whole movie.
  root_ = NewClip(std::shared_ptr<const TTimeline>(movie_, &movie_->root), nullptr);
  root_->loaded = true;
  // The first frame is shown and its scripts have run by the time the constructor returns.
  RunFrame(*root_, 0, true);
  machine_->UpdateBoundFields();
  RunActions();
  // What runs after the frame may queue more scripts, so the queues are drained once more.
  machine_->RunAfterFrame();
  RunActions();
}

// Defined here, where TScriptMachine is a complete type.
TSwfPlayer::~TSwfPlayer() = default;

// Makes and counts a clip but puts it in no display list; that is the caller's part. The growing
// serial gives Tick its newest-first order.
std::shared_ptr<TMovieClip> TSwfPlayer::NewClip(std::shared_ptr<const TTimeline> timeline, TMovieClip* parent) {
  auto clip = std::make_shared<TMovieClip>();
  clip->timeline = std::move(timeline);
  clip->parent = parent;
  clip->nesting = parent ? parent->nesting + 1 : 0;
  clip->liveCount = liveClips_;
  clip->serial = ++serials_;
  ++*liveClips_;
  return clip;
}

// Runs the frame's initialisation actions not run before, in file order, then applies its other
// control tags in file order; their actions are queued, not run.
void TSwfPlayer::RunFrame(TMovieClip& clip, int frame, bool withActions) {
  auto timeline = clip.timeline;  // keeps the tags alive whatever the frame does to the clip
  // The set remembers code by address, so a block runs once per player however often its frame
  // comes up. These run even in skipped frames, and ahead of the placements, which may need the
  // classes they register.
  for (const TControlTag& tag : timeline->frames[size_t(frame)])
    if (tag.kind == TControlKind::InitActions && tag.actions && initActionsRun_.insert(tag.actions.get()).second)
      machine_->RunFrameScript(clip, tag.actions);
  for (const TControlTag& tag : timeline->frames[size_t(frame)]) {
    switch (tag.kind) {
      case TControlKind::Place:
        Place(clip, tag.place);
        break;
      case TControlKind::Remove:
        if (auto it = clip.displayList.find(tag.place.depth); it != clip.displayList.end()) {
          // Must come before the erase, which may drop the last reference to the clip.
          Unloaded(it->second);
          clip.displayList.erase(it);
        }
        break;
      case TControlKind::Background:
        // The first background colour met stays for good.
        if (!background_) background_ = tag.background;
        break;
      case TControlKind::Actions:
        if (withActions && tag.actions && !tag.actions->empty()) Queue({clip.weak_from_this(), nullptr, tag.actions});
        break;
      case TControlKind::InitActions:
        break;
    }
  }
}

// Gives an object its character. Sprites and buttons get a fresh instance that shows its first
// frame at once; past the nesting or instance caps they stay empty.
void TSwfPlayer::SetCharacter(TMovieClip& clip, TDisplayObject& object, uint16_t characterId, int32_t depth,
                              bool byScript, TAvmObject* init) {
  auto it = movie_->dictionary.find(characterId);
  object.characterId = characterId;
  // A shape swap reuses the object, so what the old character left is cleared first. An unknown id
  // leaves the object empty.
  object.shape.reset();
  object.morph.reset();
  object.button.reset();
  object.clip.reset();
  object.field.reset();
  if (it == movie_->dictionary.end()) return;
  const TCharacter& character = it->second;
  object.kind = character.kind;
  object.shape = character.shape;
  object.morph = character.morph;
  object.button = character.button;
  // Each object gets its own copy of the text field, so a change to one doesn't show in the
  // dictionary or in another.
  if (character.editText) object.field = std::make_shared<TTextField>(TTextField{*character.editText});
  if (!character.timeline || clip.nesting + 1 >= kMaxClipNesting || *liveClips_ >= kMaxLiveClips) return;
  // The counter runs across the whole player: instance1, instance2 and so on, given just to
  // unnamed objects that get a clip.
  if (object.name.empty()) object.name = "instance" + std::to_string(++instanceNames_);
  object.clip = NewClip(character.timeline, &clip);
  object.clip->name = object.name;
  object.clip->depth = depth;
  object.clip->clipActions = object.clipActions;
  // A button's timeline stands for a state, not an animation, so ticks leave it alone.
  if (character.kind == TCharacterKind::Button) object.clip->playing = false;
  StartClip(*object.clip, characterId, byScript, init);
}

TAvmObject* TSwfPlayer::RegisteredClass(uint16_t characterId) const {
  // A character may be exported under several names; the first one with a class counts, and a name
  // registered with null is passed over.
  for (auto& [name, id] : movie_->exports)
    if (id == characterId)
      if (auto registered = classes_.find(name); registered != classes_.end() && registered->second) return registered->second;
  return nullptr;
}

// A new clip's first frame, with its class. Placed by a timeline, its initialize and construct
// handlers and its class's constructor are queued ahead of the frame scripts. Made by a script,
// it takes the properties of `init`, and the constructor runs at once, after the first frame.
void TSwfPlayer::StartClip(TMovieClip& child, uint16_t characterId, bool byScript, TAvmObject* init) {
  // Id 0 marks a clip made from a bare timeline, which can have no class.
  TAvmObject* constructor = characterId ? RegisteredClass(characterId) : nullptr;
  auto startFrame = [&] {
    // The frame goes first so its scripts are queued before the load event. Enter-frame events
    // start once loaded is set.
    RunFrame(child, 0, true);
    QueueEvent(child, TClipEvent::Load);
    child.loaded = true;
  };
  if (constructor && byScript) {
    // The prototype is set before the first frame, so scripts that run there already see the
    // class.
    machine_->SetClass(child, constructor);
    startFrame();
    // Copied before the constructor, which can then read them.
    if (init) machine_->CopyProperties(child, init);
    machine_->ConstructClip(child, constructor);
    return;
  }
  if (init) machine_->CopyProperties(child, init);
  // These two events are queued for clip actions alone, not for on... methods.
  QueueEvent(child, TClipEvent::Initialize, false, false, kInitializing);
  QueueEvent(child, TClipEvent::Construct, false, false, kConstructing);
  // Shares the priority of the construct handlers and is queued after them, so it runs once they
  // are done.
  if (constructor) Queue({child.weak_from_this(), nullptr, nullptr, int(TClipEvent::Construct), constructor}, kConstructing);
  startFrame();
}

// Place, modify or replace, with the rules real players follow: a new object never displaces
// one already at its depth, and a modify of an empty depth does nothing.
void TSwfPlayer::Place(TMovieClip& clip, const TPlaceObject& p) {
  auto it = clip.displayList.find(p.depth);
  TDisplayObject* object = nullptr;
  if (!p.move) {
    // Checked before the entry is made, so a refused placement leaves no empty object behind.
    if (it != clip.displayList.end() || !p.hasCharacter || !movie_->dictionary.count(p.characterId)) return;
    object = &clip.displayList[p.depth];
    // Name and clip actions must be in place before SetCharacter, which copies them to the new
    // clip and queues its first events.
    if (p.hasName) object->name = p.name;
    if (p.hasClipDepth) object->clipDepth = p.clipDepth;
    object->clipActions = p.clipActions;
    SetCharacter(clip, *object, p.characterId, p.depth);
  } else {
    if (it == clip.displayList.end()) return;
    object = &it->second;
    // Only a shape is swapped for a shape; sprites and buttons keep their character.
    auto character = movie_->dictionary.find(p.characterId);
    if (p.hasCharacter && p.characterId != object->characterId && character != movie_->dictionary.end() &&
        object->kind == TCharacterKind::Shape && object->shape && character->second.kind == TCharacterKind::Shape)
      SetCharacter(clip, *object, p.characterId, p.depth);
  }
  if (p.hasMatrix) object->matrix = p.matrix;
  if (p.hasColorTransform) object->colorTransform = p.colorTransform;
  if (p.hasRatio) object->ratio = p.ratio;
  if (p.hasFilters) object->filters = p.filters;
  if (p.hasBlendMode) object->blendMode = p.blendMode;
  if (p.hasCacheAsBitmap) object->cacheAsBitmap = p.cacheAsBitmap;
}

// A forward jump applies the skipped frames' placements without their actions; a backward
// jump replays from frame 1 and keeps objects that the replay leaves compatible.
void TSwfPlayer::Goto(TMovieClip& clip, int frame) {
  frame = std::clamp(frame, 0, clip.FrameCount() - 1);
  // A jump to the current frame does nothing, so its scripts don't run again.
  if (frame == clip.currentFrame) return;
  if (frame > clip.currentFrame) {
    // From index 1 to 4, frames 2 and 3 are applied without actions and 4 with them.
    for (int f = clip.currentFrame + 1; f < frame; ++f) RunFrame(clip, f, false);
    clip.currentFrame = frame;
    RunFrame(clip, frame, true);
    return;
  }
  Rewind(clip, frame);
}

void TSwfPlayer::Rewind(TMovieClip& clip, int frame) {
  auto timeline = clip.timeline;
  std::map<uint16_t, TPlaceObject> scratch;
  // Frames up to and including the target are replayed into records; the display list isn't
  // touched yet.
  for (int f = 0; f <= frame; ++f)
    for (const TControlTag& tag : timeline->frames[size_t(f)]) ApplyToScratch(scratch, tag);
  for (auto it = clip.displayList.begin(); it != clip.displayList.end();) {
    auto s = scratch.find(it->first);
    // Objects at script depths are outside the timeline's reach and stay. Others stay if the
    // replay ends with the same character and, for clips, the same ratio; a differing ratio means
    // another placement, which gets a fresh clip.
    bool keep = it->first >= kScriptDepthOffset ||
                (s != scratch.end() && s->second.characterId == it->second.characterId &&
                 (!it->second.clip || s->second.ratio == it->second.ratio));
    if (!keep) Unloaded(it->second);
    it = keep ? std::next(it) : clip.displayList.erase(it);
  }
  for (auto& [depth, state] : scratch) {
    auto it = clip.displayList.find(depth);
    if (it == clip.displayList.end()) {
      if (!movie_->dictionary.count(state.characterId)) continue;
      TDisplayObject& object = clip.displayList[depth];
      object.name = state.name;
      object.clipDepth = state.clipDepth;
      object.clipActions = state.clipActions;
      SetCharacter(clip, object, state.characterId, depth);
      it = clip.displayList.find(depth);
    }
    // Kept objects take the replayed state too, which undoes whatever moved or recoloured them
    // since.
    it->second.matrix = state.matrix;
    it->second.colorTransform = state.colorTransform;
    it->second.ratio = state.ratio;
    it->second.filters = state.filters;
    it->second.blendMode = state.blendMode;
    it->second.cacheAsBitmap = state.cacheAsBitmap;
  }
  clip.currentFrame = frame;
  // Just the target frame's scripts are queued. Initialisation actions need no look here: the
  // playhead has been past these frames, so RunFrame has run them.
  for (const TControlTag& tag : timeline->frames[size_t(frame)]) {
    if (tag.kind == TControlKind::Actions && tag.actions && !tag.actions->empty())
      Queue({clip.weak_from_this(), nullptr, tag.actions});
    if (tag.kind == TControlKind::Background && !background_) background_ = tag.background;
  }
}

// At its last frame a timeline loops to frame 1, unless it has one frame or its tag list was
// cut short, in which case it stops there.
void TSwfPlayer::Advance(TMovieClip& clip) {
  if (clip.currentFrame + 1 < clip.FrameCount()) {
    ++clip.currentFrame;
    RunFrame(clip, clip.currentFrame, true);
  } else if (clip.FrameCount() > 1 && clip.timeline->hasEnd) {
    // Looping through Rewind keeps the clips that are also on the first frame, where replaying the
    // tags alone would leave later objects in place.
    Rewind(clip, 0);
  } else if (clip.FrameCount() > 1) {
    clip.playing = false;
  }
}

// One frame: enter-frame handlers and timelines of every clip, newest clip first, then the
// queued scripts, the timers and a collection when enough was allocated.
void TSwfPlayer::Tick() {
  // A snapshot: clips made during this tick aren't in it and so aren't advanced beyond the first
  // frame they have just shown.
  std::vector<std::shared_ptr<TMovieClip>> clips;
  CollectClips(*root_, clips);
  std::stable_sort(clips.begin(), clips.end(), [](auto& a, auto& b) { return a->serial > b->serial; });
  for (auto& clip : clips) {
    // An earlier clip in this loop may have removed this one.
    if (clip.get() != root_.get() && !clip->parent) continue;
    // Queued before the playhead moves, so the handler comes ahead of the new frame's scripts.
    if (clip->loaded) QueueEvent(*clip, TClipEvent::EnterFrame);
    if (clip->playing) Advance(*clip);
  }
  machine_->UpdateBoundFields();
  RunActions();
  if (mouseSeen_) PointerChanged();  // what lies under a still pointer may have moved
  double rate = movie_->header.frameRate;
  // Script time moves by the nominal frame length, not by the clock: 40 ms at 25 frames a second,
  // or 10 ms if the movie gives no rate.
  scriptTime_ += rate > 0 ? 1000 / rate : 10;
  machine_->RunTimers(scriptTime_);
  RunActions();
  machine_->RunAfterFrame();
  RunActions();
  machine_->UpdateBoundFields();
  // Comes last, when RunActions has emptied the queues, whose entries refer to constructors by
  // plain pointer.
  machine_->CollectGarbage();
}

// Whether a tick could change anything: some timeline plays and has frames to go to.
bool TSwfPlayer::Animating() const {
  return AnyClipPlaying(*root_);
}

void TSwfPlayer::GotoFrame(int frame) {
  Goto(*root_, frame);
  // Runs the scripts of the new frame now instead of leaving them to the next tick.
  RunActions();
}

// Runs queued scripts, the first of the highest priority each time; jumps and new clips queue
// theirs behind them.
void TSwfPlayer::RunActions() {
  // The budget stops scripts that keep queueing more of themselves, such as two frames that jump
  // to each other.
  for (int budget = kMaxActionsPerTick; budget > 0; --budget) {
    // Searched afresh each time, since the last script may have queued something of a higher
    // priority.
    auto pending = std::find_if(std::rbegin(queues_), std::rend(queues_), [](auto& queue) { return !queue.empty(); });
    if (pending == std::rend(queues_)) break;
    // Taken out of the queue before it runs, because the script may add to the same queue.
    TQueued item = std::move(pending->front());
    pending->pop_front();
    // This reference keeps the clip alive while its script runs, even if the script removes it.
    auto clip = item.keep ? item.keep : item.clip.lock();
    if (!clip || (!item.keep && !OnStage(*clip))) continue;  // only unload handlers outlive the stage
    if (item.constructor) {
      // A constructor is told apart first, as its entry carries an event number too. A negative
      // event marks a frame script.
      machine_->ConstructClip(*clip, item.constructor);
    } else if (item.event < 0) {
      machine_->RunFrameScript(*clip, item.code);
    } else {
      machine_->RunClipEvent(*clip, TClipEvent(item.event), item.code);
    }
  }
  // Whatever the budget left over is dropped, not carried into the next tick.
  for (auto& queue : queues_) queue.clear();
}

// Queues a clip's handlers for an event: its clip actions, then its on... method.
void TSwfPlayer::QueueEvent(TMovieClip& clip, TClipEvent event, bool keep, bool methods, TPriority priority) {
  // The same numbering as in the file: Press, value 10, is bit 0x400.
  uint32_t bit = 1u << unsigned(event);
  auto weak = clip.weak_from_this();
  // An unload handler needs a strong reference, since the display list is about to let go of the
  // clip.
  auto hold = keep ? clip.shared_from_this() : nullptr;
  if (clip.clipActions)
    for (const TClipAction& action : *clip.clipActions)
      if ((action.events & bit) && action.code) Queue({weak, hold, action.code, int(event)}, priority);
  // An entry without code stands for the on... method, and a clip with no script object can't have
  // one.
  if (methods && clip.object) Queue({weak, hold, nullptr, int(event)}, priority);
}

void TSwfPlayer::Unloaded(TDisplayObject& object) {
  if (object.clip) {
    // The caller must erase the object afterwards. Just the clip itself gets the unload event, not
    // the clips inside it.
    machine_->ClipRemoved(*object.clip);
    QueueEvent(*object.clip, TClipEvent::Unload, true);
    // Takes the clip off the stage, so RunActions drops other scripts still queued for it or its
    // children.
    object.clip->parent = nullptr;
  }
}

TDisplayObject& TSwfPlayer::DisplayOf(TMovieClip& clip) {
  // The depth alone isn't enough: a removed clip's place may hold another one. The root and
  // removed clips get the root's display.
  if (clip.parent)
    if (auto it = clip.parent->displayList.find(clip.depth); it != clip.parent->displayList.end() && it->second.clip.get() == &clip)
      return it->second;
  return rootDisplay_;
}

TSwfMatrix TSwfPlayer::WorldMatrix(TMovieClip& clip) {
  TSwfMatrix m;
  int steps = 0;
  // Each parent's matrix goes on the left, so the result maps the clip's own space to the root's.
  // The step limit bounds the walk.
  for (TMovieClip* c = &clip; c && c->parent && steps < kMaxClipNesting + 1; c = c->parent, ++steps) m = DisplayOf(*c).matrix * m;
  return m;
}

void TSwfPlayer::GotoFrame(TMovieClip& clip, int frame, bool play) {
  // A negative frame leaves the playhead where it is and sets just the playing flag.
  if (frame >= 0) Goto(clip, std::min(frame, clip.FrameCount() - 1));
  clip.playing = play;
}

void TSwfPlayer::GotoLabel(TMovieClip& clip, const std::string& label, bool play) {
  auto it = clip.timeline->labels.find(LowerAscii(label));
  // An unknown label changes nothing, not even the playing flag.
  if (it == clip.timeline->labels.end()) return;
  Goto(clip, it->second);
  clip.playing = play;
}

void TSwfPlayer::NextFrame(TMovieClip& clip) {
  // On the last frame the playhead stays, but the clip still stops.
  if (clip.currentFrame + 1 < clip.FrameCount()) Goto(clip, clip.currentFrame + 1);
  clip.playing = false;
}

void TSwfPlayer::PreviousFrame(TMovieClip& clip) {
  if (clip.currentFrame > 0) Goto(clip, clip.currentFrame - 1);
  clip.playing = false;
}

// Runs the actions of another frame of the clip now, without moving its playhead.
void TSwfPlayer::CallFrame(TMovieClip& clip, const std::string& frameText) {
  std::string text = frameText;
  TMovieClip* target = &clip;
  // Splits at the last colon: "menu:5" names frame 5 of the clip "menu".
  if (size_t colon = text.rfind(':'); colon != std::string::npos) {
    target = machine_->ResolveTarget(&clip, text.substr(0, colon));
    text = text.substr(colon + 1);
  }
  if (!target) return;
  int frame = -1;
  // Numbers count from 1, so "5" is index 4 and "0" is refused below. Text that is no number is
  // looked up as a label.
  if (auto n = ParseInteger(text)) frame = int(*n) - 1;
  else if (auto it = target->timeline->labels.find(LowerAscii(text)); it != target->timeline->labels.end()) frame = it->second;
  if (frame < 0 || frame >= target->FrameCount()) return;
  // Keeps the tags alive if a script removes the target clip.
  auto timeline = target->timeline;
  for (const TControlTag& tag : timeline->frames[size_t(frame)])
    if (tag.kind == TControlKind::Actions && tag.actions)
      machine_->RunFrameScript(*target, tag.actions);
}

TMovieClip* TSwfPlayer::AddScriptClip(TMovieClip& parent, int32_t depth, const std::string& name, uint16_t characterId,
                                      std::shared_ptr<const TTimeline> timeline, TAvmObject* init,
                                      std::shared_ptr<const std::vector<TClipAction>> clipActions) {
  // Checked before the depth is cleared, so reaching a cap doesn't cost the object already there.
  if (parent.nesting + 1 >= kMaxClipNesting || *liveClips_ >= kMaxLiveClips) return nullptr;
  if (auto it = parent.displayList.find(depth); it != parent.displayList.end()) {
    // Unlike a timeline's placement, a script's clip replaces what is at its depth.
    Unloaded(it->second);
    parent.displayList.erase(it);
  }
  TDisplayObject& object = parent.displayList[depth];
  object.name = name;
  object.clipActions = std::move(clipActions);
  // With a timeline the clip has no character and no class; otherwise the dictionary supplies
  // both.
  if (timeline) {
    object.kind = TCharacterKind::Sprite;
    object.characterId = 0;
    object.clip = NewClip(std::move(timeline), &parent);
    object.clip->name = name;
    object.clip->depth = depth;
    object.clip->clipActions = object.clipActions;
    StartClip(*object.clip, 0, true, init);
  } else {
    SetCharacter(parent, object, characterId, depth, true, init);
  }
  // The character may give no clip, as a shape does; the entry just made is then removed again.
  if (!object.clip) {
    parent.displayList.erase(depth);
    return nullptr;
  }
  return object.clip.get();
}

TMovieClip* TSwfPlayer::DuplicateClip(TMovieClip& clip, const std::string& name, int depth, TAvmObject* init) {
  if (!clip.parent || depth < -kScriptDepthOffset || depth > kMaxScriptDepth) return nullptr;
  // Copied before AddScriptClip changes the list or runs a constructor.
  TDisplayObject source = DisplayOf(clip);
  TMovieClip& parent = *clip.parent;
  int32_t at = depth + kScriptDepthOffset;
  // AddScriptClip would unload the source to make room for its own copy.
  if (at == clip.depth) return nullptr;
  // A clip without a character has id 0 and is rebuilt from its timeline instead.
  TMovieClip* copy = AddScriptClip(parent, at, name, source.characterId, source.characterId ? nullptr : clip.timeline,
                                   init, clip.clipActions);
  if (!copy) return nullptr;
  TDisplayObject& object = parent.displayList[at];
  object.matrix = source.matrix;
  object.colorTransform = source.colorTransform;
  object.visible = source.visible;
  // A copy of the drawing, so lines added to one clip later don't appear in the other.
  if (clip.drawing) copy->drawing = std::make_shared<TClipDrawing>(*clip.drawing);
  return copy;
}

TMovieClip* TSwfPlayer::AttachClip(TMovieClip& parent, const std::string& exportName, const std::string& name, int depth,
                                   TAvmObject* init) {
  auto it = movie_->exports.find(LowerAscii(exportName));
  if (it == movie_->exports.end() || depth < -kScriptDepthOffset || depth > kMaxScriptDepth) return nullptr;
  auto character = movie_->dictionary.find(it->second);
  // Characters without a timeline, such as shapes, can't be attached.
  if (character == movie_->dictionary.end() || !character->second.timeline) return nullptr;
  return AddScriptClip(parent, depth + kScriptDepthOffset, name, it->second, nullptr, init);
}

TMovieClip* TSwfPlayer::CreateEmptyClip(TMovieClip& parent, const std::string& name, int depth) {
  if (depth < -kScriptDepthOffset || depth > kMaxScriptDepth) return nullptr;
  auto timeline = std::make_shared<TTimeline>();
  // One empty frame is needed, since StartClip runs frame 0.
  timeline->frames.emplace_back();
  timeline->hasEnd = true;
  return AddScriptClip(parent, depth + kScriptDepthOffset, name, 0, timeline, nullptr);
}

// Only clips at script depths can be removed by script.
void TSwfPlayer::RemoveScriptClip(TMovieClip& clip) {
  if (!clip.parent || clip.depth < 0) return;
  auto it = clip.parent->displayList.find(clip.depth);
  if (it == clip.parent->displayList.end() || it->second.clip.get() != &clip) return;
  // Saved because Unloaded clears clip.parent, and the erase may destroy the clip itself.
  TMovieClip* parent = clip.parent;
  Unloaded(it->second);
  parent->displayList.erase(it);
}

void TSwfPlayer::SwapDepths(TMovieClip& clip, int32_t depth) {
  if (!clip.parent || depth == clip.depth || depth < 0 || depth > 1048575 + kScriptDepthOffset) return;
  auto& list = clip.parent->displayList;
  auto from = list.find(clip.depth);
  if (from == list.end()) return;
  // Both objects are lifted out of the list before either goes back in.
  TDisplayObject moving = std::move(from->second);
  list.erase(from);
  if (auto to = list.find(depth); to != list.end()) {
    TDisplayObject other = std::move(to->second);
    list.erase(to);
    // clip.depth still holds the old depth here. With clips at 5 and 9, swapping the first to 9
    // puts the other at 5. Each clip's depth must match its key, or DisplayOf won't find it.
    if (other.clip) other.clip->depth = clip.depth;
    list[clip.depth] = std::move(other);
  }
  clip.depth = depth;
  list[depth] = std::move(moving);
}

void TSwfPlayer::RegisterClass(const std::string& exportName, TAvmObject* constructor) {
  // Stored in lower case to match the export names. A later call replaces the class for clips
  // started from then on.
  classes_[LowerAscii(exportName)] = constructor;
}
