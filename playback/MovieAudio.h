#pragma once
// The movie control's sound: the movie's own sound mixed on a thread of its own and played
// through the wave mapper, beside whatever else plays. The window thread only posts the frames
// its timelines enter; decoding, mixing and waiting for the device happen on the sound thread.
#include "MovieSound.h"

#include <windows.h>

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <variant>
#include <vector>

class TMovieAudio {
public:
  // Starts the thread only when the movie has sound; a movie without (or a muted copy) never
  // opens the device.
  explicit TMovieAudio(std::shared_ptr<const TMovieSounds> sounds);
  ~TMovieAudio();  // stops the sound at once and ends the thread
  TMovieAudio(const TMovieAudio&) = delete;
  TMovieAudio& operator=(const TMovieAudio&) = delete;
  // Timelines have entered frames and scripts asked for sounds; returns at once.
  void Post(const std::vector<TSoundCue>& cues, const std::vector<TSoundRequest>& requests = {});
  // Stops every sound of the movie (the movie stopped or rewound); returns at once.
  void StopSounds();
  bool Running() const { return thread_.joinable(); }
  // Samples per channel the device has played so far.
  int64_t PlayedFrames() const { return played_; }
  // Where the heard stream sound of the main timeline is, in seconds of the timeline's time; nothing
  // while none plays or until the sound thread has applied everything posted.
  std::optional<double> StreamSeconds();

private:
  void Run(std::shared_ptr<const TMovieSounds> sounds);
  std::mutex mutex_;
  // Not yet applied, in order; monostate asks to stop every sound.
  using TPosted = std::variant<std::monostate, TSoundCue, TSoundRequest>;
  std::vector<TPosted> posted_;
  uint64_t posts_ = 0, applied_ = 0;  // posts made and applied, so a stale position is not used
  std::optional<double> streamSeconds_;  // as of the applied posts
  HANDLE stop_ = nullptr;
  std::atomic<int64_t> played_{0};
  std::thread thread_;
};
