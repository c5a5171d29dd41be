// The system media player over MCI under Wine: a ".wav" opens, plays to its end and closes; a
// missing file fails with MCI's text.
#include "MediaPlayer.h"
#include "Mp3TestData.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <thread>

namespace {

bool WaitForMode(const TMediaPlayer& player, const char* mode) {
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  while (player.ModeText() != mode) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return true;
}

TEST(MediaPlayer, PlaysWaveToTheEnd) {
  TMediaPlayer player;
  EXPECT_EQ(player.ModeText(), "not open");
  player.FileName = mp3test::WriteSilentWave(mp3test::TempName("quillora-media.wav"), 400);
  player.Open();
  EXPECT_EQ(player.ModeText(), "stopped");
  EXPECT_EQ(player.Length(), 400);
  player.Play();
  EXPECT_TRUE(WaitForMode(player, "stopped"));
  EXPECT_EQ(player.Position(), 400);
  player.Play();  // from the start again
  player.Stop();
  EXPECT_EQ(player.ModeText(), "stopped");
  player.Close();
  EXPECT_EQ(player.ModeText(), "not open");
  DeleteFileA(player.FileName.c_str());
}

// One note of MIDI. Without a MIDI device (as under Wine) the sequencer may fail to open or
// report "playing" for ever; either way no call may wait for the end.
TEST(MediaPlayer, MidiNeverWaitsForTheEnd) {
  const std::string path = mp3test::TempName("quillora-media.mid");
  const uint8_t midi[] = {'M', 'T', 'h', 'd', 0, 0, 0, 6, 0, 0, 0, 1, 0, 96, 'M', 'T', 'r', 'k', 0, 0, 0, 12,
                          0x00, 0x90, 0x3C, 0x40, 0x60, 0x80, 0x3C, 0x40, 0x00, 0xFF, 0x2F, 0x00};
  std::FILE* f = std::fopen(path.c_str(), "wb");
  std::fwrite(midi, 1, sizeof midi, f);
  std::fclose(f);
  TMediaPlayer player;
  player.FileName = path;
  auto started = std::chrono::steady_clock::now();
  try {
    player.Open();
    player.Play();
    std::string mode = player.ModeText();
    EXPECT_TRUE(mode == "playing" || mode == "stopped") << mode;
    player.Stop();
    player.Close();
  } catch (const TMediaPlayerError& e) {
    EXPECT_GT(std::string(e.what()).size(), 5u);
    player.Close();
  }
  EXPECT_FALSE(player.IsOpen());
  EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(20));
  DeleteFileA(path.c_str());
}

TEST(MediaPlayer, ErrorsCarryMciText) {
  TMediaPlayer player;
  player.FileName = mp3test::TempName("quillora-no-such-music.wav");
  try {
    player.Open();
    ADD_FAILURE() << "opened a missing file";
  } catch (const TMediaPlayerError& e) {
    EXPECT_GT(std::string(e.what()).size(), 5u);
  }
  EXPECT_FALSE(player.IsOpen());
  EXPECT_THROW(player.Play(), TMediaPlayerError);
  EXPECT_THROW(player.Stop(), TMediaPlayerError);
  player.Close();  // closing what is not open is no error
}

}  // namespace
