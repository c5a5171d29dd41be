// The movie and music lists of Quillora.exe and its project files, driven through the real
// window under Wine: a copy of the shipped folder per test, movies made for the test.
#include <windows.h>

#include <commctrl.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <set>
#include <string>
#include <vector>

#include "QuilloraProcess.h"
#include "StubProcess.h"
#include "TestMovies.h"
#include "UiDriver.h"
#include "WinePath.h"

namespace {

struct TDisplaySetup : ::testing::Environment {
  void SetUp() override { UseUnmanagedWindows(); }
};
const auto* const kDisplaySetup = ::testing::AddGlobalTestEnvironment(new TDisplaySetup);

std::string TestName() { return ::testing::UnitTest::GetInstance()->current_test_info()->name(); }

// A colour movie with a sound stream block before its End tag, so muting shows in its bytes.
std::string SoundMovie(TRgba colour) {
  std::vector<uint8_t> bytes = ColourMovieBytes({.frames = Frames(colour, 2), .width = 160, .height = 160});
  std::string text(bytes.begin(), bytes.end());
  text.insert(text.size() - 2, "\xc0\x04", 2);
  uint32_t length = uint32_t(text.size());
  for (int i = 0; i < 4; ++i) text[4 + i] = char(length >> (8 * i));
  return text;
}
bool IsMuted(const std::string& movie) { return movie.find(std::string("\xc0\x8a\x00\x00", 4)) != std::string::npos; }
bool HasSound(const std::string& movie) { return movie.find(std::string("\xc0\x04\x00\x00", 4)) != std::string::npos; }

std::string Projector(const std::string& movie) {
  std::string length(4, '\0');
  for (int i = 0; i < 4; ++i) length[i] = char(movie.size() >> (8 * i));
  return "MZ a projector's player" + movie + "\x56\x34\x12\xFA" + length;
}

// A RIFF wave of a short silence: something the media player opens.
std::string SilentWave() {
  auto le = [](uint32_t v, int n) { std::string s; for (int i = 0; i < n; ++i) s += char(v >> (8 * i)); return s; };
  std::string samples(8000, '\0');
  return "RIFF" + le(36 + uint32_t(samples.size()), 4) + "WAVEfmt " + le(16, 4) + le(1, 2) + le(1, 2) + le(8000, 4) +
         le(8000, 4) + le(1, 2) + le(8, 2) + "data" + le(uint32_t(samples.size()), 4) + std::string(samples.size(), '\x80');
}

bool Exists(const std::string& path) { return GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES; }

// Quillora.exe from a copy of the shipped folder, with the test's files beside it.
struct TQuillora : TQuilloraProcess {
  TQuillora() : TQuilloraProcess(TestName()) {
    WriteWholeFile(folder + "red.swf", SoundMovie({255, 0, 0, 255}));
    WriteWholeFile(folder + "blue.swf", SoundMovie({0, 0, 255, 255}));
    WriteWholeFile(folder + "player.exe", Projector(SoundMovie({0, 255, 0, 255})));
    WriteWholeFile(folder + "tool.exe", "MZ an ordinary program");
    WriteWholeFile(folder + "notes.txt", "text");
    WriteWholeFile(folder + "tone.wav", SilentWave());
    WriteWholeFile(folder + "bad.wav", "not a wave");
    WriteWholeFile(folder + "song.mp3", ReadWholeFile(WinePath(QUILLORA_SHARED_MP3)));
  }

  bool AddMovies(const std::string& names) {
    ClickButton(Button("Add", 0));
    return ChooseInDialog("Open", names);
  }

  // Exit leaves no prepared copy behind.
  void Exit() {
    EXPECT_TRUE(TQuilloraProcess::Exit());
    EXPECT_EQ(Copies(), std::vector<std::string>{});
  }
};

}  // namespace

// Relative names are looked for in the program folder, missing ones and other kinds skipped;
// each movie gets its own worker and copy.
TEST(AuthoringLists, FilesNamedOnTheCommandLine) {
  TQuillora q;
  ASSERT_TRUE(q.Start({"red.swf", q.folder + "missing.swf", "song.mp3", "notes.txt", q.folder + "player.exe", "tone.wav"}));
  ASSERT_TRUE(q.WaitForCount(q.movies, 2));
  ASSERT_TRUE(q.WaitForAdding());
  auto captions = q.Captions(q.movies);
  EXPECT_EQ(std::set<std::string>(captions.begin(), captions.end()),
            (std::set<std::string>{q.folder + "red.swf", q.folder + "player.exe"}));
  EXPECT_EQ(q.Captions(q.music), (std::vector<std::string>{q.folder + "song.mp3", q.folder + "tone.wav"}));
  EXPECT_EQ(q.Copies(), (std::vector<std::string>{"TmpFlash0.swf", "TmpFlash1.swf"}));
  EXPECT_TRUE(WaitUntil([&] { return ListViewSelectedIndex(q.movies) == 0; }));
  q.Exit();
}

// One invalid file and several give their two message forms; valid files of the same choice
// are listed; moves keep copies, Remove deletes them, arrows follow the selection.
TEST(AuthoringLists, AddingMovingAndRemovingMovies) {
  TQuillora q;
  ASSERT_TRUE(q.Start());
  auto arrows = q.Arrows();
  ASSERT_EQ(arrows.size(), 4u);
  HWND up = arrows[0], down = arrows[1];

  ASSERT_TRUE(q.AddMovies("\"blue.swf\" \"tool.exe\""));
  EXPECT_EQ(q.Answer("Invalid Files", "OK"), "File:\r\n\"" + q.folder + "tool.exe\"\r\nis not a valid shockwav flash.");
  ASSERT_TRUE(q.AddMovies("\"tool.exe\" \"notes.txt\" \"player.exe\""));
  EXPECT_EQ(q.Answer("Invalid Files", "OK"), "Files:\r\n\"" + q.folder + "tool.exe\", \r\n\"" + q.folder +
                                                 "notes.txt\"\r\nare not valid shockwav flash.");
  ASSERT_TRUE(q.WaitForAdding());
  EXPECT_EQ(q.Captions(q.movies), (std::vector<std::string>{q.folder + "blue.swf", q.folder + "player.exe"}));
  EXPECT_EQ(q.Copies(), (std::vector<std::string>{"TmpFlash0.swf", "TmpFlash1.swf"}));
  EXPECT_TRUE(WaitUntil([&] { return ListViewSelectedIndex(q.movies) == 1; }));
  EXPECT_TRUE(Enabled(up));
  EXPECT_FALSE(Enabled(down));
  EXPECT_TRUE(Enabled(q.Button("Remove", 0)));

  ClickButton(up);
  EXPECT_TRUE(WaitUntil([&] { return q.Captions(q.movies)[0] == q.folder + "player.exe"; }));
  EXPECT_TRUE(WaitUntil([&] { return !Enabled(up) && Enabled(down); }));
  EXPECT_EQ(ListViewSelectedIndex(q.movies), 0);
  EXPECT_EQ(q.Copies(), (std::vector<std::string>{"TmpFlash0.swf", "TmpFlash1.swf"}));

  ClickButton(q.Button("Remove", 0));  // the projector, whose copy is TmpFlash1
  ASSERT_TRUE(q.WaitForCount(q.movies, 1));
  EXPECT_EQ(q.Copies(), std::vector<std::string>{"TmpFlash0.swf"});
  EXPECT_TRUE(WaitUntil([&] { return !Enabled(up) && !Enabled(down); }));
  ClickButton(q.Button("Remove", 0));
  ASSERT_TRUE(q.WaitForCount(q.movies, 0));
  EXPECT_EQ(q.Copies(), std::vector<std::string>{});
  EXPECT_TRUE(WaitUntil([&] { return !Enabled(q.Button("Remove", 0)); }));

  ASSERT_TRUE(q.AddMovies("\"red.swf\""));
  ASSERT_TRUE(q.WaitForCount(q.movies, 1));
  ClickButton(q.Button("Clear", 0));
  ASSERT_TRUE(q.WaitForCount(q.movies, 0));
  EXPECT_EQ(q.Copies(), std::vector<std::string>{});
  q.Exit();
}

namespace {

POINT ItemMiddle(HWND list, int item) {
  RECT r = ListViewItemRect(list, item, LVIR_LABEL);
  return {(r.left + r.right) / 2, (r.top + r.bottom) / 2};
}

}  // namespace

// An entry dragged onto a lower one takes its place and keeps its own prepared copy.
TEST(AuthoringLists, DraggingAMovieOntoAnother) {
  TQuillora q;
  ASSERT_TRUE(q.Start());
  HWND down = q.Arrows()[1];
  for (const char* name : {"\"red.swf\"", "\"blue.swf\"", "\"player.exe\""}) {
    ASSERT_TRUE(q.AddMovies(name));
    ASSERT_TRUE(q.WaitForAdding());
  }
  ASSERT_TRUE(q.WaitForCount(q.movies, 3));
  POINT from = ItemMiddle(q.movies, 0), to = ItemMiddle(q.movies, 2);
  MoveMouseTo(q.movies, from);
  SendMouse(MOUSEEVENTF_LEFTDOWN);
  for (int step = 1; step <= 4; ++step) MoveMouseTo(q.movies, {from.x, from.y + (to.y - from.y) * step / 4});
  SendMouse(MOUSEEVENTF_LEFTUP);

  std::vector<std::string> moved = {q.folder + "blue.swf", q.folder + "player.exe", q.folder + "red.swf"};
  EXPECT_TRUE(WaitUntil([&] { return q.Captions(q.movies) == moved; }));
  EXPECT_EQ(ListViewSelectedIndex(q.movies), 2);
  EXPECT_TRUE(WaitUntil([&] { return !Enabled(down); }));
  EXPECT_EQ(q.Copies(), (std::vector<std::string>{"TmpFlash0.swf", "TmpFlash1.swf", "TmpFlash2.swf"}));
  ClickButton(q.Button("Remove", 0));  // red.swf, whose copy is TmpFlash0
  ASSERT_TRUE(q.WaitForCount(q.movies, 2));
  EXPECT_EQ(q.Copies(), (std::vector<std::string>{"TmpFlash1.swf", "TmpFlash2.swf"}));
  q.Exit();
}

// Sound off mutes the copies in place; sound on adds every movie again with sound, keeps the
// selected entry, and reports a movie whose file has gone.
TEST(AuthoringLists, MovieSoundOffThenOn) {
  TQuillora q;
  ASSERT_TRUE(q.Start());
  ASSERT_TRUE(q.AddMovies("\"red.swf\" \"blue.swf\""));
  ASSERT_TRUE(q.WaitForCount(q.movies, 2));
  ASSERT_TRUE(q.WaitForAdding());
  HWND sound = FindControl(q.window, "Button", "Enable Movie's Sound")->hwnd;
  SetCheckBox(sound, false);
  EXPECT_TRUE(WaitUntil([&] { return IsMuted(ReadWholeFile(q.folder + "TmpFlash1.swf")); }));
  EXPECT_TRUE(WaitUntil([&] { return IsMuted(ReadWholeFile(q.folder + "TmpFlash0.swf")); }));

  SetCheckBox(sound, true);
  ASSERT_TRUE(WaitUntil([&] { return q.Copies() == std::vector<std::string>{"TmpFlash2.swf", "TmpFlash3.swf"}; }));
  ASSERT_TRUE(q.WaitForAdding());
  EXPECT_TRUE(HasSound(ReadWholeFile(q.folder + "TmpFlash2.swf")));
  EXPECT_EQ(q.Captions(q.movies), (std::vector<std::string>{q.folder + "red.swf", q.folder + "blue.swf"}));
  EXPECT_TRUE(WaitUntil([&] { return ListViewSelectedIndex(q.movies) == 1; }));

  SetCheckBox(sound, false);
  ASSERT_TRUE(WaitUntil([&] { return IsMuted(ReadWholeFile(q.folder + "TmpFlash3.swf")); }));
  DeleteFileA((q.folder + "red.swf").c_str());
  SetCheckBox(sound, true);
  EXPECT_EQ(q.Answer("Invalid Files", "OK"), "File:\r\n\"" + q.folder + "red.swf\"\r\nis not a valid shockwav flash.");
  ASSERT_TRUE(q.WaitForAdding());
  EXPECT_EQ(q.Captions(q.movies), std::vector<std::string>{q.folder + "blue.swf"});
  q.Exit();
}

// Music is listed as named; the MPEG player plays ".mp3", the media player ".wav"; a file that
// does not play is offered for removal.
TEST(AuthoringLists, MusicListAndAudition) {
  TQuillora q;
  ASSERT_TRUE(q.Start({"tone.wav", "bad.wav", "song.mp3"}));
  ASSERT_TRUE(q.WaitForCount(q.music, 3));
  EXPECT_EQ(ListViewSelectedIndex(q.music), 2);
  HWND play = q.Button("Play"), stop = q.Button("Stop");
  auto arrows = q.Arrows();
  HWND up = arrows[2], down = arrows[3];
  EXPECT_TRUE(Enabled(up));
  EXPECT_FALSE(Enabled(down));
  ClickButton(up);  // song.mp3 before bad.wav
  EXPECT_TRUE(WaitUntil([&] { return q.Captions(q.music)[1] == q.folder + "song.mp3"; }));
  EXPECT_EQ(ListViewSelectedIndex(q.music), 1);

  ClickButton(play);
  EXPECT_TRUE(WaitUntil([&] { return Enabled(stop); })) << q.TopCaptions();
  ClickButton(stop);
  EXPECT_TRUE(WaitUntil([&] { return !Enabled(stop); }));

  ClickButton(up);  // song.mp3 first
  EXPECT_TRUE(WaitUntil([&] { return ListViewSelectedIndex(q.music) == 0; }));
  ClickButton(play);
  EXPECT_TRUE(WaitUntil([&] { return Enabled(stop); }));
  ClickButton(q.Button("Remove", 1));  // ends the audition, removes song.mp3, selects tone.wav
  ASSERT_TRUE(q.WaitForCount(q.music, 2));
  EXPECT_TRUE(WaitUntil([&] { return !Enabled(stop); }));
  EXPECT_EQ(ListViewSelectedIndex(q.music), 0);
  ClickButton(play);  // tone.wav through the media player
  EXPECT_TRUE(WaitUntil([&] { return Enabled(stop); }));

  ClickButton(down);  // bad.wav first, tone.wav selected second
  EXPECT_TRUE(WaitUntil([&] { return ListViewSelectedIndex(q.music) == 1; }));
  ClickButton(up);
  EXPECT_TRUE(WaitUntil([&] { return ListViewSelectedIndex(q.music) == 0; }));
  ClickButton(q.Button("Remove", 1));
  ASSERT_TRUE(q.WaitForCount(q.music, 1));  // bad.wav left, selected
  ClickButton(play);
  EXPECT_EQ(q.Answer("Invalid File", "Yes"), "The file is a invalid music file, do you want to delete it from list?");
  EXPECT_TRUE(q.WaitForCount(q.music, 0));
  q.Exit();
}

// Saving writes the lists, names and settings; opening shows them again with new copies; saving
// over a longer project leaves none of its keys; a file that is no project changes nothing.
TEST(AuthoringLists, SaveAndOpenProjects) {
  TQuillora q;
  ASSERT_TRUE(q.Start({"song.mp3"}));
  ASSERT_TRUE(q.AddMovies("\"red.swf\" \"player.exe\""));
  ASSERT_TRUE(q.WaitForCount(q.movies, 2));
  ASSERT_TRUE(q.WaitForAdding());
  SetCheckBox(FindControl(q.window, "Button", "Enable Movie's Sound")->hwnd, false);
  HWND saverName = FindControl(q.window, "Edit", "NewFlashSaver")->hwnd;
  TypeText(saverName, "Caf\xe9 \x80 Saver");
  std::string project = q.folder + "night.qlp";

  q.Shortcut('S');
  ASSERT_TRUE(q.ChooseInDialog("Save As", project));
  // The file may be seen while it is still being written: wait for all of it.
  const std::string lines[] = {"EnableMovieSound=0", "Flash0=" + q.folder + "red.swf", "Flash1=" + q.folder + "player.exe",
                               "Music0=" + q.folder + "song.mp3", "SaverName=Caf\xe9 \x80 Saver"};
  std::string text;
  auto holdsEveryLine = [&] {
    text = ReadWholeFile(project);
    return std::all_of(std::begin(lines), std::end(lines), [&](const std::string& line) { return text.find(line + "\r\n") != std::string::npos; });
  };
  EXPECT_TRUE(WaitUntil(holdsEveryLine)) << text;

  ClickButton(q.Button("Clear", 0));
  ClickButton(q.Button("Clear", 1));
  SetCheckBox(FindControl(q.window, "Button", "Enable Movie's Sound")->hwnd, true);
  TypeText(saverName, "Other");
  ASSERT_TRUE(q.WaitForCount(q.movies, 0));

  q.Shortcut('O');
  ASSERT_TRUE(q.ChooseInDialog("Open", project));
  ASSERT_TRUE(q.WaitForCount(q.movies, 2));
  ASSERT_TRUE(q.WaitForAdding());
  EXPECT_EQ(q.Captions(q.movies), (std::vector<std::string>{q.folder + "red.swf", q.folder + "player.exe"}));
  EXPECT_EQ(q.Captions(q.music), std::vector<std::string>{q.folder + "song.mp3"});
  EXPECT_EQ(ControlText(saverName), "Caf\xe9 \x80 Saver");
  EXPECT_FALSE(IsChecked(FindControl(q.window, "Button", "Enable Movie's Sound")->hwnd));
  EXPECT_EQ(q.Copies(), (std::vector<std::string>{"TmpFlash2.swf", "TmpFlash3.swf"}));
  EXPECT_TRUE(IsMuted(ReadWholeFile(q.folder + "TmpFlash3.swf")));  // taken out of the projector again, muted

  ClickButton(q.Button("Remove", 0));
  ASSERT_TRUE(q.WaitForCount(q.movies, 1));
  q.Shortcut('S');
  ASSERT_TRUE(q.ChooseInDialog("Save As", project, true));
  ASSERT_TRUE(WaitUntil([&] {
    std::string saved = ReadWholeFile(project);
    return saved.find("Flash0=") != std::string::npos && saved.find("Flash1=") == std::string::npos;
  }));

  WriteWholeFile(q.folder + "notes.qlp", "no project here");
  q.Shortcut('O');
  ASSERT_TRUE(q.ChooseInDialog("Open", q.folder + "notes.qlp"));
  EXPECT_EQ(q.Answer("Open Project", "OK"), "The file \"" + q.folder + "notes.qlp\" is not a valid Quillora project.");
  EXPECT_EQ(ListViewItemCount(q.movies), 1);
  q.Exit();
}
