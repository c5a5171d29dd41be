#pragma once
// The script machine as the player drives it. The machine (avm1/) knows the player and its
// clips; the player knows the machine only through this, so the two never include each other.
#include "SwfTimeline.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

class TSwfPlayer;
class TMovieClip;
struct TAvmObject;  // a script object: a registered class, or the properties a new clip takes

enum class TClipEvent : uint8_t {
  Load, EnterFrame, Unload, MouseMove, MouseDown, MouseUp, KeyDown, KeyUp, Data, Initialize,
  Press, Release, ReleaseOutside, RollOver, RollOut, DragOver, DragOut, KeyPress, Construct,
};

class TScriptMachine {
public:
  virtual ~TScriptMachine() = default;
  // Actions run at once: a frame's, and an event's (without code: only the clip's on... method).
  virtual void RunFrameScript(TMovieClip& clip, const TActionCode& code) = 0;
  virtual void RunClipEvent(TMovieClip& clip, TClipEvent event, const TActionCode& code) = 0;
  // A clip made as an instance of a registered class: its object takes the class's prototype,
  // then the properties it starts with, then the constructor runs on it.
  virtual void SetClass(TMovieClip& clip, TAvmObject* constructor) = 0;
  virtual void CopyProperties(TMovieClip& clip, TAvmObject* from) = 0;
  virtual void ConstructClip(TMovieClip& clip, TAvmObject* constructor) = 0;
  virtual void ClipRemoved(TMovieClip& clip) = 0;
  virtual TMovieClip* ResolveTarget(TMovieClip* start, const std::string& path) = 0;
  // Input: whether a clip acts as a button, and the listeners of the mouse and the keys.
  virtual bool HandlesButtonEvents(TMovieClip& clip) = 0;
  virtual bool Enabled(TMovieClip& clip) = 0;
  virtual void Broadcast(const char* broadcaster, const char* message) = 0;
  virtual void BroadcastMouseWheel(int lines, TMovieClip* over) = 0;
  // Each frame: bound text fields, timers, what runs after the frame, unreachable objects.
  virtual void UpdateBoundFields() = 0;
  virtual void RunTimers(double nowMs) = 0;
  virtual void RunAfterFrame() = 0;
  virtual void CollectGarbage() = 0;
};

// The ActionScript 1 and 2 machine for a movie of this version; trace() lines go to `output`.
std::unique_ptr<TScriptMachine> NewScriptMachine(TSwfPlayer& player, int version,
                                                 std::function<void(const std::string&)> output);
