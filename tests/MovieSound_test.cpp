// End-to-end: a movie's own sound reaches the sound device from every program that shows movies
// (the saver, the authoring program's full-screen preview and its small player), beside the
// saver's music, and a muted copy of the movie plays none. What each process plays is caught
// per stream in WAV files (see SoundCapture.h) and listened to for the tones the movie and the
// music were made of.
#include <gtest/gtest.h>
#include <windows.h>

#include <algorithm>
#include <functional>
#include <set>
#include <utility>
#include <string>
#include <vector>

#include "InstalledSaver.h"
#include "MovieProbe.h"
#include "QuilloraProcess.h"
#include "SoundCapture.h"

namespace {

constexpr int kEventHz = 1500, kStreamHz = 3000, kMusicHz = 440;
const std::vector<int> kTones{kEventHz, kStreamHz, kMusicHz};
constexpr double kHeardSeconds = 0.5;  // of a tone, for it to count as heard
constexpr TRgba kRed{255, 0, 0, 255}, kBlue{0, 0, 255, 255};
constexpr COLORREF kScreenRed = RGB(255, 0, 0), kScreenBlue = RGB(0, 0, 255);
constexpr char kPreviewCaption[] = "Quillora Preview";

struct TDisplaySetup : ::testing::Environment {
  void SetUp() override { UseUnmanagedWindows(); }
};
const auto* const kDisplaySetup = ::testing::AddGlobalTestEnvironment(new TDisplaySetup);

// Two seconds at 12 frames a second, red then blue, with an event tone and a stream tone.
TColourMovie ToneMovie() {
  TColourMovie movie{Frames(kRed, 24)};
  std::fill(movie.frames.begin() + 12, movie.frames.end(), kBlue);
  movie.eventToneHz = kEventHz;
  movie.streamToneHz = kStreamHz;
  return movie;
}

std::string Describe(const std::vector<TStreamHeard>& heard) {
  std::string text = std::to_string(heard.size()) + " streams:";
  for (const TStreamHeard& s : heard) {
    text += " [" + s.file + ": loud " + std::to_string(s.loudSeconds) + " s";
    for (int hz : kTones) text += ", " + std::to_string(hz) + " Hz " + std::to_string(s.Tone(hz)) + " s";
    text += "]";
  }
  return text;
}

// The movie's own sound: a stream with both its tones.
bool IsMovie(const TStreamHeard& s) { return s.Tone(kEventHz) >= kHeardSeconds && s.Tone(kStreamHz) >= kHeardSeconds; }

// The music: a stream of its own, without the movie's tones, loud for a second (of the tune's
// tone when the tune is ours; tone 0 for any music).
bool IsMusic(const TStreamHeard& s, int tone) {
  return s.Tone(kEventHz) == 0 && s.Tone(kStreamHz) == 0 && s.loudSeconds >= 1 && (!tone || s.Tone(tone) >= 1);
}

bool MovieHeard(const std::vector<TStreamHeard>& heard) { return std::any_of(heard.begin(), heard.end(), IsMovie); }

bool MusicHeard(const std::vector<TStreamHeard>& heard, int tone) {
  return std::any_of(heard.begin(), heard.end(), [&](const TStreamHeard& s) { return IsMusic(s, tone); });
}

bool MovieToneAnywhere(const std::vector<TStreamHeard>& heard) {
  return std::any_of(heard.begin(), heard.end(), [](const TStreamHeard& s) { return s.Tone(kEventHz) > 0 || s.Tone(kStreamHz) > 0; });
}

// What the streams held at the last look, and which were open together at some look.
struct TListening {
  std::vector<TStreamHeard> heard;
  std::set<std::pair<std::string, std::string>> openTogether;
  void Look(const TSoundCapture& capture) {
    heard = capture.Heard(kTones);
    for (const TStreamHeard& a : heard)
      for (const TStreamHeard& b : heard)
        if (a.open && b.open && a.file != b.file) openTogether.insert({a.file, b.file});
  }
  // The music and the movie played at once: a stream of each was open at the same time. (The
  // null device takes sound as fast as it comes, so how fast files grow says nothing.)
  bool PlayedAtOnce(int musicTone) const {
    for (const TStreamHeard& music : heard)
      for (const TStreamHeard& movie : heard)
        if (IsMusic(music, musicTone) && IsMovie(movie) && openTogether.count({music.file, movie.file})) return true;
    return false;
  }
};

COLORREF ScreenPixel(POINT p) {
  HDC screen = GetDC(nullptr);
  COLORREF colour = GetPixel(screen, p.x, p.y);
  ReleaseDC(nullptr, screen);
  return colour;
}

// The movie at this point of the screen has gone twice through its red and blue halves.
bool MovieRanTwice(POINT p) {
  for (COLORREF colour : {kScreenRed, kScreenBlue, kScreenRed, kScreenBlue})
    if (!WaitUntil([&] { return ScreenPixel(p) == colour; })) return false;
  return true;
}

POINT ScreenCentre() { return {GetSystemMetrics(SM_CXSCREEN) / 2, GetSystemMetrics(SM_CYSCREEN) / 2}; }

// Listens until the streams satisfy the condition (or the wait is over).
TListening ListenUntil(const TSoundCapture& capture, const std::function<bool(const TListening&)>& enough) {
  TListening listening;
  WaitUntil([&] {
    listening.Look(capture);
    return enough(listening);
  });
  return listening;
}

}  // namespace

// The saver plays the movie's event and stream sound while its music plays, whether the music
// goes through the system's media player or the MPEG library; a muted copy of the same movie is
// silent while the music still plays.
TEST(MovieSound, TheSaverPlaysTheMoviesSoundBesideItsMusic) {
  struct TCase {
    const char* name;
    const char* music;
    int musicTone;  // 0: any sound
    bool muted;
    bool compressed = false;
  } cases[] = {
    {"media player music", "tune.wav", kMusicHz, false},
    {"MPEG music", "song.mp3", 0, false},
    {"a muted copy", "tune.wav", kMusicHz, true},
    {"a muted copy of a compressed movie", "tune.wav", kMusicHz, true, true},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.name);
    TColourMovie movie = ToneMovie();
    movie.compressed = c.compressed;
    TInstalledSaver saver({{"MovieSize", "0"}}, {{"tone.swf", movie}}, {c.music});
    TSoundCapture capture;
    WriteWholeFile(saver.installFolder + "tune.wav", ToneWave(kMusicHz, 30));
    WriteWholeFile(saver.installFolder + "song.mp3", ReadWholeFile(WinePath(QUILLORA_SHARED_MP3)));
    if (c.muted) MuteMovieCopy(saver.installFolder + "tone.swf");
    ASSERT_TRUE(saver.Start());
    EXPECT_TRUE(MovieRanTwice(ScreenCentre()));
    TListening l = ListenUntil(capture, [&](const TListening& now) { return MusicHeard(now.heard, c.musicTone) && (c.muted || now.PlayedAtOnce(c.musicTone)); });
    EXPECT_TRUE(MusicHeard(l.heard, c.musicTone)) << Describe(l.heard);
    if (c.muted) EXPECT_FALSE(MovieToneAnywhere(l.heard)) << Describe(l.heard);
    else EXPECT_TRUE(l.PlayedAtOnce(c.musicTone)) << Describe(l.heard);
    SendKeys({VK_ESCAPE});  // armed long since: one press ends it
    EXPECT_TRUE(saver.copy.WaitForExit());
  }
}

// The small player sounds the selected movie, and the full-screen preview sounds it beside the
// music; with "Enable Movie's Sound" off the muted copies are silent in both, the music still
// heard in the preview. The movie is compressed, the usual form of movies since player 6.
TEST(MovieSound, TheSmallPlayerAndThePreviewSoundTheMovieUnlessMuted) {
  TQuilloraProcess q(TestName());
  TSoundCapture capture;
  TColourMovie movie = ToneMovie();
  movie.compressed = true;
  WriteColourMovie(q.folder + "tone.swf", movie);
  WriteWholeFile(q.folder + "tune.wav", ToneWave(kMusicHz, 30));
  ASSERT_TRUE(q.Start({"tone.swf", "tune.wav"}));
  ASSERT_TRUE(q.WaitForCount(q.movies, 1));
  ASSERT_TRUE(q.WaitForAdding());
  ASSERT_TRUE(q.WaitForCount(q.music, 1));
  std::vector<TStreamHeard> heard = ListenUntil(capture, [](const TListening& l) { return MovieHeard(l.heard); }).heard;
  EXPECT_TRUE(MovieHeard(heard)) << "small player: " << Describe(heard);

  auto preview = [&](const char* what, bool movieSounds) {
    SCOPED_TRACE(what);
    capture.Mark();
    q.Shortcut('P');
    HWND window = WaitForTopWindow(kPreviewCaption, q.processId);
    ASSERT_TRUE(window) << q.TopCaptions();
    EXPECT_TRUE(MovieRanTwice(ScreenCentre()));
    TListening l = ListenUntil(capture, [&](const TListening& now) { return MusicHeard(now.heard, kMusicHz) && (!movieSounds || now.PlayedAtOnce(kMusicHz)); });
    EXPECT_TRUE(MusicHeard(l.heard, kMusicHz)) << Describe(l.heard);
    if (movieSounds) EXPECT_TRUE(l.PlayedAtOnce(kMusicHz)) << Describe(l.heard);
    else EXPECT_FALSE(MovieToneAnywhere(l.heard)) << Describe(l.heard);
    SendKeys({VK_ESCAPE});  // armed long since: one press ends it, and no other reaches the main window
    EXPECT_TRUE(WaitUntil([&] { return !IsWindow(window) || !IsWindowVisible(window); }));
    EXPECT_TRUE(WaitUntil([&] { return Enabled(q.window); }));
  };
  preview("with sound", true);

  HWND sound = Control(q.window, "Button", "Enable Movie's Sound");
  SetCheckBox(sound, false);
  ASSERT_TRUE(WaitUntil([&] { return Enabled(sound); }));  // every copy muted
  capture.Mark();
  // The small player, 160 pixels square, shows the muted copy going round in silence.
  std::vector<TControlInfo> controls = ListControls(q.window);
  auto player = std::find_if(controls.begin(), controls.end(), [](const TControlInfo& c) {
    return c.bounds.right - c.bounds.left == 160 && c.bounds.bottom - c.bounds.top == 160 && c.visible;
  });
  ASSERT_NE(player, controls.end());
  POINT centre{(player->bounds.left + player->bounds.right) / 2, (player->bounds.top + player->bounds.bottom) / 2};
  ClientToScreen(q.window, &centre);
  EXPECT_TRUE(MovieRanTwice(centre));
  heard = capture.Heard(kTones);
  EXPECT_FALSE(MovieToneAnywhere(heard)) << "small player, muted: " << Describe(heard);
  preview("muted", false);
  EXPECT_TRUE(q.Exit()) << q.TopCaptions();
}
