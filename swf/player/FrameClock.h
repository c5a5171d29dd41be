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

// Frames a timeline must run to catch up with its stream sound, which is heard at soundSeconds of
// the timeline's own time (frame f begins at f / framesPerSecond); 0 when the frames are not
// behind, or when the movie asks for no rate.
int FramesBehindSound(double soundSeconds, double framesPerSecond, int currentFrame);

constexpr double kMinFrameIntervalMs = 10;  // the fastest the control ever ran
constexpr int kMaxCatchUpFrames = 4;
