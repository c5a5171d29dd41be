#pragma once
// The sound of a playing movie: starts the event sounds of each frame a timeline enters, keeps the
// main timeline's stream sound at the frame's place, and mixes them. Sounds are decoded once, on
// first use.
#include "SoundMixer.h"
#include "SwfSound.h"

#include <map>
#include <memory>
#include <vector>

class TMovieClip;
struct TSwfData;

// A timeline that entered a frame: the main one (sprite id 0) or an instance of a sprite.
// jumped: the frame does not follow the one before (a goto, a loop, a new instance past frame 0).
struct TSoundCue {
  uint16_t spriteId = 0;
  int frame = 0;
  bool jumped = false;
};

// Finds the timelines that entered a frame since the last look: the main one and every sprite
// instance on the display lists below it. Runs where the player runs.
class TSoundCueTracker {
public:
  void Collect(const TMovieClip& root, std::vector<TSoundCue>& cues);

private:
  struct TSeen {
    std::weak_ptr<const TMovieClip> clip;  // tells a new instance at a reused address
    int frame = 0;
    bool visited = false;
  };
  void Visit(const TMovieClip& clip, uint16_t spriteId, std::vector<TSoundCue>& cues);
  std::map<const TMovieClip*, TSeen> seen_;
};

class TMovieSound {
public:
  explicit TMovieSound(std::shared_ptr<const TMovieSounds> sounds);
  void Enter(const TSoundCue& cue);
  // A sound by its id, as a script's sound object or a button would start it.
  void StartSound(uint16_t soundId, const TSoundInfo& info);
  void StopAll() { mixer_.StopAll(); }
  // Adds frames * 2 samples (44.1 kHz, left and right) to out.
  void Mix(int16_t* out, size_t frames) { mixer_.Mix(out, frames); }
  const TSoundMixer& Mixer() const { return mixer_; }

private:
  std::shared_ptr<const TPcm> Sound(uint16_t soundId);
  void DecodeStream();
  std::shared_ptr<const TMovieSounds> sounds_;
  std::map<uint16_t, std::shared_ptr<const TPcm>> decoded_;
  std::shared_ptr<const TPcm> stream_;
  std::map<int, size_t> streamFrames_;  // 0-based frame to the stream's first source frame of its block
  TSoundMixer mixer_;
};

// Plays a movie from its start for the given number of frames at its frame rate (12 fps when it
// asks for as fast as possible) and returns its sound: 44.1 kHz, left and right.
std::vector<int16_t> MixMovie(const TSwfData& data, int frames);
