// The movie control's sound thread on the sound device (Wine's ALSA null device in tests).
#include "MovieAudio.h"

#include <gtest/gtest.h>

#include <chrono>
#include <optional>
#include <thread>

namespace {

// One second of a constant 44.1 kHz mono sound as sound 1, started by frame 0.
std::shared_ptr<const TMovieSounds> OneSecondOnFrameZero() {
  auto sounds = std::make_shared<TMovieSounds>();
  TSoundDefinition& sound = sounds->definitions[1];
  sound.encoding = {TSoundFormat::RawLittleEndian, 44100, true, false};
  sound.sampleCount = 44100;
  sound.data.assign(2 * 44100, 0x10);
  sounds->timelines[0].frames = {{TSoundStart{1, {}}}};
  return sounds;
}

// A stream of a hundred frames at 12 fps, 3675 samples (a twelfth of a second) of 44.1 kHz mono each.
std::shared_ptr<const TMovieSounds> HundredStreamFrames() {
  auto sounds = std::make_shared<TMovieSounds>();
  TSoundStream& stream = sounds->timelines[0].stream;
  stream.encoding = {TSoundFormat::RawLittleEndian, 44100, true, false};
  stream.samplesPerFrame = 3675;
  for (int frame = 0; frame < 100; ++frame) stream.blocks[frame].data.assign(2 * 3675, 0x10);
  return sounds;
}

// Polls for up to ten seconds until the heard stream reaches the given time; returns the last one.
std::optional<double> HeardAfter(TMovieAudio& audio, double seconds) {
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  std::optional<double> heard;
  while (!((heard = audio.StreamSeconds()) && *heard >= seconds) && std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  return heard;
}

}  // namespace

TEST(MovieAudio, PlaysOnItsOwnThreadAndStopsAtOnce) {
  auto audio = std::make_unique<TMovieAudio>(OneSecondOnFrameZero());
  ASSERT_TRUE(audio->Running());
  audio->Post({{0, 0, false, 1}});
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (audio->PlayedFrames() < 4410 && std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  EXPECT_GE(audio->PlayedFrames(), 4410) << "the device's position advances";
  for (int frame = 1; frame < 1000; ++frame) audio->Post({{0, frame, false, 1}});  // posting never waits for the device
  audio->StopSounds();
  audio.reset();  // ends the thread while the device still holds queued sound
}

// The position the control keeps its frames to follows the device, and a jump is never answered
// with the stream's place from before it.
TEST(MovieAudio, HeardStreamPositionFollowsTheDeviceAndJumps) {
  TMovieAudio audio(HundredStreamFrames());
  ASSERT_TRUE(audio.Running());
  EXPECT_FALSE(audio.StreamSeconds()) << "no stream before its first frame";
  audio.Post({{0, 0, false, 1}});
  std::optional<double> heard = HeardAfter(audio, 0.1);
  ASSERT_TRUE(heard);
  EXPECT_GE(*heard, 0.1);
  EXPECT_LT(*heard, 100 / 12.0);
  audio.Post({{0, 90, true, 1}});
  heard = audio.StreamSeconds();
  EXPECT_TRUE(!heard || *heard >= 90 / 12.0) << *heard;
  heard = HeardAfter(audio, 90 / 12.0);
  ASSERT_TRUE(heard);
  EXPECT_GE(*heard, 90 / 12.0);
}

TEST(MovieAudio, MoviesWithoutSoundOpenNoDevice) {
  EXPECT_FALSE(TMovieAudio(std::make_shared<const TMovieSounds>()).Running());
  auto muted = std::make_shared<TMovieSounds>(*OneSecondOnFrameZero());
  muted->timelines[0].frames[0][0].info.syncStop = true;  // as the muting step leaves a StartSound
  muted->muted = true;  // as reading such a copy finds
  EXPECT_FALSE(TMovieAudio(muted).Running());
}
