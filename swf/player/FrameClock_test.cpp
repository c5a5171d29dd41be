#include "FrameClock.h"

#include <gtest/gtest.h>

#include <cmath>

// A timer that always fires late by a whole millisecond (rounding) must not slow the movie.
TEST(FrameClock, LateTimersDoNotAddUpToDrift) {
  TFrameClock clock;
  clock.Start(24, 0);
  double now = 0;
  int frames = 0;
  while (now < 10000) {
    now += std::ceil(clock.MsUntilNext(now)) + 1;
    frames += clock.FramesDue(now);
  }
  EXPECT_NEAR(frames, 240, 1);
}

TEST(FrameClock, CatchesUpShortStallsAndDropsLongOnes) {
  TFrameClock clock;
  clock.Start(10, 0);  // every 100 ms
  EXPECT_EQ(clock.FramesDue(99), 0);
  EXPECT_EQ(clock.FramesDue(100), 1);
  EXPECT_EQ(clock.FramesDue(420), 3);   // 200, 300, 400
  EXPECT_NEAR(clock.MsUntilNext(420), 80, 1e-9);
  EXPECT_EQ(clock.FramesDue(5000), 1);  // long stall: start afresh
  EXPECT_NEAR(clock.MsUntilNext(5000), 100, 1e-9);
}

TEST(FrameClock, ZeroAndExcessiveRatesRunAtTheFastestInterval) {
  TFrameClock clock;
  clock.Start(0, 0);
  EXPECT_DOUBLE_EQ(clock.IntervalMs(), kMinFrameIntervalMs);
  clock.Start(1000, 0);
  EXPECT_DOUBLE_EQ(clock.IntervalMs(), kMinFrameIntervalMs);
  clock.Start(12.5, 0);
  EXPECT_DOUBLE_EQ(clock.IntervalMs(), 80);
}

TEST(FrameClock, FramesBehindTheStreamSound) {
  struct TCase {
    double seconds, fps;
    int frame, behind;
  } cases[] = {
      {0, 12, 0, 0},          {1.0 / 12, 12, 0, 1},  // exactly at the second frame's start
      {0.99 / 12, 12, 0, 0},  {2.5, 12, 10, 20},     // the sound runs ahead: skip
      {0.5, 12, 10, 0},       // the frames are ahead: nothing to catch up
      {3, 24, 72, 0},         {3.01, 24, 72, 0},  {3.05, 24, 72, 1},
      {10, 0, 0, 0},          // as fast as possible: no stream to keep to
      {-1, 12, 0, 0},
  };
  for (const TCase& c : cases)
    EXPECT_EQ(FramesBehindSound(c.seconds, c.fps, c.frame), c.behind) << c.seconds << " s at " << c.fps << " fps, frame " << c.frame;
}
