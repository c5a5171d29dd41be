// The stand-by movie as the engine plays it: a short loop of calm, visible motion.
#include "SwfMovie.h"
#include "SwfRenderer.h"
#include "WinePath.h"

#include <gtest/gtest.h>

#include <memory>
#include <set>

namespace {

// Loads the stand-by movie and steps one player through it with Tick, comparing pictures rendered
// on the way with the first one, to check running time, visible motion and a seamless loop.
TBgraImage Render(const TSwfPlayer& player) {
  TBgraImage image;
  TSwfRenderer().Render(player, TRenderOptions{}, image);
  return image;
}

// Both images must have the same size, since b is read at a's indexes.
int DifferingPixels(const TBgraImage& a, const TBgraImage& b) {
  int count = 0;
  for (size_t i = 0; i < a.pixels.size(); ++i) count += a.pixels[i] != b.pixels[i];
  return count;
}

TEST(StandbyMovie, LoopsAFewSecondsOfMovingPictures) {
  auto movie = std::make_shared<TSwfMovie>(LoadMovie(WinePath(QUILLORA_STOP_SWF)));
  const TSwfHeader& header = movie->header;
  ASSERT_GT(header.frameRate, 0);
  const double seconds = header.frameCount / header.frameRate;
  EXPECT_GE(seconds, 2);
  EXPECT_LE(seconds, 20);

  TSwfPlayer player(movie);
  ASSERT_EQ(player.TotalFrames(), header.frameCount);
  const TBgraImage first = Render(player);
  ASSERT_GT(first.width, 0);
  std::set<uint32_t> colours(first.pixels.begin(), first.pixels.end());
  EXPECT_GT(colours.size(), 50u) << "a blank or flat first frame";

  // Rounds down: 103 frames give 25, so the pictures compared come after 25, 50 and 75 ticks.
  const int quarter = header.frameCount / 4;
  for (int part = 1; part < 4; ++part) {
    for (int i = 0; i < quarter; ++i) player.Tick();
    const TBgraImage later = Render(player);
    // More than a fiftieth must differ: over 200 of 10000 pixels.
    EXPECT_GT(DifferingPixels(first, later), int(first.pixels.size()) / 50) << "frame " << player.CurrentFrame();
  }
  while (player.CurrentFrame() != 0 && player.Playing()) player.Tick();
  // The loop above also ends when playing stops, so this tells a return to frame 0 from a halt.
  EXPECT_TRUE(player.Playing());
  EXPECT_EQ(DifferingPixels(first, Render(player)), 0) << "the loop does not come back to its first picture";
}

}  // namespace
