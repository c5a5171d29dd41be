#include "MovieAudio.h"

#include "AudioOutput.h"

namespace {

constexpr size_t kChunkFrames = 1024;  // mixed at a time, about 23 ms

}  // namespace

TMovieAudio::TMovieAudio(std::shared_ptr<const TMovieSounds> sounds) {
  if (!sounds || sounds->Silent()) return;
  stop_ = CreateEventA(nullptr, TRUE, FALSE, nullptr);
  if (stop_) thread_ = std::thread(&TMovieAudio::Run, this, std::move(sounds));
}

TMovieAudio::~TMovieAudio() {
  if (thread_.joinable()) {
    SetEvent(stop_);
    thread_.join();
  }
  if (stop_) CloseHandle(stop_);
}

void TMovieAudio::Post(const std::vector<TSoundCue>& cues) {
  std::lock_guard lock(mutex_);
  posted_.insert(posted_.end(), cues.begin(), cues.end());
}

void TMovieAudio::StopSounds() {
  std::lock_guard lock(mutex_);
  posted_.push_back(std::nullopt);
}

// Applies what the window thread posted, mixes a chunk and hands it to the device, which takes
// it once one of its buffers is free. Without a sound device the thread simply ends.
void TMovieAudio::Run(std::shared_ptr<const TMovieSounds> sounds) {
  std::unique_ptr<mpegdll::TAudioOutput> output = mpegdll::OpenWaveOutput(kMixRate, 2, stop_);
  if (!output) return;
  TMovieSound sound(std::move(sounds));
  std::vector<int16_t> chunk(2 * kChunkFrames);
  std::vector<std::optional<TSoundCue>> posted;
  for (;;) {
    {
      std::lock_guard lock(mutex_);
      posted.swap(posted_);
    }
    for (const auto& cue : posted) cue ? sound.Enter(*cue) : sound.StopAll();
    posted.clear();
    std::fill(chunk.begin(), chunk.end(), int16_t(0));
    sound.Mix(chunk.data(), kChunkFrames);
    if (!output->Write(chunk.data(), kChunkFrames)) break;
    played_ = output->PlayedFrames();
  }
}
