#pragma once
// Mixes the sounds that play at once into 44.1 kHz stereo 16-bit samples, resampling each source
// from its own rate.
#include "SoundDecode.h"
#include "SwfSound.h"

#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <vector>

constexpr int kMixRate = 44100;

class TSoundMixer {
  // The share of each source channel in each speaker (see TSoundTransform), volume included.
  struct TGains {
    float ll = 1, lr = 0, rl = 0, rr = 1;
  };

public:
  // An event sound as SOUNDINFO asks: a stop request stops every voice of the sound;
  // no-multiple starts nothing while the sound plays. id names the sound for Stop; owner the
  // volume and pan it plays at (see TSoundRequest).
  void Start(uint16_t id, std::shared_ptr<const TPcm> pcm, const TSoundInfo& info, uint32_t owner = 0);
  void Stop(uint16_t id);
  void StopOwner(uint32_t owner);  // every event sound of the owner; of all for owner 0
  // How an owner's sounds are turned. A sound plays through its owner's transform, then through
  // those of the owner's parents, last through owner 0's, which every sound goes through.
  void SetTransform(uint32_t owner, const TSoundTransform& transform);
  void SetParent(uint32_t owner, uint32_t parent);
  void ForgetOwner(uint32_t owner);  // its clip has gone: its transform and parent with it
  // The stream sound of a timeline (any number but 0), from a frame of the source on, turned as
  // the owner's sounds; one at a time per timeline.
  void StartStream(uint32_t timeline, std::shared_ptr<const TPcm> pcm, size_t sourceFrame, uint32_t owner = 0);
  void StopStream(uint32_t timeline);
  bool StreamPlaying(uint32_t timeline) const;
  // Where a timeline's stream is in its source (frames), back by the given output frames but not
  // before where it started; nothing while it does not play.
  std::optional<double> StreamPosition(uint32_t timeline, size_t outputFramesBack) const;
  void StopAll();
  size_t Voices() const { return voices_.size(); }
  // Adds frames * 2 samples (left, right) of everything playing to out, and moves on.
  void Mix(int16_t* out, size_t frames);

private:
  struct TVoice {
    uint16_t id = 0;
    uint32_t owner = 0;
    uint32_t stream = 0;  // the timeline of a stream sound; 0 for an event sound
    std::shared_ptr<const TPcm> pcm;
    TSoundInfo info;
    double position = 0;  // in source frames
    double start = 0, end = 0;  // the part played each loop, in source frames
    int loopsLeft = 1;
    uint64_t played = 0;  // output frames since the start, for the envelope
    TGains gains;  // of its owner, as of the current mix
  };
  // Adds one output frame of the voice to left and right; false once it has ended.
  static bool Render(TVoice& voice, float& left, float& right);
  TGains GainsOf(uint32_t owner) const;
  std::vector<TVoice> voices_;
  std::map<uint32_t, TGains> transforms_;  // by owner; full volume, centred, when absent
  std::map<uint32_t, uint32_t> parents_;  // by owner; owner 0 when absent
};
