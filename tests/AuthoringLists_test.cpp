// The movie and music lists of Quillora.exe and its project files, driven through the real
// window under Wine: a copy of the shipped folder per test, movies made for the test.
#include <windows.h>

#include <commctrl.h>
#include <oleacc.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <optional>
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

// Read without opening the file, so that a program renaming a new file over it is never refused.
uint64_t FileSize(const std::string& path) {
  WIN32_FILE_ATTRIBUTE_DATA data;
  if (!GetFileAttributesExA(path.c_str(), GetFileExInfoStandard, &data)) return 0;
  return (uint64_t(data.nFileSizeHigh) << 32) | data.nFileSizeLow;
}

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
// the movies are listed in the order given, each with its own copy, on every run.
TEST(AuthoringLists, FilesNamedOnTheCommandLine) {
  TQuillora q;
  ASSERT_TRUE(q.Start({"red.swf", q.folder + "missing.swf", "song.mp3", "notes.txt", q.folder + "player.exe", "blue.swf",
                       "tone.wav"}));
  ASSERT_TRUE(q.WaitForCount(q.movies, 3));
  ASSERT_TRUE(q.WaitForAdding());
  EXPECT_EQ(q.Captions(q.movies), (std::vector<std::string>{q.folder + "red.swf", q.folder + "player.exe", q.folder + "blue.swf"}));
  EXPECT_EQ(q.Captions(q.music), (std::vector<std::string>{q.folder + "song.mp3", q.folder + "tone.wav"}));
  EXPECT_EQ(q.Copies(), (std::vector<std::string>{"TmpFlash0.swf", "TmpFlash1.swf", "TmpFlash2.swf"}));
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
  EXPECT_TRUE(Enabled(q.Button("Build Now...")));
  ClickButton(q.Button("Remove", 0));
  ASSERT_TRUE(q.WaitForCount(q.movies, 0));
  EXPECT_EQ(q.Copies(), std::vector<std::string>{});
  // With the last movie gone there is nothing to build, as after Clear.
  EXPECT_TRUE(WaitUntil([&] { return !Enabled(q.Button("Remove", 0)) && !Enabled(q.Button("Build Now...")); }));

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

// Without the MPEG library only an mp3 audition fails: it says the library is not loaded and
// keeps its entry, which can then be removed like any other; a wave file is auditioned all the
// same.
TEST(AuthoringLists, WaveAuditionWithoutTheMpegLibrary) {
  TQuillora q;
  ASSERT_TRUE(DeleteFileA((q.folder + "mpegdll.dll").c_str()));
  ASSERT_TRUE(q.Start({"tone.wav", "song.mp3"}));
  ASSERT_TRUE(q.WaitForCount(q.music, 2));
  ASSERT_EQ(ListViewSelectedIndex(q.music), 1);
  HWND play = q.Button("Play"), stop = q.Button("Stop");
  ClickButton(play);
  EXPECT_EQ(q.Answer("Quillora", "OK"), "MPEG library not loaded");
  EXPECT_FALSE(Enabled(stop));
  EXPECT_EQ(q.Captions(q.music), (std::vector<std::string>{q.folder + "tone.wav", q.folder + "song.mp3"}));

  ClickButton(q.Button("Remove", 1));  // song.mp3; tone.wav is selected
  ASSERT_TRUE(q.WaitForCount(q.music, 1)) << q.TopCaptions();
  EXPECT_TRUE(WaitUntil([&] { return ListViewSelectedIndex(q.music) == 0; }));
  ClickButton(play);
  EXPECT_TRUE(WaitUntil([&] { return Enabled(stop); })) << q.TopCaptions();
  ClickButton(stop);
  EXPECT_TRUE(WaitUntil([&] { return !Enabled(stop); }));
  q.Exit();
}

// Run by a test entry of its own whose sound device cannot be opened: an mp3 audition says that
// the device could not be used and keeps its entry (it is a good file), every time. (Wine's
// media player reports no error for a wave file then: it plays to no device.)
TEST(AuthoringNoSoundDevice, AuditionSaysSoAndKeepsTheEntry) {
  TQuillora q;
  ASSERT_TRUE(q.Start({"song.mp3"}));
  ASSERT_TRUE(q.WaitForCount(q.music, 1));
  ASSERT_EQ(ListViewSelectedIndex(q.music), 0);
  for (int attempt = 0; attempt < 2; ++attempt) {
    ClickButton(q.Button("Play"));
    EXPECT_EQ(q.Answer("Play Music", "OK"), "The sound device could not be used to play the music.") << attempt;
    EXPECT_FALSE(Enabled(q.Button("Stop")));
    EXPECT_EQ(q.Captions(q.music), std::vector<std::string>{q.folder + "song.mp3"});
  }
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
  // Saving over the project renames a new file over it, which fails while another program holds
  // it open: the test reads it only once its size shows the new one in place.
  uint64_t longer = FileSize(project);
  q.Shortcut('S');
  ASSERT_TRUE(q.ChooseInDialog("Save As", project, true));
  ASSERT_TRUE(WaitUntil([&] { return FileSize(project) != longer; }));
  std::string saved = ReadWholeFile(project);
  EXPECT_NE(saved.find("Flash0="), std::string::npos) << saved;
  EXPECT_EQ(saved.find("Flash1="), std::string::npos) << saved;

  WriteWholeFile(q.folder + "notes.qlp", "no project here");
  q.Shortcut('O');
  ASSERT_TRUE(q.ChooseInDialog("Open", q.folder + "notes.qlp"));
  EXPECT_EQ(q.Answer("Open Project", "OK"), "The file \"" + q.folder + "notes.qlp\" is not a valid Quillora project.");
  EXPECT_EQ(ListViewItemCount(q.movies), 1);
  q.Exit();
}

namespace {

// Tab from the control with the focus until the focus comes back to it: the names of the controls
// it passed, in order.
std::vector<std::string> TabRound(HWND w) {
  HWND start = FocusOf(w);
  std::vector<std::string> names;
  for (int i = 0; i < 30; ++i) {
    HWND before = FocusOf(w);
    PressKey(w, VK_TAB);
    if (!WaitUntil([&] { return FocusOf(w) != before; }, 5000)) break;
    if (FocusOf(w) == start) return names;
    names.push_back(ControlText(FocusOf(w)));
  }
  names.push_back("(the focus did not come back)");
  return names;
}

// The focus given to a list by a click on its selected entry (which changes nothing), then the
// pointer left resting over the list's empty space, where a click would change nothing either.
void FocusListAndRestThePointer(HWND list) {
  int selected = ListViewSelectedIndex(list);
  RECT entry = ListViewItemRect(list, selected, LVIR_LABEL), client;
  MoveMouseTo(list, {(entry.left + entry.right) / 2, (entry.top + entry.bottom) / 2});
  SendMouse(MOUSEEVENTF_LEFTDOWN);
  SendMouse(MOUSEEVENTF_LEFTUP);
  WaitUntil([&] { return FocusOf(GetAncestor(list, GA_ROOT)) == list; });
  GetClientRect(list, &client);
  MoveMouseTo(list, {client.right / 2, client.bottom - 4});
}

// From the navigation list: a key to the list's page, Tab into the list, a key that selects its
// entry 1; then the navigation list has the focus again.
void SelectMiddleEntry(HWND w, HWND navigation, WORD pageKey, HWND list, WORD entryKey) {
  PressKey(w, pageKey);
  ASSERT_TRUE(WaitUntil([&] { return IsWindowVisible(list); }));
  PressKey(w, VK_TAB);
  ASSERT_TRUE(WaitUntil([&] { return FocusOf(w) == list; }));
  PressKey(w, entryKey);
  ASSERT_TRUE(WaitUntil([&] { return ListViewSelectedIndex(list) == 1; }));
  FocusListAndRestThePointer(navigation);
}

// Each key pressed in the list with the focus, and the entry it must select.
struct TKeySelects {
  WORD key;
  int selected;
};
void PressKeysSelecting(HWND w, HWND list, std::initializer_list<TKeySelects> keys) {
  for (TKeySelects k : keys) {
    PressKey(w, k.key);
    EXPECT_TRUE(WaitUntil([&] { return ListViewSelectedIndex(list) == k.selected; })) << "key " << k.key;
  }
}

}  // namespace

// Keys alone, with the pointer resting where a click changes nothing: the navigation list
// changes pages, both lists move their selection with the arrows, Home, End and the Page keys,
// and the arrow buttons, reached with Tab, move the selected entry with Space.
TEST(AuthoringLists, KeyboardSelectsAndReordersInEveryList) {
  TQuillora q;
  ASSERT_TRUE(q.Start({"red.swf", "blue.swf", "player.exe", "tone.wav", "bad.wav", "song.mp3"}));
  ASSERT_TRUE(q.WaitForCount(q.movies, 3));
  ASSERT_TRUE(q.WaitForAdding());
  HWND w = q.window, navigation = FindControlByIndex(w, "SysListView32", 0)->hwnd;
  auto arrows = q.Arrows();
  FocusListAndRestThePointer(navigation);
  ASSERT_EQ(FocusOf(w), navigation);

  PressKey(w, VK_DOWN);
  ASSERT_TRUE(WaitUntil([&] { return IsWindowVisible(q.music) && ListViewSelectedIndex(navigation) == 1; }));
  PressKey(w, VK_TAB);
  ASSERT_TRUE(WaitUntil([&] { return FocusOf(w) == q.music; }));
  PressKeysSelecting(w, q.music, {{VK_HOME, 0}, {VK_DOWN, 1}, {VK_END, 2}, {VK_PRIOR, 0}, {VK_NEXT, 2}, {VK_UP, 1}, {VK_HOME, 0}});
  PressKey(w, VK_TAB);  // Move Up is off on the first entry: Move Down comes next
  ASSERT_TRUE(WaitUntil([&] { return FocusOf(w) == arrows[3]; }));
  PressKey(w, VK_SPACE);
  EXPECT_TRUE(WaitUntil([&] {
    return q.Captions(q.music) == std::vector<std::string>{q.folder + "bad.wav", q.folder + "tone.wav", q.folder + "song.mp3"};
  }));
  EXPECT_EQ(ListViewSelectedIndex(q.music), 1);

  FocusListAndRestThePointer(navigation);
  PressKey(w, VK_UP);
  ASSERT_TRUE(WaitUntil([&] { return IsWindowVisible(q.movies) && ListViewSelectedIndex(navigation) == 0; }));
  PressKey(w, VK_TAB);
  ASSERT_TRUE(WaitUntil([&] { return FocusOf(w) == q.movies; }));
  PressKeysSelecting(w, q.movies, {{VK_END, 2}, {VK_UP, 1}, {VK_HOME, 0}, {VK_DOWN, 1}});
  PressKey(w, VK_TAB);
  ASSERT_TRUE(WaitUntil([&] { return FocusOf(w) == arrows[0]; }));
  PressKey(w, VK_SPACE);
  EXPECT_TRUE(WaitUntil([&] {
    return q.Captions(q.movies) == std::vector<std::string>{q.folder + "blue.swf", q.folder + "red.swf", q.folder + "player.exe"};
  }));
  EXPECT_EQ(ListViewSelectedIndex(q.movies), 0);
  q.Exit();
}

// Tab goes from the navigation list through every control of the page on show, top to bottom
// and left to right as the page reads, link-like and picture buttons included, and back; the
// lists and the picture buttons carry the names a screen reader reads.
TEST(AuthoringLists, TabOrderOnEveryPage) {
  TQuillora q;
  ASSERT_TRUE(q.Start({"red.swf", "blue.swf", "player.exe", "tone.wav", "bad.wav", "song.mp3"}));
  ASSERT_TRUE(q.WaitForCount(q.movies, 3));
  ASSERT_TRUE(q.WaitForAdding());
  HWND w = q.window, navigation = FindControlByIndex(w, "SysListView32", 0)->hwnd;
  FocusListAndRestThePointer(navigation);
  ASSERT_EQ(FocusOf(w), navigation);
  EXPECT_EQ(ControlText(navigation), "Navigate");

  // The middle entries selected, so both arrow buttons are on.
  SelectMiddleEntry(w, navigation, VK_DOWN, q.music, VK_UP);
  SelectMiddleEntry(w, navigation, VK_UP, q.movies, VK_DOWN);

  bool transparency = Enabled(FindControl(w, "Button", "Enable Movie Transparent")->hwnd);
  std::vector<std::string> settings = {"Original Size", "High", "Enable Movie's Sound", "Normalize", "Normalize",
                                       "Show Mouse Cursor", "Mouse Move", "Mouse Click", "Key Press"};
  if (transparency) settings.push_back("Enable Movie Transparent");
  settings.push_back("Select");
  const std::vector<std::string> pages[] = {
      {"Flash Movies", "Move Up", "Move Down", "Add", "Remove", "Clear"},
      {"Music", "Move Up", "Move Down", "Play", "Add", "Remove", "Clear"},
      settings,
      {"Set As Current Saver", "NewFlashSaver", q.folder + "Setup.exe", "Include Macromedia Shockwave Flash Player plugin.",
       "Save Saver As...", "Build Now..."},
  };
  for (int page = 0; page < 4; ++page) {
    SCOPED_TRACE(page);
    if (page > 0) PressKey(w, VK_DOWN);
    ASSERT_TRUE(WaitUntil([&] { return ListViewSelectedIndex(navigation) == page; }));
    EXPECT_EQ(TabRound(w), pages[page]);
    ASSERT_EQ(FocusOf(w), navigation);
    PressKeysIn(w, {VK_SHIFT, VK_TAB});
    EXPECT_TRUE(WaitUntil([&] { return ControlText(FocusOf(w)) == pages[page].back(); })) << ControlText(FocusOf(w));
    PressKey(w, VK_TAB);
    ASSERT_TRUE(WaitUntil([&] { return FocusOf(w) == navigation; }));
  }
  q.Exit();
}

namespace {

// The name the system's accessibility interface gives a window, or nullopt when it does not
// answer for it.
std::optional<std::string> AccessibleName(HWND window) {
  IAccessible* accessible = nullptr;
  if (FAILED(AccessibleObjectFromWindow(window, OBJID_CLIENT, IID_IAccessible, reinterpret_cast<void**>(&accessible))) ||
      !accessible)
    return std::nullopt;
  VARIANT self{};
  self.vt = VT_I4;
  self.lVal = CHILDID_SELF;
  BSTR name = nullptr;
  std::optional<std::string> result;
  if (accessible->get_accName(self, &name) == S_OK && name) {
    int length = WideCharToMultiByte(CP_ACP, 0, name, -1, nullptr, 0, nullptr, nullptr);
    std::string text(size_t(std::max(length, 1)), '\0');
    WideCharToMultiByte(CP_ACP, 0, name, -1, text.data(), length, nullptr, nullptr);
    text.resize(std::strlen(text.c_str()));
    result = text;
    SysFreeString(name);
  }
  accessible->Release();
  return result;
}

}  // namespace

// The picture buttons, the lists and the menu strip carry names in their window texts, where
// screen readers look (and through the accessibility interface, where the system answers); the
// buttons and lists stay standard push buttons and list views; the navigation entries are named
// by their captions.
TEST(AuthoringLists, PictureButtonsAndListsHaveAccessibleNames) {
  TQuillora q;
  ASSERT_TRUE(q.Start());
  HWND navigation = FindControlByIndex(q.window, "SysListView32", 0)->hwnd;
  auto arrows = q.Arrows();
  ASSERT_EQ(arrows.size(), 4u);
  auto strip = FindControl(q.window, "QuilloraWindow", "Files, Pages, Settings, Help");
  ASSERT_TRUE(strip) << "the menu strip is named by its menus";
  struct TNamed {
    HWND window;
    const char* className;
    const char* name;
  };
  const TNamed named[] = {{arrows[0], "Button", "Move Up"},     {arrows[1], "Button", "Move Down"},
                          {arrows[2], "Button", "Move Up"},     {arrows[3], "Button", "Move Down"},
                          {q.movies, "SysListView32", "Flash Movies"}, {q.music, "SysListView32", "Music"},
                          {navigation, "SysListView32", "Navigate"},
                          {strip->hwnd, "QuilloraWindow", "Files, Pages, Settings, Help"}};
  CoInitialize(nullptr);
  for (const TNamed& n : named) {
    TControlInfo info = ReadControl(n.window, q.window);
    EXPECT_EQ(info.text, n.name);
    EXPECT_EQ(_stricmp(info.className.c_str(), n.className), 0) << info.className;
    if (auto name = AccessibleName(n.window)) EXPECT_EQ(*name, n.name) << "through the accessibility interface";
  }
  for (int i = 0; i < 4; ++i) EXPECT_EQ((GetWindowLongA(arrows[i], GWL_STYLE) & BS_TYPEMASK), BS_PUSHBUTTON);
  EXPECT_EQ(q.Captions(navigation), (std::vector<std::string>{"Flash Movie", "Music", "Settings", "Build Saver"}));
  CoUninitialize();
  q.Exit();
}
