/*
 * Holds the running state of a movie and steps it frame by frame. Clips form a tree: a display
 * object owns its child clip, and the child points back with a plain pointer. Applying a frame
 * changes display lists at once but queues its actions, which run after the clips have moved.
 * Construction already runs the first frame and its actions, so the first tick goes on from there.
 */
#pragma once
#include "SwfMovie.h"

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class TMovieClip;

// One object of a display list: a shape, or a sprite or button with a timeline of its own.
struct TDisplayObject {
  // Rewind keeps an object only if this matches the replayed state, and for clips the ratio too.
  uint16_t characterId = 0;
  TCharacterKind kind = TCharacterKind::Shape;
  std::shared_ptr<const TShape> shape;
  std::shared_ptr<TMovieClip> clip;
  TSwfMatrix matrix;
  TColorTransform colorTransform;
  uint16_t ratio = 0, clipDepth = 0;
  std::string name;
};

// A timeline instance: its playhead, play state and display list by depth.
class TMovieClip : public std::enable_shared_from_this<TMovieClip> {
public:
  ~TMovieClip() { if (liveCount) --*liveCount; }
  std::shared_ptr<const TTimeline> timeline;
  int currentFrame = 0;  // 0-based
  bool playing = true;
  int nesting = 0;
  TMovieClip* parent = nullptr;
  std::map<uint16_t, TDisplayObject> displayList;
  std::shared_ptr<int> liveCount;
  int FrameCount() const { return int(timeline->frames.size()); }
};

// The root has nesting 0 and a child is refused at 32, so the deepest clip has 31.
constexpr int kMaxClipNesting = 32;
constexpr int kMaxLiveClips = 20000;
// Counts action lists, not single actions; lists left over when it runs out are dropped.
constexpr int kMaxActionsPerTick = 10000;

// Runs a movie's timelines: one Tick is one frame interval of the whole movie.
class TSwfPlayer {
public:
  explicit TSwfPlayer(std::shared_ptr<const TSwfMovie> movie);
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
  bool Animating() const;
  std::optional<TRgba> Background() const { return background_; }
  const TMovieClip& Root() const { return *root_; }
  const TSwfMovie& Movie() const { return *movie_; }
private:
  using TActionList = std::shared_ptr<const std::vector<TAction>>;
  void RunFrame(TMovieClip& clip, int frame, bool withActions);
  void Place(TMovieClip& clip, const TPlaceObject& place);
  void SetCharacter(TMovieClip& clip, TDisplayObject& object, uint16_t characterId);
  void Goto(TMovieClip& clip, int frame);
  void Rewind(TMovieClip& clip, int frame);
  void Advance(TMovieClip& clip);
  void RunActions();
  void RunActionList(TMovieClip& owner, const std::vector<TAction>& actions);
  TMovieClip* FindTarget(TMovieClip& owner, const std::string& path);
  std::shared_ptr<TMovieClip> NewClip(std::shared_ptr<const TTimeline> timeline, TMovieClip* parent);
  std::shared_ptr<const TSwfMovie> movie_;
  std::shared_ptr<TMovieClip> root_;
  // Weak, so a list whose clip was removed before its turn is skipped.
  std::vector<std::pair<std::weak_ptr<TMovieClip>, TActionList>> queue_;
  // Set by the first background tag reached; later ones do not change it.
  std::optional<TRgba> background_;
  std::shared_ptr<int> liveClips_ = std::make_shared<int>(0);
};
