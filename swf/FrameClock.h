#pragma once

// Says when frames are due at a movie's rate. Due times are kept as absolute values, so
// rounding of timer intervals never adds up to drift.
class TFrameClock {
public:
  void Start(double framesPerSecond, double nowMs);
  int FramesDue(double nowMs);
  double MsUntilNext(double nowMs) const;
  double IntervalMs() const { return intervalMs_; }
private:
  double intervalMs_ = 100, nextMs_ = 0;
};

constexpr double kMinFrameIntervalMs = 10;  // the fastest the control ever ran
constexpr int kMaxCatchUpFrames = 4;
