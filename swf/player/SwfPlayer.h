#pragma once
#include "SwfMovie.h"

#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <set>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

class TMovieClip;
class TClipDrawing;
class TScriptMachine;
struct TAvmObject;
enum class TClipEvent : uint8_t;

// One object of a display list: a shape, or a sprite or button with a timeline of its own.
struct TDisplayObject {
  uint16_t characterId = 0;
  TCharacterKind kind = TCharacterKind::Shape;
  std::shared_ptr<const TShape> shape;
  std::shared_ptr<const TMorphShape> morph;  // drawn at `ratio`
  std::shared_ptr<const TButton> button;  // `clip` shows its current state
  std::shared_ptr<TMovieClip> clip;
  std::shared_ptr<TTextField> field;  // text fields
  TSwfMatrix matrix;
  // Scale and turns (degrees) of the x and y axes as scripts set them, good while `matrix` is still
  // `of`: a negative scale or a turn past half a circle is not told apart by the matrix alone.
  struct TScriptScale {
    TSwfMatrix of;
    double xScale = 1, yScale = 1, xTurn = 0, yTurn = 0;
  } scriptScale;
  TColorTransform colorTransform;
  uint16_t ratio = 0, clipDepth = 0;
  TFilterList filters;  // null or empty: none
  TBlendMode blendMode = TBlendMode::Normal;
  bool cacheAsBitmap = false;  // a hint only: every frame is drawn afresh
  std::string name;
  bool visible = true;
  std::shared_ptr<const std::vector<TClipAction>> clipActions;
};

// A timeline instance: its playhead, play state and display list by depth.
class TMovieClip : public std::enable_shared_from_this<TMovieClip> {
public:
  ~TMovieClip();
  std::shared_ptr<const TTimeline> timeline;
  int currentFrame = 0;  // 0-based
  bool playing = true;
  int nesting = 0;
  TMovieClip* parent = nullptr;  // null once the parent is gone, for a clip kept alive longer
  std::map<int32_t, TDisplayObject> displayList;
  int32_t depth = 0;  // where it sits in its parent's list
  std::string name;
  uint64_t serial = 0;  // creation order: newer clips run first
  TAvmObject* object = nullptr;  // its script object, made when a script first sees it
  std::shared_ptr<const std::vector<TClipAction>> clipActions;
  bool loaded = false;
  std::shared_ptr<TClipDrawing> drawing;  // what scripts drew, below the children
  std::weak_ptr<TMovieClip> mask;  // shown only where this clip draws
  std::weak_ptr<TMovieClip> maskedClip;  // while it masks that clip, it is not drawn itself
  std::shared_ptr<int> liveCount;
  int FrameCount() const { return int(timeline->frames.size()); }
};

// The owner (see TSoundRequest) of a clip's sounds: 0 for the main timeline's, whose turning is
// every sound's.
inline uint32_t SoundOwner(const TMovieClip& clip) { return clip.parent ? uint32_t(clip.serial) + 1 : 0; }

constexpr int kMaxClipNesting = 32;
constexpr int kMaxLiveClips = 20000;
constexpr int kMaxActionsPerTick = 100000;
constexpr size_t kMaxSoundRequests = 4096;
// Depths placed by the timeline start here; scripts count depths from it (0 = first script depth).
constexpr int32_t kScriptDepthOffset = 16384;

// A button changed state: the index of the sound its DefineButtonSound gives that change
// (0 Over to Up, 1 Up to Over, 2 Over to Down, 3 Down to Over).
struct TButtonSoundCue {
  uint16_t buttonId = 0;
  uint8_t transition = 0;
};

// Runs a movie's timelines: one Tick is one frame interval of the whole movie.
class TSwfPlayer {
public:
  explicit TSwfPlayer(std::shared_ptr<const TSwfMovie> movie, std::function<void(const std::string&)> trace = {});
  ~TSwfPlayer();
  TSwfPlayer(const TSwfPlayer&) = delete;
  TSwfPlayer& operator=(const TSwfPlayer&) = delete;
  void Tick();
  int TotalFrames() const { return root_->FrameCount(); }
  int CurrentFrame() const { return root_->currentFrame; }
  bool Playing() const { return root_->playing; }
  void Play() { root_->playing = true; }
  void Stop() { root_->playing = false; }
  void GotoFrame(int frame);
  // Input from the host. The pointer is in stage twips: buttons and clips with button handlers
  // under it change state and run their actions at once, as do key presses; every clip hears
  // the mouse and key events. Keys are key codes (as Windows' virtual keys) and characters.
  void MouseMove(double x, double y);
  void MouseButton(bool down);
  void MouseLeave();  // the pointer left the movie's window
  void MouseWheel(int lines);  // turned away from the user: positive, in lines of text
  void KeyDown(int keyCode, int ascii);
  void KeyUp(int keyCode);
  bool PointerOnTarget() const { return !hovered_.expired(); }  // over a button or a clip acting as one
  // The sounds of the button changes since the last call.
  std::vector<TButtonSoundCue> TakeButtonSounds() { return std::exchange(buttonSounds_, {}); }

  // Used by the script machine.
  void GotoFrame(TMovieClip& clip, int frame, bool play);
  void GotoLabel(TMovieClip& clip, const std::string& label, bool play);
  void NextFrame(TMovieClip& clip);
  void PreviousFrame(TMovieClip& clip);
  void CallFrame(TMovieClip& clip, const std::string& frame);
  TMovieClip* RootClip() { return root_.get(); }
  double ScriptTime() const { return scriptTime_; }
  void ForEachClip(const std::function<void(TMovieClip&)>& visit) { visit(*root_); }
  TDisplayObject& DisplayOf(TMovieClip& clip);
  TSwfMatrix WorldMatrix(TMovieClip& clip);
  // Clips made by scripts: a registered class's constructor runs before these return, after the
  // properties of `init` are copied onto the clip.
  TMovieClip* DuplicateClip(TMovieClip& clip, const std::string& name, int depth, TAvmObject* init);
  TMovieClip* AttachClip(TMovieClip& parent, const std::string& exportName, const std::string& name, int depth,
                         TAvmObject* init);
  TMovieClip* CreateEmptyClip(TMovieClip& parent, const std::string& name, int depth);
  void RemoveScriptClip(TMovieClip& clip);
  void SwapDepths(TMovieClip& clip, int32_t depth);
  void RegisterClass(const std::string& exportName, TAvmObject* constructor);
  const std::map<std::string, TAvmObject*>& Classes() const { return classes_; }
  double MouseX() const { return mouseX_; }  // stage twips
  double MouseY() const { return mouseY_; }
  bool KeyIsDown(int keyCode) const { return keysDown_.count(keyCode) != 0; }
  int LastKeyCode() const { return lastKeyCode_; }
  int LastKeyAscii() const { return lastKeyAscii_; }
  bool Animating() const;
  // What scripts asked of the sound since the last take, in order; a host without sound never
  // takes them, so only so many are kept.
  void RequestSound(const TSoundRequest& request) {
    if (soundRequests_.size() < kMaxSoundRequests) soundRequests_.push_back(request);
  }
  std::vector<TSoundRequest> TakeSoundRequests() { return std::exchange(soundRequests_, {}); }
  // How scripts last turned an owner's sounds (see TSoundRequest).
  TSoundTransform& SoundTransform(uint32_t owner) { return soundTransforms_[owner]; }
  std::optional<TRgba> Background() const { return background_; }
  const TMovieClip& Root() const { return *root_; }
  const TSwfMovie& Movie() const { return *movie_; }
private:
  struct TQueued {
    std::weak_ptr<TMovieClip> clip;
    std::shared_ptr<TMovieClip> keep;  // unload handlers run after their clip is gone
    TActionCode code;
    int event = -1;  // -1: frame actions, else a TClipEvent
    TAvmObject* constructor = nullptr;  // a registered class to construct the clip with
  };
  // Queued scripts run by priority, each level in order: initialize handlers first, then construct
  // handlers and class constructors, then frame scripts and the other events.
  enum TPriority { kNormal, kConstructing, kInitializing, kPriorities };
  void Queue(TQueued item, TPriority priority = kNormal) { queues_[priority].push_back(std::move(item)); }
  void QueueEvent(TMovieClip& clip, TClipEvent event, bool keep = false, bool methods = true,
                  TPriority priority = kNormal);
  void Unloaded(TDisplayObject& object);
  TMovieClip* AddScriptClip(TMovieClip& parent, int32_t depth, const std::string& name, uint16_t characterId,
                            std::shared_ptr<const TTimeline> timeline, TAvmObject* init,
                            std::shared_ptr<const std::vector<TClipAction>> clipActions = {});
  void RunFrame(TMovieClip& clip, int frame, bool withActions);
  void Place(TMovieClip& clip, const TPlaceObject& place);
  void SetCharacter(TMovieClip& clip, TDisplayObject& object, uint16_t characterId, int32_t depth,
                    bool byScript = false, TAvmObject* init = nullptr);
  void StartClip(TMovieClip& child, uint16_t characterId, bool byScript, TAvmObject* init);
  TAvmObject* RegisteredClass(uint16_t characterId) const;
  void Goto(TMovieClip& clip, int frame);
  void Rewind(TMovieClip& clip, int frame);
  void Advance(TMovieClip& clip);
  void RunActions();
  void QueueForAll(TClipEvent event, bool methods);
  void PointerChanged();
  TMovieClip* PointerTarget(TMovieClip& clip, const TSwfMatrix& world, int nesting);
  TMovieClip* ClipUnderPointer(TMovieClip& clip, const TSwfMatrix& world, int nesting);
  bool Interactive(TMovieClip& clip, const TDisplayObject& object);
  bool ContentHit(const TMovieClip& clip, const TSwfMatrix& world, int nesting) const;
  bool CharacterHit(uint16_t characterId, const TSwfMatrix& world, int nesting) const;
  void ButtonTransition(TMovieClip& target, uint16_t transition);
  bool TracksAsMenu(TMovieClip& clip);
  std::shared_ptr<TMovieClip> NewClip(std::shared_ptr<const TTimeline> timeline, TMovieClip* parent);
  std::shared_ptr<const TSwfMovie> movie_;
  std::shared_ptr<TMovieClip> root_;
  std::function<void(const std::string&)> onTrace_;  // receives the lines scripts print
  std::deque<TQueued> queues_[kPriorities];
  std::unique_ptr<TScriptMachine> machine_;
  std::set<const void*> initActionsRun_;
  std::map<std::string, TAvmObject*> classes_;  // lower-case export name to registered class
  TDisplayObject rootDisplay_;
  double scriptTime_ = 0;
  uint64_t serials_ = 0;
  int instanceNames_ = 0;  // unnamed clips are called instance1, instance2, ...
  std::optional<TRgba> background_;
  std::vector<TSoundRequest> soundRequests_;
  std::map<uint32_t, TSoundTransform> soundTransforms_;
  std::shared_ptr<int> liveClips_ = std::make_shared<int>(0);
  std::weak_ptr<TMovieClip> hovered_, pressed_;  // under the pointer; took the press
  bool mouseDown_ = false, mouseSeen_ = false, pointerInside_ = false;
  double mouseX_ = 0, mouseY_ = 0;
  std::set<int> keysDown_;
  int lastKeyCode_ = 0, lastKeyAscii_ = 0;
  std::vector<TButtonSoundCue> buttonSounds_;
};
