#pragma once
// The sound of a playing movie: starts the event sounds of each frame a timeline enters, keeps
// each timeline's stream sound at the frame's place, and mixes them. Sounds are decoded once, on
// first use.
#include "SoundMixer.h"
#include "SwfSound.h"

#include <map>
#include <memory>
#include <optional>
#include <vector>

class TMovieClip;
class TSwfPlayer;
struct TSwfData;

// A timeline that entered a frame: the main one (sprite id 0) or an instance of a sprite.
// timeline tells instances apart (never 0, never reused); jumped: the frame does not follow the
// one before (a goto, a loop, a new instance past frame 0); left: the instance has gone from the
// display, and its stream with it. owner and parent: the sound owners (see SoundOwner) of the
// clip and of the clip it sits in. Or, with a buttonSound of 0..3, a button (spriteId is its id)
// changed state (TButtonSoundCue).
struct TSoundCue {
  uint16_t spriteId = 0;
  int frame = 0;
  bool jumped = false;
  uint32_t timeline = 0;
  bool left = false;
  int8_t buttonSound = -1;
  uint32_t owner = 0, parent = 0;
};

// Finds the timelines that entered a frame since the last look: the main one and every sprite
// instance on the display lists below it; then the buttons that changed state. Runs where the
// player runs.
class TSoundCueTracker {
public:
  void Collect(TSwfPlayer& player, std::vector<TSoundCue>& cues);

private:
  struct TSeen {
    std::weak_ptr<const TMovieClip> clip;  // tells a new instance at a reused address
    int frame = 0;
    uint32_t timeline = 0;
    uint16_t spriteId = 0;
    bool visited = false;
    uint32_t owner = 0;
  };
  void Visit(const TMovieClip& clip, uint16_t spriteId, uint32_t parentOwner, std::vector<TSoundCue>& cues);
  std::map<const TMovieClip*, TSeen> seen_;
};

class TMovieSound {
public:
  explicit TMovieSound(std::shared_ptr<const TMovieSounds> sounds);
  void Enter(const TSoundCue& cue);
  // A sound by its id, as a script's sound object or a button would start it.
  void StartSound(uint16_t soundId, const TSoundInfo& info, uint32_t owner = 0);
  void Apply(const TSoundRequest& request);
  // Takes what the player did since the last call: the frames its timelines entered, as the
  // tracker finds them, and what its scripts asked of the sound.
  void Follow(TSwfPlayer& player, TSoundCueTracker& tracker);
  void StopAll() { mixer_.StopAll(); }
  // Adds frames * 2 samples (44.1 kHz, left and right) to out.
  void Mix(int16_t* out, size_t frames) { mixer_.Mix(out, frames); }
  const TSoundMixer& Mixer() const { return mixer_; }
  // Where the main timeline's stream is, in seconds of the timeline's own time (its frame f begins
  // at f / frame rate), back by the given output frames (mixed but not yet heard) and not before
  // where it started; nothing while it does not play.
  std::optional<double> StreamSeconds(size_t outputFramesBack) const;

private:
  // A timeline's stream, decoded: one sound of all its blocks.
  struct TDecodedStream {
    std::shared_ptr<const TPcm> pcm;
    std::map<int, size_t> frames;  // 0-based frame to the first source frame of its block
  };
  std::shared_ptr<const TPcm> Sound(uint16_t soundId);
  const TDecodedStream& DecodedStream(uint16_t spriteId, const TSoundStream& stream);
  std::shared_ptr<const TMovieSounds> sounds_;
  std::map<uint16_t, std::shared_ptr<const TPcm>> decoded_;
  std::map<uint16_t, TDecodedStream> streams_;  // by sprite id
  TSoundMixer mixer_;
  uint32_t mainTimeline_ = 0;
};

// Plays a movie from its start for the given number of frames at its frame rate (12 fps when it
// asks for as fast as possible), with what its scripts ask of the sound, and returns its sound:
// 44.1 kHz, left and right.
std::vector<int16_t> MixMovie(const TSwfData& data, int frames);
