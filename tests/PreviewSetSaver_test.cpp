// Preview and Set As Current Saver of Quillora.exe under Wine, from a copy of the shipped folder:
// the preview plays the project full screen until Escape and hands the window back; Set As
// Current Saver leaves the installed saver's items on the machine, and the uninstaller it
// wrote takes them all away again.
#include <windows.h>

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "DesktopTestUtil.h"
#include "Folders.h"
#include "GuiTest.h"
#include "IniText.h"
#include "QuilloraProcess.h"
#include "StubProcess.h"
#include "TestMovies.h"
#include "UiDriver.h"
#include "WinePath.h"

namespace {

const std::string kSaverName = "Quill Set Caf\xE9";  // ANSI, as every name on the system
constexpr char kUninstallKey[] = "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\";
constexpr char kPreviewCaption[] = "Quillora Preview";
constexpr COLORREF kScreenRed = RGB(255, 0, 0);

struct TDisplaySetup : ::testing::Environment {
  void SetUp() override { UseUnmanagedWindows(); }
};
const auto* const kDisplaySetup = ::testing::AddGlobalTestEnvironment(new TDisplaySetup);

std::string RegString(HKEY root, const std::string& keyName, const char* value) {
  return RegReadString(root, keyName, value).value_or("?");
}

std::string ShortPath(const std::string& path) {
  char buffer[MAX_PATH] = "";
  DWORD length = GetShortPathNameA(path.c_str(), buffer, sizeof buffer);
  return length && length < sizeof buffer ? std::string(buffer, length) : "";
}

COLORREF ScreenPixel(int x, int y) {
  HDC screen = GetDC(nullptr);
  COLORREF colour = GetPixel(screen, x, y);
  ReleaseDC(nullptr, screen);
  return colour;
}

// Quillora.exe from a copy of the shipped folder with a red movie of the screen's shape (so
// "Full Screen" fills all of it), a tune beside the program and one elsewhere.
struct TAuthor : TQuilloraProcess {
  TAuthor() : TQuilloraProcess(TestName()) {
    WriteColourMovie(folder + "red.swf", {.frames = Frames({255, 0, 0, 255}, 4), .width = 160, .height = 128});
    WriteWholeFile(folder + "tune.wav", "RIFF a tune");
    WriteWholeFile(folder + "tool.exe", "MZ an ordinary program");
  }
  HWND SaverName() const { return FindControlByIndex(window, "Edit", 0)->hwnd; }
  HWND InstallFile() const { return FindControlByIndex(window, "Edit", 1)->hwnd; }
  bool Running() const { return WaitForSingleObject(process, 0) == WAIT_TIMEOUT; }
};

HWND WaitForPreview(const TAuthor& a) {
  HWND preview = WaitForTopWindow(kPreviewCaption, a.processId);
  EXPECT_TRUE(preview) << a.TopCaptions();
  return preview;
}

bool EndsOn(HWND preview, const std::function<void()>& input) {
  return WaitUntil([&] {
    input();
    return !IsWindow(preview) || !IsWindowVisible(preview);
  });
}

}  // namespace

// With every exit condition off only Escape ends the preview; the main window is inert while it
// runs and takes over again afterwards. A second preview with mouse-move exit ends by a move.
TEST(PreviewSetSaver, PreviewPlaysFullScreenUntilEscape) {
  TAuthor a;
  ASSERT_TRUE(a.Start({"red.swf"}));
  ASSERT_TRUE(a.WaitForCount(a.movies, 1));
  ASSERT_TRUE(a.WaitForAdding());
  for (const char* exit : {"Mouse Move", "Mouse Click", "Key Press"}) SetCheckBox(Control(a.window, "Button", exit), false);
  ASSERT_TRUE(SelectComboItem(FindControlByIndex(a.window, "ComboBox", 0)->hwnd, "Full Screen"));

  a.Shortcut('P');
  HWND preview = WaitForPreview(a);
  ASSERT_TRUE(preview);
  RECT r{};
  GetWindowRect(preview, &r);
  EXPECT_EQ(r.left, 0);
  EXPECT_EQ(r.top, 0);
  EXPECT_EQ(r.right, GetSystemMetrics(SM_CXSCREEN));
  EXPECT_EQ(r.bottom, GetSystemMetrics(SM_CYSCREEN));
  EXPECT_TRUE(GetWindowLongA(preview, GWL_EXSTYLE) & WS_EX_TOPMOST);
  EXPECT_FALSE(Enabled(a.window));
  const int width = r.right, height = r.bottom;
  for (POINT p : {POINT{width / 2, height / 2}, POINT{3, 3}, POINT{width - 3, height - 3}})
    EXPECT_TRUE(WaitUntil([&] { return ScreenPixel(p.x, p.y) == kScreenRed; })) << p.x << "," << p.y;

  // Input before the exit conditions are armed does nothing, so Escape is pressed until it ends it.
  EXPECT_TRUE(EndsOn(preview, [] { SendKeys({VK_ESCAPE}); }));
  EXPECT_TRUE(WaitUntil([&] { return Enabled(a.window); }));
  EXPECT_TRUE(a.Running());

  SetCheckBox(Control(a.window, "Button", "Mouse Move"), true);
  a.Shortcut('P');
  preview = WaitForPreview(a);
  ASSERT_TRUE(preview);
  EXPECT_TRUE(EndsOn(preview, [] { SendMouse(MOUSEEVENTF_MOVE, 2, 1), SendMouse(MOUSEEVENTF_MOVE, -2, -1); }));
  EXPECT_TRUE(WaitUntil([&] { return Enabled(a.window); }));
  EXPECT_TRUE(a.Exit());
}

// Every added file rejected: the command is enabled again, and it warns instead of showing an
// empty preview.
TEST(PreviewSetSaver, PreviewOfAnEmptyListWarns) {
  TAuthor a;
  ASSERT_TRUE(a.Start({"tool.exe"}));
  EXPECT_NE(a.Answer("Invalid Files", "OK").find("tool.exe"), std::string::npos);
  ASSERT_TRUE(a.WaitForAdding());
  a.Shortcut('P');
  EXPECT_EQ(a.Answer("Flash Movies", "OK"), "Please select flash movies.");
  EXPECT_EQ(FindTopWindow(kPreviewCaption, a.processId), nullptr);
  EXPECT_TRUE(a.Exit());
}

// A missing stub is reported as a failure with its step; with the stub in place the saver's items
// are all there, pointing into the install folder, and its own uninstaller removes them.
TEST(PreviewSetSaver, SetAsCurrentSaverThenItsUninstaller) {
  TAuthor a;
  ASSERT_TRUE(a.Start({"red.swf", "tune.wav"}));
  ASSERT_TRUE(a.WaitForCount(a.movies, 1));
  ASSERT_TRUE(a.WaitForAdding());
  ASSERT_TRUE(a.WaitForCount(a.music, 1));
  PressKeysIn(a.window, {VK_CONTROL, '4'});
  HWND setSaver = a.Button("Set As Current Saver");

  TypeText(a.SaverName(), "");
  ClickButton(setSaver);
  EXPECT_EQ(a.Answer("Saver Name", "OK"), "Please set Screen Saver Name.");
  TypeText(a.SaverName(), kSaverName);
  TypeText(a.InstallFile(), "");  // only a build needs it

  const std::string system = GetSystemDir(), install = GetProgramFilesDir() + kSaverName + "\\";
  const std::string program = system + kSaverName + ".scr";
  ClickButton(setSaver);
  std::string failed = a.Answer("Failed", "OK");
  EXPECT_EQ(failed.rfind("Set screen saver failed.\r\n\r\nWrite the saver program \"" + program + "\"", 0), 0u) << failed;
  EXPECT_FALSE(FileExists(program));
  // The run was undone: the description copies and the folder it made went again.
  EXPECT_FALSE(FileExists(system + kSaverName + ".ini"));
  EXPECT_FALSE(FileExists(install));

  CopyFileA((WinePath(QUILLORA_SHIPPED_DIR) + "\\Installer.bpk").c_str(), (a.folder + "Installer.bpk").c_str(), FALSE);
  ClickButton(setSaver);
  EXPECT_EQ(a.Answer("Succeed", "OK"), "Set screen saver succeed.");
  std::string stub = ReadWholeFile(a.folder + "Installer.bpk");
  ASSERT_FALSE(stub.empty());
  EXPECT_EQ(ReadWholeFile(program), stub + '\1');
  EXPECT_EQ(ReadWholeFile(install + "Uninstall.exe"), stub);
  for (const char* name : {"TmpFlash0.swf", "tune.wav", "mpegdll.dll", "quillora.sui"})
    EXPECT_EQ(ReadWholeFile(install + name), ReadWholeFile(a.folder + name)) << name;
  TIniText ini;
  ASSERT_TRUE(ini.LoadFromFile(install + "Setup.dat"));
  EXPECT_EQ(ini.ReadSectionLines("FlashList"), std::vector<std::string>{"Flash0=" + install + "TmpFlash0.swf"});
  EXPECT_EQ(ini.ReadSectionLines("MusicList"), std::vector<std::string>{"Music0=" + install + "tune.wav"});
  EXPECT_EQ(ini.ReadString("SaverInformation", "SaverName"), kSaverName);
  EXPECT_EQ(ReadWholeFile(system + kSaverName + ".ini"), ReadWholeFile(install + "Setup.dat"));
  EXPECT_FALSE(FileExists(a.folder + "Project.ini"));
  std::string key = kUninstallKey + kSaverName;
  EXPECT_EQ(RegString(HKEY_LOCAL_MACHINE, key, "DisplayName"), kSaverName);
  EXPECT_EQ(RegString(HKEY_LOCAL_MACHINE, key, "UninstallString"), "\"" + install + "Uninstall.exe\" /uninstall");
  EXPECT_EQ(RegString(HKEY_CURRENT_USER, "Control Panel\\Desktop", "SCRNSAVE.EXE"), ShortPath(program));
  EXPECT_TRUE(FileExists(GetDesktopDir() + kSaverName + ".lnk"));
  EXPECT_TRUE(a.Exit());

  // The uninstaller, as the system's list of programs starts it.
  std::string commandLine = RegString(HKEY_LOCAL_MACHINE, key, "UninstallString");
  STARTUPINFOA si{};
  si.cb = sizeof si;
  PROCESS_INFORMATION pi{};
  ASSERT_TRUE(CreateProcessA(nullptr, commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi));
  CloseHandle(pi.hThread);
  HWND w = WaitForTopWindow("Uninstall Quillora", pi.dwProcessId);
  ASSERT_TRUE(w);
  ClickButton(Control(w, "Button", "&Uninstall"));
  EXPECT_TRUE(AnswerMessageBox("Uninstall", "OK", 60000));
  EXPECT_TRUE(WaitUntil([&] { return FindControl(w, "Button", "&Finish").has_value(); }));
  ClickButton(Control(w, "Button", "&Finish"));
  EXPECT_EQ(WaitForSingleObject(pi.hProcess, kDefaultWaitMs), WAIT_OBJECT_0);
  CloseHandle(pi.hProcess);
  for (const std::string& item : {program, system + kSaverName + ".ini", GetDesktopDir() + kSaverName + ".lnk"})
    EXPECT_FALSE(FileExists(item)) << item;
  EXPECT_FALSE(RegKeyExists(HKEY_LOCAL_MACHINE, key));
  EXPECT_EQ(RegString(HKEY_CURRENT_USER, "Control Panel\\Desktop", "SCRNSAVE.EXE"), "?");
  // Its script removes the uninstaller and the folder once the uninstaller has ended.
  EXPECT_TRUE(WaitUntil([&] { return !FileExists(install) && !FileExists(GetProgramFilesDir() + "_deleteme.bat"); },
                        120000));
}
