// End-to-end: copies of the built stub, run as a screen saver and as an installer, driven
// through their windows.
#include <gtest/gtest.h>

#include "IniText.h"
#include "StubProcess.h"
#include "GuiTest.h"
#include "UiDriver.h"

namespace {

constexpr char kConfigCaption[] = "Quillora Config";

// Most values differ from the defaults the dialog falls back on, so a key that is not read shows
// up. The "=" inside the movie's path checks that a line is split at its first one only, and the
// exact text matters because tests compare the whole file with it.
const std::string kDescription =
    "[SaverInformation]\r\n"
    "Name=Nice Saver\r\n"
    "[Settings]\r\n"
    "MovieSize=2\r\n"
    "MovieQuality=0\r\n"
    "MovieSequence=0\r\n"
    "MusicSequence=1\r\n"
    "ExitMouseMove=1\r\n"
    "ExitMouseClick=1\r\n"
    "ExitKeyPress=0\r\n"
    "ShowCursor=1\r\n"
    "MovieBackgroundColor=$00FF8000\r\n"
    "EnableMovieSound=0\r\n"
    "EnableTransparent=0\r\n"
    "TransparentValue=18\r\n"
    "[FlashList]\r\n"
    "0=C:\\Movies\\a=b.swf\r\n"
    "[MusicList]\r\n"
    "0=C:\\Music\\Theme.MID\r\n";

struct TDisplaySetup : ::testing::Environment {
  void SetUp() override { UseUnmanagedWindows(); }
};
// Registered while the program's statics are set up, so SetUp runs before the first test opens a
// window. Googletest takes ownership of the object and deletes it.
const auto* const kDisplaySetup = ::testing::AddGlobalTestEnvironment(new TDisplaySetup);

// The saver as the installer leaves it: "Nice Saver.scr" (marker 1) beside "Nice Saver.ini".
struct TSaver {
  // Declared first because the constructor's body asks it for the folder the description goes
  // into.
  TStubCopy copy;
  std::string iniPath;
  explicit TSaver(const std::string& description) : copy(TestName(), "Nice Saver.scr", 1) {
    // Has to share the saver's base name, which is how the saver finds its description. It is
    // written before any test calls Start.
    iniPath = copy.Folder() + "Nice Saver.ini";
    WriteWholeFile(iniPath, description);
  }
};

// Filled by position in the tests' brace lists, so a field moved or inserted here silently shifts
// the meaning of the values after it.
struct TShownSettings {
  std::string movieSize, movieQuality;
  bool movieNormalize, movieRandomize, musicNormalize, musicRandomize;
  bool mouseMove, mouseClick, keyPress, showCursor, transparent;
  int trackPosition;
  bool trackEnabled;
};

void ExpectShown(HWND w, const TShownSettings& e) {
  EXPECT_EQ(ControlText(ControlAt(w, "ComboBox", 0)), e.movieSize);
  EXPECT_EQ(ControlText(ControlAt(w, "ComboBox", 1)), e.movieQuality);
  // "Normalize" and "Randomize" each appear twice in the dialog; index 0 is the movies' button and
  // index 1 the music's.
  EXPECT_EQ(IsChecked(Control(w, "Button", "Normalize", 0)), e.movieNormalize);
  EXPECT_EQ(IsChecked(Control(w, "Button", "Randomize", 0)), e.movieRandomize);
  EXPECT_EQ(IsChecked(Control(w, "Button", "Normalize", 1)), e.musicNormalize);
  EXPECT_EQ(IsChecked(Control(w, "Button", "Randomize", 1)), e.musicRandomize);
  EXPECT_EQ(IsChecked(Control(w, "Button", "Mouse Move")), e.mouseMove);
  EXPECT_EQ(IsChecked(Control(w, "Button", "Mouse Click")), e.mouseClick);
  EXPECT_EQ(IsChecked(Control(w, "Button", "Key Press")), e.keyPress);
  EXPECT_EQ(IsChecked(Control(w, "Button", "Show Mouse Cursor")), e.showCursor);
  EXPECT_EQ(IsChecked(Control(w, "Button", "Enable Movie Transparent")), e.transparent);
  HWND track = ControlAt(w, "msctls_trackbar32", 0);
  EXPECT_EQ(TrackBarPosition(track), e.trackPosition);
  EXPECT_EQ(IsWindowEnabled(track) != FALSE, e.trackEnabled);
  // Checked for every description, even one with EnableMovieSound=0, because the dialog does not
  // take this box from the file.
  EXPECT_TRUE(IsChecked(Control(w, "Button", "Enable Movie's Sound")));
}

TEST(StubConfig, OpensWithTheFilesSettingsForNoArgumentAndC) {
  // No argument, lower and upper case, slash and dash, and the form with a window number after a
  // colon all have to open the same dialog.
  const std::vector<std::vector<std::string>> commandLines = {{}, {"/c"}, {"-C"}, {"/c:5678"}};
  for (const auto& arguments : commandLines) {
    std::string shown = arguments.empty() ? "(none)" : arguments[0];
    TSaver saver(kDescription);
    saver.copy.Start(arguments);
    HWND w = WaitForTopWindow(kConfigCaption, saver.copy.ProcessId());
    ASSERT_TRUE(w) << shown;
    // Follows kDescription: MovieSize=2 is "Exact Fit", MovieQuality=0 is "Low", MovieSequence=0
    // picks Randomize and MusicSequence=1 picks Normalize. TransparentValue=18 is shown although
    // the track bar is disabled, since EnableTransparent is 0.
    ExpectShown(w, {"Exact Fit", "Low", false, true, true, false, true, true, false, true, false, 18, false});
    // The mutex is named after the saver, the working folder exists while the dialog is open.
    HANDLE mutex = OpenMutexA(SYNCHRONIZE, FALSE, "Nice SaverQuillora");
    EXPECT_TRUE(mutex) << shown;
    // A named mutex lives as long as any handle to it is open. Kept open here, it would still
    // exist when the next round starts its saver.
    if (mutex) CloseHandle(mutex);
    EXPECT_TRUE(FolderExists(saver.copy.WorkingFolder())) << shown;
    ClickButton(Control(w, "Button", "&Cancel"));
    ASSERT_TRUE(saver.copy.WaitForExit()) << shown;
    // Checked only after the exit, since the saver removes its working folder on the way out.
    EXPECT_FALSE(FolderExists(saver.copy.WorkingFolder())) << shown;
    EXPECT_EQ(ReadWholeFile(saver.iniPath), kDescription) << shown;
  }
}

TEST(StubConfig, ShowsTheReadDefaultsWithoutASettingsSection) {
  TSaver saver("[FlashList]\r\n0=C:\\a.swf\r\n");
  saver.copy.Start({"/c"});
  HWND w = WaitForTopWindow(kConfigCaption, saver.copy.ProcessId());
  ASSERT_TRUE(w);
  // With no [Settings] section the dialog shows original size, high quality, both lists in order,
  // all three ways to exit on, the cursor hidden, and transparency off at 20.
  ExpectShown(w, {"Original Size", "High", true, false, true, false, true, true, true, false, false, 20, false});
  // OK without a change still writes the section, so the defaults that were only shown until now
  // end up in the file.
  ClickButton(Control(w, "Button", "&OK"));
  ASSERT_TRUE(saver.copy.WaitForExit());
  TIniText ini;
  ASSERT_TRUE(ini.LoadFromFile(saver.iniPath));
  // The "?" stands in for a missing key and equals no expected value, so a key that was not
  // written fails the comparison without an exception.
  EXPECT_EQ(ini.ReadString("Settings", "MovieSize").value_or("?"), "0");
  EXPECT_EQ(ini.ReadString("Settings", "MovieBackgroundColor").value_or("?"), "clWhite");
  EXPECT_EQ(ini.ReadString("Settings", "TransparentValue").value_or("?"), "20");
  EXPECT_EQ(ini.ReadString("Settings", "ExitMouseMove").value_or("?"), "1");
  // The box was shown checked, yet its key must not appear in the file.
  EXPECT_FALSE(ini.ReadString("Settings", "EnableMovieSound"));
  EXPECT_EQ(ini.ReadSectionLines("FlashList"), std::vector<std::string>{"0=C:\\a.swf"});
}

// Changes every kind of control, then OK: the keys are written in place, the other sections
// and the EnableMovieSound key the stub does not know stay as they were.
TEST(StubConfig, OkWritesTheChangedKeysAndKeepsTheRest) {
  TSaver saver(kDescription);
  saver.copy.Start({"/c"});
  HWND w = WaitForTopWindow(kConfigCaption, saver.copy.ProcessId());
  ASSERT_TRUE(w);
  ASSERT_TRUE(SelectComboItem(ControlAt(w, "ComboBox", 0), "Full Screen"));
  ASSERT_TRUE(SelectComboItem(ControlAt(w, "ComboBox", 1), "Medium"));
  // Crosses both pairs over: the movies go from random to in order (MovieSequence 0 to 1), the
  // music from in order to random (MusicSequence 1 to 0).
  ClickButton(Control(w, "Button", "Normalize", 0));
  ClickButton(Control(w, "Button", "Randomize", 1));
  SetCheckBox(Control(w, "Button", "Mouse Move"), false);
  SetCheckBox(Control(w, "Button", "Key Press"), true);
  SetCheckBox(Control(w, "Button", "Show Mouse Cursor"), false);
  HWND track = ControlAt(w, "msctls_trackbar32", 0);
  SetCheckBox(Control(w, "Button", "Enable Movie Transparent"), true);
  // The dialog belongs to another process, so a change to the check box shows in the track bar a
  // little later. Each state is waited for before the next click; otherwise on, off and on again
  // could not be told apart.
  EXPECT_TRUE(WaitUntil([&] { return IsWindowEnabled(track) != FALSE; })) << "track bar follows its check box";
  SetCheckBox(Control(w, "Button", "Enable Movie Transparent"), false);
  EXPECT_TRUE(WaitUntil([&] { return !IsWindowEnabled(track); }));
  SetCheckBox(Control(w, "Button", "Enable Movie Transparent"), true);
  ASSERT_TRUE(WaitUntil([&] { return IsWindowEnabled(track) != FALSE; }));
  PostMessageA(track, WM_KEYDOWN, VK_RIGHT, 0);  // one line step
  // The track bar starts at the file's 18, so one step to the right gives 19, the value expected
  // in the file.
  EXPECT_TRUE(WaitUntil([&] { return TrackBarPosition(track) == 19; }));
  // Makes sure the earlier click on the music's button has been taken in before OK saves the
  // state.
  ASSERT_TRUE(WaitUntil([&] { return IsChecked(Control(w, "Button", "Randomize", 1)); }));
  ClickButton(Control(w, "Button", "&OK"));
  ASSERT_TRUE(saver.copy.WaitForExit());
  // Comparing the whole text also proves that the order of the keys and the untouched sections are
  // kept. "Full Screen" is written as 1 and "Medium" as 2, and the background colour keeps its
  // spelling because it was not chosen anew.
  EXPECT_EQ(ReadWholeFile(saver.iniPath),
            "[SaverInformation]\r\n"
            "Name=Nice Saver\r\n"
            "[Settings]\r\n"
            "MovieSize=1\r\n"
            "MovieQuality=2\r\n"
            "MovieSequence=1\r\n"
            "MusicSequence=0\r\n"
            "ExitMouseMove=0\r\n"
            "ExitMouseClick=1\r\n"
            "ExitKeyPress=1\r\n"
            "ShowCursor=0\r\n"
            "MovieBackgroundColor=$00FF8000\r\n"
            "EnableMovieSound=0\r\n"
            "EnableTransparent=1\r\n"
            "TransparentValue=19\r\n"
            "[FlashList]\r\n"
            "0=C:\\Movies\\a=b.swf\r\n"
            "[MusicList]\r\n"
            "0=C:\\Music\\Theme.MID\r\n");
}

TEST(StubConfig, CancelAndEscLeaveTheFileByteForByte) {
  for (bool useEsc : {false, true}) {
    TSaver saver(kDescription);
    saver.copy.Start({"/c"});
    HWND w = WaitForTopWindow(kConfigCaption, saver.copy.ProcessId());
    ASSERT_TRUE(w);
    // Some settings are changed first; without that an unchanged file would not show whether the
    // dialog had thrown the changes away.
    ASSERT_TRUE(SelectComboItem(ControlAt(w, "ComboBox", 0), "Original Size"));
    SetCheckBox(Control(w, "Button", "Mouse Click"), false);
    SetCheckBox(Control(w, "Button", "Enable Movie Transparent"), true);
    if (useEsc)
      PressKey(w, VK_ESCAPE);
    else
      ClickButton(Control(w, "Button", "&Cancel"));
    ASSERT_TRUE(saver.copy.WaitForExit()) << (useEsc ? "Esc" : "Cancel");
    EXPECT_EQ(ReadWholeFile(saver.iniPath), kDescription) << (useEsc ? "Esc" : "Cancel");
  }
}

TEST(StubConfig, EnterPressesOk) {
  TSaver saver(kDescription);
  saver.copy.Start({"/c"});
  HWND w = WaitForTopWindow(kConfigCaption, saver.copy.ProcessId());
  ASSERT_TRUE(w);
  SetCheckBox(Control(w, "Button", "Key Press"), true);
  // The key goes to the dialog, not to a button, so this covers Enter acting as OK. The changed
  // ExitKeyPress tells a save from a mere close.
  PressKey(w, VK_RETURN);
  ASSERT_TRUE(saver.copy.WaitForExit());
  TIniText ini;
  ASSERT_TRUE(ini.LoadFromFile(saver.iniPath));
  EXPECT_EQ(ini.ReadString("Settings", "ExitKeyPress").value_or("?"), "1");
}

// The colour dialog opens with the colour last chosen in it (white at first), not with the
// swatch's colour: confirming it at once turns the red swatch white.
TEST(StubConfig, ColourDialogStartsFromItsOwnLastColour) {
  std::string description = kDescription;
  // Nine is the length of "$00FF8000". The swatch has to start with a colour other than white, or
  // the result could not show which colour the dialog opened with.
  description.replace(description.find("$00FF8000"), 9, "clRed");
  TSaver saver(description);
  saver.copy.Start({"/c"});
  HWND w = WaitForTopWindow(kConfigCaption, saver.copy.ProcessId());
  ASSERT_TRUE(w);
  ClickButton(Control(w, "Button", "Select"));
  ASSERT_TRUE(AnswerMessageBox("Color", "OK"));
  ClickButton(Control(w, "Button", "&OK"));
  ASSERT_TRUE(saver.copy.WaitForExit());
  TIniText ini;
  ASSERT_TRUE(ini.LoadFromFile(saver.iniPath));
  // Red would mean that the colour dialog had started from the swatch.
  EXPECT_EQ(ini.ReadString("Settings", "MovieBackgroundColor").value_or("?"), "clWhite");
}

// The theme file beside the saver gives the dialog its colours.
TEST(StubConfig, ThemeFileBesideTheSaverColoursTheDialog) {
  TSaver saver(kDescription);
  // Written before the start, so that it is in place when the saver looks for its theme.
  WriteWholeFile(saver.copy.Folder() + "quillora.sui", "[Colors]\r\nFace=200,100,50\r\n");
  saver.copy.Start({"/c"});
  HWND w = WaitForTopWindow(kConfigCaption, saver.copy.ProcessId());
  ASSERT_TRUE(w);
  POINT inside{4, 4};  // client area, away from every control and frame
  ClientToScreen(w, &inside);
  HDC screen = GetDC(nullptr);
  // The window can be found before it has painted itself, so the pixel is read again until the
  // colour arrives. The three numbers of Face are red, green and blue in that order.
  EXPECT_TRUE(WaitUntil([&] { return GetPixel(screen, inside.x, inside.y) == RGB(200, 100, 50); }));
  ReleaseDC(nullptr, screen);
  ClickButton(Control(w, "Button", "&Cancel"));
  ASSERT_TRUE(saver.copy.WaitForExit());
}

// Started under its 8.3 path, the saver still names its mutex and finds its description by
// the long name.
TEST(StubConfig, ShortProgramPathUsesTheLongName) {
  TSaver saver(kDescription);
  char shortPath[MAX_PATH] = "";
  // The name "Nice Saver.scr" holds a space and is too long for 8.3, so a file system that keeps
  // short names gives it a different one.
  ASSERT_GT(GetShortPathNameA(saver.copy.Path().c_str(), shortPath, sizeof shortPath), 0u);
  // Where the short path equals the long one the test would prove nothing, so it stops here.
  ASSERT_NE(std::string(shortPath), saver.copy.Path());
  saver.copy.Start({"/c"}, shortPath);
  HWND w = WaitForTopWindow(kConfigCaption, saver.copy.ProcessId());
  ASSERT_TRUE(w);
  // The mutex is looked up under the long name; a saver that used the path it was started with
  // would have made it under the short one.
  HANDLE mutex = OpenMutexA(SYNCHRONIZE, FALSE, "Nice SaverQuillora");
  EXPECT_TRUE(mutex);
  if (mutex) CloseHandle(mutex);
  EXPECT_EQ(ControlText(ControlAt(w, "ComboBox", 0)), "Exact Fit");
  ClickButton(Control(w, "Button", "&Cancel"));
  ASSERT_TRUE(saver.copy.WaitForExit());
}

// Runs the saver with arguments that show no window and returns whether any window of the
// process became visible before it ended.
bool RunsWithoutWindow(TStubCopy& copy, const std::vector<std::string>& arguments) {
  copy.Start(arguments);
  bool sawWindow = false;
  bool ended = WaitUntil([&] {
    // Remembered across polls, so a window that opens and closes again before the exit still
    // counts once it has been seen.
    if (!VisibleTopWindowsOf(copy.ProcessId()).empty()) sawWindow = true;
    return !copy.Running();
  });
  // WaitUntil also comes back when its time is up, so a saver that hangs fails here and is not
  // mistaken for one that ran quietly.
  EXPECT_TRUE(ended);
  EXPECT_EQ(copy.ExitCode(), 0u);
  return !sawWindow;
}

TEST(StubDispatch, UnlistedSwitchMakesAndRemovesTheWorkingFolder) {
  for (const char* argument : {"-x", "-", "/a"}) {
    TSaver saver(kDescription);
    // A file left in the working folder shows that the clean-up removed the folder with it.
    CreateDirectoryA(saver.copy.WorkingFolder().c_str(), nullptr);
    // A folder that still holds a file cannot be removed by a plain RemoveDirectory, so its
    // absence afterwards shows that the contents were deleted too.
    WriteWholeFile(saver.copy.WorkingFolder() + "left.txt", "x");
    std::vector<std::string> arguments{argument};
    // Only "/a" gets a second argument, a number in the place where a window handle would stand.
    if (std::string(argument) == "/a") arguments.push_back("1234");
    EXPECT_TRUE(RunsWithoutWindow(saver.copy, arguments)) << argument;
    EXPECT_FALSE(FolderExists(saver.copy.WorkingFolder())) << argument;
    EXPECT_EQ(ReadWholeFile(saver.iniPath), kDescription);
  }
}

TEST(StubDispatch, FirstArgumentThatIsNoSwitchEndsAtOnce) {
  for (const char* argument : {"x", "C:\\some\\file.swf"}) {
    TSaver saver(kDescription);
    // Both a bare word and a movie's path count as no switch. The saver must end with exit code 0,
    // not open the dialog or play the file.
    EXPECT_TRUE(RunsWithoutWindow(saver.copy, {argument})) << argument;
    EXPECT_FALSE(FolderExists(saver.copy.WorkingFolder())) << argument;
  }
}

TEST(StubDispatch, PreviewWithoutHostWindowShowsNothing) {
  TSaver saver(kDescription);
  // Handle 0 names no window, so the preview has nothing to live in and must end without opening
  // one of its own.
  EXPECT_TRUE(RunsWithoutWindow(saver.copy, {"/p", "0"}));
  EXPECT_FALSE(FolderExists(saver.copy.WorkingFolder()));
}

TEST(StubDispatch, PreviewLivesInsideItsHostWindow) {
  for (bool colonForm : {false, true}) {
    // A popup without a border has a client area as large as the window, so the preview can be
    // expected to measure exactly 152 x 112.
    HWND host = CreateWindowExA(0, "Static", "host", WS_POPUP | WS_VISIBLE, 10, 10, 152, 112, nullptr, nullptr,
                                GetModuleHandleA(nullptr), nullptr);
    ASSERT_TRUE(host);
    // The handle is passed as a decimal number; window handles can be used across processes, so
    // the saver can make its window a child of this one.
    std::string handle = std::to_string(reinterpret_cast<intptr_t>(host));
    TSaver saver(kDescription);
    // Covers both ways to pass the handle, joined by a colon or as an argument of its own, and the
    // upper-case switch along with the second.
    saver.copy.Start(colonForm ? std::vector<std::string>{"/p:" + handle} : std::vector<std::string>{"/P", handle});
    HWND child = nullptr;
    // The window is stored from inside the condition, so child holds the one found by the last
    // poll, or null when the time ran out.
    EXPECT_TRUE(WaitUntil([&] { return (child = FindWindowExA(host, nullptr, "QuilloraWindow", nullptr)) != nullptr; }));
    if (child) {
      RECT r;
      GetClientRect(child, &r);
      EXPECT_EQ(r.right, 152);
      EXPECT_EQ(r.bottom, 112);
    }
    // Losing its host is what ends the preview, so the host has to go before the wait for the
    // exit. It is destroyed even when no child was found, to leave nothing for the next round.
    DestroyWindow(host);
    EXPECT_TRUE(saver.copy.WaitForExit()) << colonForm;
    EXPECT_FALSE(FolderExists(saver.copy.WorkingFolder())) << colonForm << " exit code " << std::hex << saver.copy.ExitCode();
  }
}

TEST(StubDispatch, FullScreenSwitchOpensThePlayer) {
  for (const char* argument : {"/s", "/S", "-s"}) {
    TSaver saver(kDescription);
    saver.copy.Start({argument});
    HWND w = WaitForTopWindow("Quillora Screen Saver", saver.copy.ProcessId());
    ASSERT_TRUE(w) << argument;
    EXPECT_TRUE(FolderExists(saver.copy.WorkingFolder()));
    // Escape ends the saver once it is armed, half a second after showing.
    EXPECT_TRUE(WaitUntil([&] {
      // Pressed again at every poll, because a key that arrives before the saver is armed has no
      // effect. The result is whether the saver has ended.
      PressKey(w, VK_ESCAPE);
      return !saver.copy.Running();
    })) << argument;
    ASSERT_TRUE(saver.copy.WaitForExit()) << argument;
    EXPECT_FALSE(FolderExists(saver.copy.WorkingFolder()));
  }
}

TEST(StubDispatch, OtherMarkersStartTheInstaller) {
  // Marker 1 makes the copy a saver, as in TSaver; a value on either side of it has to lead to the
  // installer.
  for (int marker : {0, 2}) {
    TStubCopy copy(TestName(), "Setup.exe", marker);
    // In a saver this switch would open the settings dialog, which is why its caption is looked
    // for below and must not be found.
    copy.Start({"/c"});  // the command line plays no part in installer mode
    // The bare stub carries no package: the installer says so and ends.
    EXPECT_TRUE(AnswerMessageBox("Install Quillora", "OK")) << marker;
    EXPECT_FALSE(FindTopWindow(kConfigCaption, copy.ProcessId()));
    EXPECT_FALSE(FolderExists(copy.WorkingFolder()));
    ASSERT_TRUE(copy.WaitForExit()) << marker;
  }
}

}  // namespace
