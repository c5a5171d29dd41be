#include "SwfPlayer.h"

#include <algorithm>

namespace {

// Collects every clip below `clip`, children before their parent: newer clips run first.
void CollectClips(TMovieClip& clip, std::vector<std::weak_ptr<TMovieClip>>& out) {
  for (auto& [depth, object] : clip.displayList)
    if (object.clip) CollectClips(*object.clip, out);
  out.push_back(clip.weak_from_this());
}

// The state of one depth while frames are replayed for a backward jump.
void ApplyToScratch(std::map<uint16_t, TPlaceObject>& scratch, const TControlTag& tag) {
  const TPlaceObject& p = tag.place;
  if (tag.kind == TControlKind::Remove) {
    scratch.erase(p.depth);
    return;
  }
  if (tag.kind != TControlKind::Place) return;
  auto it = scratch.find(p.depth);
  if (!p.move) {
    if (it == scratch.end() && p.hasCharacter) {
      TPlaceObject fresh = p;
      fresh.hasMatrix = fresh.hasColorTransform = fresh.hasRatio = fresh.hasClipDepth = true;
      scratch[p.depth] = fresh;
    }
    return;
  }
  if (it == scratch.end()) return;
  TPlaceObject& s = it->second;
  if (p.hasCharacter) s.characterId = p.characterId;
  if (p.hasMatrix) s.matrix = p.matrix;
  if (p.hasColorTransform) s.colorTransform = p.colorTransform;
  if (p.hasRatio) s.ratio = p.ratio;
}

bool AnyClipPlaying(const TMovieClip& clip) {
  if (clip.playing && clip.FrameCount() > 1) return true;
  for (const auto& [depth, object] : clip.displayList)
    if (object.clip && AnyClipPlaying(*object.clip)) return true;
  return false;
}

}  // namespace

TSwfPlayer::TSwfPlayer(std::shared_ptr<const TSwfMovie> movie) : movie_(std::move(movie)) {
  root_ = NewClip(std::shared_ptr<const TTimeline>(movie_, &movie_->root), nullptr);
  RunFrame(*root_, 0, true);
  RunActions();
}

TSwfPlayer::~TSwfPlayer() = default;

std::shared_ptr<TMovieClip> TSwfPlayer::NewClip(std::shared_ptr<const TTimeline> timeline, TMovieClip* parent) {
  auto clip = std::make_shared<TMovieClip>();
  clip->timeline = std::move(timeline);
  clip->parent = parent;
  clip->nesting = parent ? parent->nesting + 1 : 0;
  clip->liveCount = liveClips_;
  ++*liveClips_;
  return clip;
}

// Applies the control tags of one frame in file order; actions are queued, not run.
void TSwfPlayer::RunFrame(TMovieClip& clip, int frame, bool withActions) {
  auto timeline = clip.timeline;  // keeps the tags alive whatever the frame does to the clip
  for (const TControlTag& tag : timeline->frames[size_t(frame)]) {
    switch (tag.kind) {
      case TControlKind::Place:
        Place(clip, tag.place);
        break;
      case TControlKind::Remove:
        clip.displayList.erase(tag.place.depth);
        break;
      case TControlKind::Background:
        if (!background_) background_ = tag.background;
        break;
      case TControlKind::Actions:
        if (withActions && tag.actions && !tag.actions->empty()) queue_.emplace_back(clip.weak_from_this(), tag.actions);
        break;
    }
  }
}

// Gives an object its character. Sprites and buttons get a fresh instance that shows its first
// frame at once; past the nesting or instance caps they stay empty.
void TSwfPlayer::SetCharacter(TMovieClip& clip, TDisplayObject& object, uint16_t characterId) {
  auto it = movie_->dictionary.find(characterId);
  object.characterId = characterId;
  object.shape.reset();
  object.clip.reset();
  if (it == movie_->dictionary.end()) return;
  const TCharacter& character = it->second;
  object.kind = character.kind;
  object.shape = character.shape;
  if (!character.timeline || clip.nesting + 1 >= kMaxClipNesting || *liveClips_ >= kMaxLiveClips) return;
  object.clip = NewClip(character.timeline, &clip);
  if (character.kind == TCharacterKind::Button) object.clip->playing = false;
  RunFrame(*object.clip, 0, true);
}

// Place, modify or replace, with the rules real players follow: a new object never displaces
// one already at its depth, and a modify of an empty depth does nothing.
void TSwfPlayer::Place(TMovieClip& clip, const TPlaceObject& p) {
  auto it = clip.displayList.find(p.depth);
  TDisplayObject* object = nullptr;
  if (!p.move) {
    if (it != clip.displayList.end() || !p.hasCharacter || !movie_->dictionary.count(p.characterId)) return;
    object = &clip.displayList[p.depth];
    if (p.hasName) object->name = p.name;
    if (p.hasClipDepth) object->clipDepth = p.clipDepth;
    SetCharacter(clip, *object, p.characterId);
  } else {
    if (it == clip.displayList.end()) return;
    object = &it->second;
    // Only a shape is swapped for a shape; sprites and buttons keep their character.
    auto character = movie_->dictionary.find(p.characterId);
    if (p.hasCharacter && p.characterId != object->characterId && character != movie_->dictionary.end() &&
        object->kind == TCharacterKind::Shape && object->shape && character->second.kind == TCharacterKind::Shape)
      SetCharacter(clip, *object, p.characterId);
  }
  if (p.hasMatrix) object->matrix = p.matrix;
  if (p.hasColorTransform) object->colorTransform = p.colorTransform;
  if (p.hasRatio) object->ratio = p.ratio;
}

// A forward jump applies the skipped frames' placements without their actions; a backward
// jump replays from frame 1 and keeps objects that the replay leaves compatible.
void TSwfPlayer::Goto(TMovieClip& clip, int frame) {
  frame = std::clamp(frame, 0, clip.FrameCount() - 1);
  if (frame == clip.currentFrame) return;
  if (frame > clip.currentFrame) {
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
  for (int f = 0; f <= frame; ++f)
    for (const TControlTag& tag : timeline->frames[size_t(f)]) ApplyToScratch(scratch, tag);
  for (auto it = clip.displayList.begin(); it != clip.displayList.end();) {
    auto s = scratch.find(it->first);
    bool keep = s != scratch.end() && s->second.characterId == it->second.characterId &&
                (!it->second.clip || s->second.ratio == it->second.ratio);
    it = keep ? std::next(it) : clip.displayList.erase(it);
  }
  for (auto& [depth, state] : scratch) {
    auto it = clip.displayList.find(depth);
    if (it == clip.displayList.end()) {
      if (!movie_->dictionary.count(state.characterId)) continue;
      TDisplayObject& object = clip.displayList[depth];
      object.name = state.name;
      object.clipDepth = state.clipDepth;
      SetCharacter(clip, object, state.characterId);
      it = clip.displayList.find(depth);
    }
    it->second.matrix = state.matrix;
    it->second.colorTransform = state.colorTransform;
    it->second.ratio = state.ratio;
  }
  clip.currentFrame = frame;
  for (const TControlTag& tag : timeline->frames[size_t(frame)]) {
    if (tag.kind == TControlKind::Actions && tag.actions && !tag.actions->empty())
      queue_.emplace_back(clip.weak_from_this(), tag.actions);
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
    Rewind(clip, 0);
  } else if (clip.FrameCount() > 1) {
    clip.playing = false;
  }
}

void TSwfPlayer::Tick() {
  std::vector<std::weak_ptr<TMovieClip>> clips;
  CollectClips(*root_, clips);
  for (auto& weak : clips)
    if (auto clip = weak.lock(); clip && clip->playing) Advance(*clip);
  RunActions();
}

// Whether a tick could change anything: some timeline plays and has frames to go to.
bool TSwfPlayer::Animating() const {
  return AnyClipPlaying(*root_);
}

void TSwfPlayer::GotoFrame(int frame) {
  Goto(*root_, frame);
  RunActions();
}

// Runs queued action lists in order; jumps queue their destination's actions behind them.
void TSwfPlayer::RunActions() {
  int budget = kMaxActionsPerTick;
  for (size_t i = 0; i < queue_.size() && budget > 0; ++i, --budget) {
    auto clip = queue_[i].first.lock();
    TActionList actions = queue_[i].second;
    if (clip) RunActionList(*clip, *actions);
  }
  queue_.clear();
}

void TSwfPlayer::RunActionList(TMovieClip& owner, const std::vector<TAction>& actions) {
  TMovieClip* target = &owner;
  std::shared_ptr<TMovieClip> hold = owner.shared_from_this();
  for (const TAction& a : actions) {
    if (a.op == TActionOp::SetTarget) {
      target = FindTarget(owner, a.text);
      continue;
    }
    if (!target) continue;
    switch (a.op) {
      case TActionOp::Play: target->playing = true; break;
      case TActionOp::Stop: target->playing = false; break;
      case TActionOp::NextFrame:
        if (target->currentFrame + 1 < target->FrameCount()) Goto(*target, target->currentFrame + 1);
        target->playing = false;
        break;
      case TActionOp::PreviousFrame:
        if (target->currentFrame > 0) Goto(*target, target->currentFrame - 1);
        target->playing = false;
        break;
      case TActionOp::GotoFrame:
        Goto(*target, a.frame);
        target->playing = a.play;
        break;
      case TActionOp::GotoLabel: {
        auto label = target->timeline->labels.find(LowerAscii(a.text));
        if (label == target->timeline->labels.end()) break;
        Goto(*target, label->second);
        target->playing = a.play;
        break;
      }
      case TActionOp::SetTarget: break;
    }
  }
}

// Resolves "/a/b", "a/b", "..", "_root" and "" (the owner) through instance names; unknown
// names give no target, so the following actions are ignored.
TMovieClip* TSwfPlayer::FindTarget(TMovieClip& owner, const std::string& path) {
  TMovieClip* clip = &owner;
  size_t pos = 0;
  if (!path.empty() && path[0] == '/') {
    clip = root_.get();
    pos = 1;
  }
  while (clip && pos < path.size()) {
    size_t end = path.find_first_of("/.", pos);
    if (path.compare(pos, 2, "..") == 0) {
      clip = clip->parent;
      pos += 2;
    } else {
      std::string name = path.substr(pos, end == std::string::npos ? std::string::npos : end - pos);
      pos = end == std::string::npos ? path.size() : end;
      if (LowerAscii(name) == "_root") {
        clip = root_.get();
      } else if (LowerAscii(name) == "_parent") {
        clip = clip->parent;
      } else if (!name.empty()) {
        TMovieClip* found = nullptr;
        for (auto& [depth, object] : clip->displayList)
          if (object.clip && LowerAscii(object.name) == LowerAscii(name)) {
            found = object.clip.get();
            break;
          }
        clip = found;
      }
    }
    while (pos < path.size() && (path[pos] == '/' || (path[pos] == '.' && path.compare(pos, 2, "..") != 0))) ++pos;
  }
  return clip;
}
