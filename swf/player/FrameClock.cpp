#include "FrameClock.h"

#include <algorithm>
#include <cmath>

// A rate of 0 means "as fast as allowed"; nothing runs faster than 100 frames a second.
void TFrameClock::Start(double fps, double nowMs) {
  intervalMs_ = fps > 0 && std::isfinite(fps) ? std::max(1000 / fps, kMinFrameIntervalMs) : kMinFrameIntervalMs;
  nextMs_ = nowMs + intervalMs_;
}

// Frames to run now. After a short stall the missed frames are caught up; after a long one
// (the machine was busy or asleep) the backlog is dropped and the clock starts afresh.
int TFrameClock::FramesDue(double nowMs) {
  if (nowMs < nextMs_) return 0;
  double behind = std::floor((nowMs - nextMs_) / intervalMs_) + 1;
  if (behind > kMaxCatchUpFrames) {
    nextMs_ = nowMs + intervalMs_;
    return 1;
  }
  nextMs_ += behind * intervalMs_;
  return int(behind);
}

double TFrameClock::MsUntilNext(double nowMs) const {
  return std::max(0.0, nextMs_ - nowMs);
}

int FramesBehindSound(double soundSeconds, double fps, int currentFrame) {
  if (!(fps > 0) || !std::isfinite(fps) || !std::isfinite(soundSeconds)) return 0;
  // A little slack so a sound exactly at a frame's start, less rounding, counts as there.
  double soundFrame = std::floor(soundSeconds * fps + 1e-6);
  return soundFrame > currentFrame ? int(std::min(soundFrame - currentFrame, 1e6)) : 0;
}
