// The movie control's sound thread on the sound device (Wine's ALSA null device in tests).
#include "MovieAudio.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

namespace {

// One second of a constant 44.1 kHz mono sound as sound 1, started by frame 0.
std::shared_ptr<const TMovieSounds> OneSecondOnFrameZero() {
  auto sounds = std::make_shared<TMovieSounds>();
  TSoundDefinition& sound = sounds->definitions[1];
  sound.encoding = {TSoundFormat::RawLittleEndian, 44100, true, false};
  sound.sampleCount = 44100;
  sound.data.assign(2 * 44100, 0x10);
  sounds->frames = {{TSoundStart{1, {}}}};
  return sounds;
}

}  // namespace

TEST(MovieAudio, PlaysOnItsOwnThreadAndStopsAtOnce) {
  auto audio = std::make_unique<TMovieAudio>(OneSecondOnFrameZero());
  ASSERT_TRUE(audio->Running());
  audio->Post({{0, 0, false}});
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (audio->PlayedFrames() < 4410 && std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  EXPECT_GE(audio->PlayedFrames(), 4410) << "the device's position advances";
  for (int frame = 1; frame < 1000; ++frame) audio->Post({{0, frame, false}});  // posting never waits for the device
  audio->StopSounds();
  audio.reset();  // ends the thread while the device still holds queued sound
}

TEST(MovieAudio, MoviesWithoutSoundOpenNoDevice) {
  EXPECT_FALSE(TMovieAudio(std::make_shared<const TMovieSounds>()).Running());
  auto muted = std::make_shared<TMovieSounds>(*OneSecondOnFrameZero());
  muted->frames[0][0].info.syncStop = true;  // as the muting step leaves a StartSound
  EXPECT_FALSE(TMovieAudio(muted).Running());
}
