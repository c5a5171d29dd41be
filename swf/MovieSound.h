#pragma once
// The sound of a playing movie: starts the event sounds of each frame the main timeline enters,
// keeps its stream sound at the frame's place, and mixes them. Sounds are decoded once, on first
// use.
#include "SoundMixer.h"
#include "SwfSound.h"

#include <map>
#include <memory>
#include <vector>

struct TSwfData;

class TMovieSound {
public:
  explicit TMovieSound(std::shared_ptr<const TMovieSounds> sounds);
  // Call after the main timeline has entered a frame (0-based), also the first one: a frame
  // that does not follow the last one is a jump, which stops the stream sound.
  void EnterFrame(int frame);
  // A sound by its id, as a script's sound object or a button would start it.
  void StartSound(uint16_t soundId, const TSoundInfo& info);
  void StopAll();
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
  int lastFrame_ = -1;
  TSoundMixer mixer_;
};

// Plays a movie from its start for the given number of frames at its frame rate (12 fps when it
// asks for as fast as possible) and returns its sound: 44.1 kHz, left and right.
std::vector<int16_t> MixMovie(const TSwfData& data, int frames);
