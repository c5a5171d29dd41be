/*
 * Carries sound events from the window thread to a sound thread. Post and StopSounds queue items
 * under mutex_; Run takes the whole queue, applies it in order, mixes one chunk and publishes the
 * heard position under the same mutex. The counters posts_ and applied_ tell whether that position
 * reflects everything queued.
 */
#include "MovieAudio.h"

#include "AudioOutput.h"

namespace {

constexpr size_t kChunkFrames = 1024;  // mixed at a time, about 23 ms

}  // namespace

TMovieAudio::TMovieAudio(std::shared_ptr<const TMovieSounds> sounds) {
  if (!sounds || sounds->Silent()) return;
  // Manual reset, so once set it stays signalled for every later wait.
  stop_ = CreateEventA(nullptr, TRUE, FALSE, nullptr);
  if (stop_) thread_ = std::thread(&TMovieAudio::Run, this, std::move(sounds));
}

TMovieAudio::~TMovieAudio() {
  if (thread_.joinable()) {
    // Must come before the join, and the handle is closed only after it, since the thread's output
    // was opened with this event.
    SetEvent(stop_);
    thread_.join();
  }
  if (stop_) CloseHandle(stop_);
}

void TMovieAudio::Post(const std::vector<TSoundCue>& cues, const std::vector<TSoundRequest>& requests) {
  std::lock_guard lock(mutex_);
  if (cues.empty() && requests.empty()) return;
  posted_.insert(posted_.end(), cues.begin(), cues.end());
  posted_.insert(posted_.end(), requests.begin(), requests.end());
  ++posts_;
}

void TMovieAudio::StopSounds() {
  std::lock_guard lock(mutex_);
  posted_.emplace_back(std::monostate());
  ++posts_;
}

std::optional<double> TMovieAudio::StreamSeconds() {
  std::lock_guard lock(mutex_);
  // With 5 posts made and 4 applied, the stored position may predate a jump, so none is given.
  return applied_ == posts_ ? streamSeconds_ : std::nullopt;
}

// Applies what the window thread posted, mixes a chunk and hands it to the device, which takes
// it once one of its buffers is free. Without a sound device the thread simply ends.
void TMovieAudio::Run(std::shared_ptr<const TMovieSounds> sounds) {
  std::unique_ptr<mpegdll::TAudioOutput> output = mpegdll::OpenWaveOutput(kMixRate, 2, stop_);
  if (!output) return;
  TMovieSound sound(std::move(sounds));
  std::vector<int16_t> chunk(2 * kChunkFrames);
  std::vector<TPosted> posted;
  int64_t written = 0;
  for (;;) {
    uint64_t applying;
    {
      std::lock_guard lock(mutex_);
      posted.swap(posted_);
      // Read under the same lock as the swap, so it counts exactly the posts taken; later ones
      // keep the position withheld.
      applying = posts_;
    }
    for (const TPosted& item : posted) {
      if (auto* cue = std::get_if<TSoundCue>(&item)) sound.Enter(*cue);
      else if (auto* request = std::get_if<TSoundRequest>(&item)) sound.Apply(*request);
      else sound.StopAll();
    }
    posted.clear();
    std::fill(chunk.begin(), chunk.end(), int16_t(0));
    sound.Mix(chunk.data(), kChunkFrames);
    if (!output->Write(chunk.data(), kChunkFrames)) break;
    written += int64_t(kChunkFrames);
    played_ = output->PlayedFrames();
    // Frames written but not yet played: 4096 written and 3072 played leave 1024. A negative
    // difference would become a huge size_t.
    std::optional<double> heard = sound.StreamSeconds(size_t(std::max<int64_t>(0, written - played_)));
    std::lock_guard lock(mutex_);
    streamSeconds_ = heard;
    applied_ = applying;
  }
}
