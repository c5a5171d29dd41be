// The author's whole road under Wine: Quillora.exe from a copy of the shipped folder turns a
// movie and music named on its command line into a package (Build Now...), the package is read
// back by this test's own reader, installed through its window, the installed saver plays the
// movie full screen, and its uninstaller takes everything away again. Also the checks before a
// build and a build that stops on an error.
#include <windows.h>

#include <gtest/gtest.h>
#include <zlib.h>

#include <map>
#include <string>
#include <vector>

#include "DesktopTestUtil.h"
#include "Folders.h"
#include "GuiTest.h"
#include "IniText.h"
#include "QuilloraProcess.h"
#include "StubProcess.h"
#include "TestFiles.h"
#include "TestMovies.h"
#include "UiDriver.h"
#include "WinePath.h"

namespace {

const std::string kSaverName = "Night Sky Caf\xE9";  // ANSI, as every name on the system
constexpr char kUninstallKey[] = "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\";

struct TDisplaySetup : ::testing::Environment {
  void SetUp() override { UseUnmanagedWindows(); }
};
const auto* const kDisplaySetup = ::testing::AddGlobalTestEnvironment(new TDisplaySetup);

std::string RegString(HKEY root, const std::string& keyName, const char* value) {
  return RegReadString(root, keyName, value).value_or("?");
}

// A short wave of silence: music the media player opens.
std::string SilentWave() {
  auto le = [](uint32_t v, int n) {
    std::string s;
    for (int i = 0; i < n; ++i) s += char(v >> (8 * i));
    return s;
  };
  std::string samples(8000, '\x80');
  return "RIFF" + le(36 + uint32_t(samples.size()), 4) + "WAVEfmt " + le(16, 4) + le(1, 2) + le(1, 2) + le(8000, 4) +
         le(8000, 4) + le(1, 2) + le(8, 2) + "data" + le(uint32_t(samples.size()), 4) + samples;
}

HWND FocusIn(HWND window) {
  GUITHREADINFO info{};
  info.cbSize = sizeof info;
  return GetGUIThreadInfo(GetWindowThreadProcessId(window, nullptr), &info) ? info.hwndFocus : nullptr;
}

// A package read the way its format is laid down, apart from the program's own reader: the
// trailer, the CR LF directory, and each entry inflated as one zlib stream.
struct TPackageContent {
  struct TEntry {
    std::string name;
    uint32_t offset = 0, size = 0;
    std::string bytes;  // inflated
  };
  std::string file;
  std::vector<TEntry> entries;
  std::string saverName;
  std::string error;  // empty when the package reads

  explicit TPackageContent(const std::string& path) : file(ReadWholeFile(path)) { error = Read(); }

  std::string Read() {
    if (file.size() < 8) return "shorter than a trailer";
    auto le32 = [&](size_t at) {
      uint32_t v = 0;
      for (int i = 3; i >= 0; --i) v = v << 8 | uint8_t(file[at + i]);
      return v;
    };
    uint32_t d = le32(file.size() - 8), l = le32(file.size() - 4);
    if (uint64_t(d) + l + 8 != file.size()) return "the trailer does not end the file";
    std::vector<std::string> lines;
    std::string directory = file.substr(d, l);
    for (size_t start = 0, end; start < directory.size(); start = end + 2) {
      end = directory.find("\r\n", start);
      if (end == std::string::npos) return "a directory line without CR LF";
      lines.push_back(directory.substr(start, end - start));
    }
    if (lines.size() % 3 != 1) return "the directory is not triples and a name";
    saverName = lines.back();
    for (size_t i = 0; i + 1 < lines.size(); i += 3) {
      TEntry entry{lines[i], uint32_t(std::stoul(lines[i + 1])), uint32_t(std::stoul(lines[i + 2])), ""};
      if (entry.size && !Inflate(file.substr(entry.offset, entry.size), entry.bytes))
        return "entry " + entry.name + " is not one whole zlib stream";
      entries.push_back(entry);
    }
    return "";
  }

  static bool Inflate(const std::string& in, std::string& out) {
    z_stream z{};
    if (inflateInit(&z) != Z_OK) return false;
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(in.data()));
    z.avail_in = uInt(in.size());
    char buffer[65536];
    int code;
    do {
      z.next_out = reinterpret_cast<Bytef*>(buffer);
      z.avail_out = sizeof buffer;
      code = inflate(&z, Z_NO_FLUSH);
      out.append(buffer, sizeof buffer - z.avail_out);
    } while (code == Z_OK);
    bool whole = code == Z_STREAM_END && z.avail_in == 0;
    inflateEnd(&z);
    return whole;
  }
};

// Quillora.exe from a copy of the shipped folder with the stub beside it, a red movie and two
// pieces of music.
struct TAuthor : TQuilloraProcess {
  TAuthor() : TQuilloraProcess(TestName()) {
    CopyFileA((WinePath(QUILLORA_SHIPPED_DIR) + "\\Installer.bpk").c_str(), (folder + "Installer.bpk").c_str(), FALSE);
    WriteColourMovie(folder + "red.swf", {.frames = Frames({255, 0, 0, 255}, 4), .width = 160, .height = 120});
    WriteColourMovie(folder + "blue.swf", {.frames = Frames({0, 0, 255, 255}, 2), .width = 160, .height = 120});
    WriteWholeFile(folder + "tool.exe", "MZ an ordinary program");
    WriteWholeFile(folder + "song.mp3", ReadWholeFile(WinePath(QUILLORA_SHARED_MP3)));
    WriteWholeFile(folder + "tone.wav", SilentWave());
  }
  HWND SaverName() const { return FindControlByIndex(window, "Edit", 0)->hwnd; }
  HWND InstallFile() const { return FindControlByIndex(window, "Edit", 1)->hwnd; }
  HWND Bar() const { return FindControlByIndex(window, "msctls_progress32", 0)->hwnd; }
  void AddMovies(const std::string& names) {
    ClickButton(Button("Add", 0));
    ASSERT_TRUE(ChooseInDialog("Open", names));
  }
};

// The buttons a build turns off and back on: Build Now..., Remove and Clear of both pages, Play.
std::vector<HWND> BuildButtons(const TAuthor& a) {
  return {a.Button("Build Now..."), a.Button("Remove", 0), a.Button("Remove", 1), a.Button("Clear", 0),
          a.Button("Clear", 1), a.Button("Play")};
}

// Waits for the build's message box; while it shows, the bar is full after success and empty
// after a failure, and the window still holds its build state. Answers it, then the window is
// as before the build.
std::string FinishBuild(TAuthor& a, const std::string& caption) {
  HWND box = WaitForTopWindow(caption, a.processId, 120000);
  if (!box) return "(no \"" + caption + "\" box among " + a.TopCaptions() + ")";
  EXPECT_EQ(ProgressBarPosition(a.Bar()), caption == "succeed" ? 100 : 0);
  for (HWND button : BuildButtons(a)) EXPECT_FALSE(Enabled(button)) << ControlText(button);
  EXPECT_FALSE(Enabled(a.Button("Stop")));
  EXPECT_FALSE(Enabled(a.Button("Set As Current Saver")));
  std::string text = a.Answer(caption, "OK");
  EXPECT_TRUE(WaitUntil([&] { return ProgressBarPosition(a.Bar()) == 0; }));
  for (HWND button : BuildButtons(a)) EXPECT_TRUE(WaitUntil([&] { return Enabled(button); })) << ControlText(button);
  EXPECT_FALSE(Enabled(a.Button("Stop")));
  EXPECT_TRUE(Enabled(a.Button("Set As Current Saver")));
  return text;
}

HWND StartProcess(std::string commandLine, const char* caption, PROCESS_INFORMATION& pi) {
  STARTUPINFOA si{};
  si.cb = sizeof si;
  if (!CreateProcessA(nullptr, commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi)) return nullptr;
  CloseHandle(pi.hThread);
  return WaitForTopWindow(caption, pi.dwProcessId);
}

bool Ends(const PROCESS_INFORMATION& pi) {
  bool ended = WaitForSingleObject(pi.hProcess, kDefaultWaitMs) == WAIT_OBJECT_0;
  if (!ended) TerminateProcess(pi.hProcess, 1);
  CloseHandle(pi.hProcess);
  return ended;
}

COLORREF ScreenPixel(int x, int y) {
  HDC screen = GetDC(nullptr);
  COLORREF colour = GetPixel(screen, x, y);
  ReleaseDC(nullptr, screen);
  return colour;
}

}  // namespace

TEST(AuthorRoad, BuildInstallPlayUninstall) {
  TAuthor a;
  ASSERT_TRUE(a.Start({"red.swf", "song.mp3", "tone.wav"}));
  ASSERT_TRUE(a.WaitForCount(a.movies, 1));
  ASSERT_TRUE(a.WaitForAdding());
  ASSERT_TRUE(a.WaitForCount(a.music, 2));
  // An audition of tone.wav (selected, the last added) runs when the build starts.
  ClickButton(a.Button("Play"));
  ASSERT_TRUE(WaitUntil([&] { return Enabled(a.Button("Stop")); })) << a.TopCaptions();

  ASSERT_TRUE(SelectComboItem(FindControlByIndex(a.window, "ComboBox", 0)->hwnd, "Exact Fit"));
  PressKeysIn(a.window, {VK_CONTROL, '4'});
  std::string package = a.folder + "Night Setup.exe";
  TypeText(a.SaverName(), kSaverName);
  TypeText(a.InstallFile(), package);
  ASSERT_TRUE(WaitUntil([&] { return Enabled(a.Button("Build Now...")); }));
  ClickButton(a.Button("Build Now..."));
  EXPECT_EQ(FinishBuild(a, "succeed"), "Build Quillora succeed.");
  std::vector<std::string> copies = a.Copies();
  ASSERT_EQ(copies, std::vector<std::string>{"TmpFlash0.swf"});
  std::string prepared = a.folder + copies[0];
  EXPECT_FALSE(FileExists(a.folder + "Project.Ini"));
  EXPECT_FALSE(FileExists(a.folder + "tmpmpegdll.dll"));

  // The package, entry by entry.
  TPackageContent content(package);
  ASSERT_EQ(content.error, "");
  std::string stub = ReadWholeFile(a.folder + "Installer.bpk");
  ASSERT_GT(stub.size(), 0u);
  EXPECT_EQ(content.file.substr(0, stub.size()), stub);
  const char* names[] = {"Setup.dat", "mpegdll.dll", "Flash.bpk", "Flash0.swf", "Music0.mp3", "Music1.wav"};
  ASSERT_EQ(content.entries.size(), std::size(names));
  uint32_t offset = uint32_t(stub.size());
  for (size_t i = 0; i < std::size(names); ++i) {
    EXPECT_EQ(content.entries[i].name, names[i]);
    EXPECT_EQ(content.entries[i].offset, offset) << names[i] << ": entries lie back to back";
    offset += content.entries[i].size;
  }
  EXPECT_EQ(content.entries[2].size, 0u) << "the flash control is left out";
  EXPECT_EQ(content.entries[1].bytes, ReadWholeFile(a.folder + "mpegdll.dll"));
  EXPECT_EQ(content.entries[3].bytes, ReadWholeFile(prepared));
  EXPECT_EQ(content.entries[4].bytes, ReadWholeFile(a.folder + "song.mp3"));
  EXPECT_EQ(content.entries[5].bytes, ReadWholeFile(a.folder + "tone.wav"));
  EXPECT_EQ(content.saverName, kSaverName);
  WriteWholeFile(a.folder + "Setup.dat", content.entries[0].bytes);
  TIniText description;
  ASSERT_TRUE(description.LoadFromFile(a.folder + "Setup.dat"));
  EXPECT_EQ(description.ReadSectionLines("FlashList"), std::vector<std::string>{"Flash0=" + prepared});
  EXPECT_EQ(description.ReadSectionLines("MusicList"),
            (std::vector<std::string>{"Music0=" + a.folder + "song.mp3", "Music1=" + a.folder + "tone.wav"}));
  EXPECT_EQ(description.ReadString("SaverInformation", "SaverName"), kSaverName);
  EXPECT_EQ(description.ReadString("SaverInformation", "InstallFile"), package);
  EXPECT_EQ(description.ReadString("Settings", "MovieSize"), "2");

  // Installed through the package's own window, into a folder of the test.
  std::string base = a.folder + "Programs\\";
  CreateDirectoryA(base.c_str(), nullptr);
  {
    PROCESS_INFORMATION pi{};
    HWND w = StartProcess("\"" + package + "\"", "Install Quillora", pi);
    ASSERT_TRUE(w);
    TypeText(FindControlByIndex(w, "Edit", 0)->hwnd, base + "MyScreenSaver");
    ClickButton(FindControl(w, "Button", "Install")->hwnd);
    EXPECT_EQ(MessageBoxText("Install finished", 60000), "Install Quillora succeed.");
    ASSERT_TRUE(AnswerMessageBox("Install finished", "OK"));
    ClickButton(FindControl(w, "Button", "Close")->hwnd);
    EXPECT_TRUE(Ends(pi));
  }
  std::string installed = base + "MyScreenSaver\\" + kSaverName + "\\";
  std::string system = GetSystemDir();
  EXPECT_EQ(ReadWholeFile(installed + "Flash0.swf"), ReadWholeFile(prepared));
  EXPECT_EQ(ReadWholeFile(installed + "Music0.mp3"), ReadWholeFile(a.folder + "song.mp3"));
  EXPECT_EQ(ReadWholeFile(installed + "Music1.wav"), ReadWholeFile(a.folder + "tone.wav"));
  EXPECT_EQ(ReadWholeFile(installed + "mpegdll.dll"), ReadWholeFile(a.folder + "mpegdll.dll"));
  EXPECT_EQ(ReadWholeFile(installed + "Uninstall.exe"), stub + '\0');
  EXPECT_EQ(ReadWholeFile(system + kSaverName + ".scr"), stub + '\1');
  TIniText saverIni;
  ASSERT_TRUE(saverIni.LoadFromFile(system + kSaverName + ".ini"));
  EXPECT_EQ(saverIni.ReadSectionLines("FlashList"), std::vector<std::string>{"Flash0=" + installed + "Flash0.swf"});
  std::string key = kUninstallKey + kSaverName;
  EXPECT_EQ(RegString(HKEY_LOCAL_MACHINE, key, "DisplayName"), kSaverName);
  EXPECT_TRUE(FileExists(GetDesktopDir() + kSaverName + ".lnk"));

  // The installed saver, as the system starts it, shows the red movie full screen and ends on a key.
  {
    PROCESS_INFORMATION pi{};
    HWND w = StartProcess("\"" + system + kSaverName + ".scr\" /s", "Quillora Screen Saver", pi);
    ASSERT_TRUE(w);
    int x = GetSystemMetrics(SM_CXSCREEN) / 2, y = GetSystemMetrics(SM_CYSCREEN) / 2;
    EXPECT_TRUE(WaitUntil([&] { return ScreenPixel(x, y) == RGB(255, 0, 0); }));
    EXPECT_TRUE(WaitUntil([&] {
      SendKeys({VK_ESCAPE});
      return WaitForSingleObject(pi.hProcess, 0) == WAIT_OBJECT_0;
    }));
    EXPECT_TRUE(Ends(pi));
  }

  // The uninstaller, as the system's list of programs starts it.
  {
    PROCESS_INFORMATION pi{};
    HWND w = StartProcess(RegString(HKEY_LOCAL_MACHINE, key, "UninstallString"), "Uninstall Quillora", pi);
    ASSERT_TRUE(w);
    ClickButton(FindControl(w, "Button", "Uninstall")->hwnd);
    ASSERT_TRUE(AnswerMessageBox("Uninstall", "OK", 60000));
    ASSERT_TRUE(WaitUntil([&] { return FindControl(w, "Button", "Finish").has_value(); }));
    ClickButton(FindControl(w, "Button", "Finish")->hwnd);
    EXPECT_TRUE(Ends(pi));
  }
  EXPECT_FALSE(FileExists(system + kSaverName + ".scr"));
  EXPECT_FALSE(FileExists(system + kSaverName + ".ini"));
  EXPECT_FALSE(FileExists(GetDesktopDir() + kSaverName + ".lnk"));
  EXPECT_EQ(RegString(HKEY_LOCAL_MACHINE, key, "DisplayName"), "?");
  EXPECT_TRUE(WaitUntil([&] { return !FileExists(installed); }, 120000));
  EXPECT_TRUE(a.Exit());
}

// Each check in turn, with its text, caption and the field it focuses; no build starts.
TEST(AuthorRoad, ChecksBeforeABuild) {
  TAuthor a;
  ASSERT_TRUE(a.Start({"red.swf", "tone.wav"}));
  ASSERT_TRUE(a.WaitForCount(a.movies, 1));
  ASSERT_TRUE(a.WaitForAdding());
  PressKeysIn(a.window, {VK_CONTROL, '4'});
  HWND build = a.Button("Build Now...");

  TypeText(a.SaverName(), "");
  ClickButton(build);
  EXPECT_EQ(a.Answer("Saver Name", "OK"), "Please set Screen Saver Name.");
  EXPECT_TRUE(WaitUntil([&] { return FocusIn(a.window) == a.SaverName(); }));

  // An empty install file turns Build Now... off; the end of an adding worker turns it on again.
  TypeText(a.SaverName(), kSaverName);
  TypeText(a.InstallFile(), "");
  EXPECT_TRUE(WaitUntil([&] { return !Enabled(build); }));
  a.AddMovies("\"blue.swf\"");
  ASSERT_TRUE(a.WaitForCount(a.movies, 2));
  ASSERT_TRUE(a.WaitForAdding());
  ASSERT_TRUE(WaitUntil([&] { return Enabled(build); }));
  ClickButton(build);
  EXPECT_EQ(a.Answer("Install File", "OK"), "Please set Install File.");
  EXPECT_TRUE(WaitUntil([&] { return FocusIn(a.window) == a.InstallFile(); }));

  // An install file in a folder that does not exist: refused before the build, the bar untouched.
  TypeText(a.InstallFile(), a.folder + "no such folder\\Setup.exe");
  ClickButton(build);
  EXPECT_EQ(a.Answer("Install File", "OK"), "The install file cannot be created there. Please set Install File.");
  EXPECT_TRUE(WaitUntil([&] { return FocusIn(a.window) == a.InstallFile(); }));
  EXPECT_EQ(ProgressBarPosition(a.Bar()), 0);
  EXPECT_TRUE(Enabled(build));

  // Every movie gone, then only a rejected file added: Build Now... is on with nothing listed.
  TypeText(a.InstallFile(), a.folder + "Setup.exe");
  ClickButton(a.Button("Clear", 0));
  ASSERT_TRUE(a.WaitForCount(a.movies, 0));
  a.AddMovies("\"tool.exe\"");
  EXPECT_NE(a.Answer("Invalid Files", "OK").find("tool.exe"), std::string::npos);
  ASSERT_TRUE(a.WaitForAdding());
  ClickButton(build);
  EXPECT_EQ(a.Answer("Flash Movies", "OK"), "Please select flash movies.");

  EXPECT_FALSE(FileExists(a.folder + "Setup.exe"));
  EXPECT_TRUE(a.Exit());
}

// Without the stub beside the program the build stops: the error names the file, and the
// window comes back as after a build.
TEST(AuthorRoad, ABuildWithoutTheStubShowsWhyAndRestoresTheWindow) {
  TAuthor a;
  DeleteFileA((a.folder + "Installer.bpk").c_str());
  ASSERT_TRUE(a.Start({"red.swf", "tone.wav"}));
  ASSERT_TRUE(a.WaitForCount(a.movies, 1));
  ASSERT_TRUE(a.WaitForAdding());
  PressKeysIn(a.window, {VK_CONTROL, '4'});
  std::string package = a.folder + "Setup.exe";
  ClickButton(a.Button("Build Now..."));
  std::string text = FinishBuild(a, "Build Failed");
  EXPECT_NE(text.find("The screen saver was not built."), std::string::npos) << text;
  EXPECT_NE(text.find(a.folder + "Installer.bpk"), std::string::npos) << text;
  EXPECT_FALSE(FileExists(package));
  EXPECT_FALSE(FileExists(a.folder + "Project.Ini"));
  EXPECT_TRUE(a.Exit());
}

// Closing the window while a build runs asks whether to stop it; Yes stops the build at its next
// block, removes the unfinished install file and ends the program.
TEST(AuthorRoad, ClosingDuringABuildStopsItAndRemovesThePackage) {
  TAuthor a;
  WriteWholeFile(a.folder + "big.swf", RandomBytes(96 * 1024 * 1024, 7));  // any ".swf" is listed
  ASSERT_TRUE(a.Start({"big.swf"}));
  ASSERT_TRUE(a.WaitForCount(a.movies, 1));
  ASSERT_TRUE(a.WaitForAdding());
  PressKeysIn(a.window, {VK_CONTROL, '4'});
  std::string package = a.folder + "Setup.exe";
  ClickButton(a.Button("Build Now..."));
  // Stub, description, library and flash entry reported (4 x 14): the movie is being packed.
  ASSERT_TRUE(WaitUntil([&] { return ProgressBarPosition(a.Bar()) >= 56; }, 60000));
  PostMessageA(a.window, WM_CLOSE, 0, 0);
  std::string question = a.Answer("Exit", "Yes");
  EXPECT_NE(question.find("stop the build"), std::string::npos) << question;
  EXPECT_EQ(WaitForSingleObject(a.process, 60000), WAIT_OBJECT_0) << a.TopCaptions();
  EXPECT_FALSE(FileExists(package));
  EXPECT_EQ(FileNamesMatching(a.folder + "Setup.exe.~*"), std::vector<std::string>{});
  EXPECT_EQ(a.Copies(), std::vector<std::string>{});
}
