// End-to-end: a package built by quillora-pack, installed and uninstalled through the real
// installer window; damaged and hostile packages and a stray uninstaller change nothing.
#include <gtest/gtest.h>
#include <windows.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <functional>
#include <stdexcept>

#include "Folders.h"
#include "Handle.h"
#include "IniText.h"
#include "LogPixels.h"
#include "PackageBytes.h"
#include "StubProcess.h"
#include "TestFiles.h"
#include "UiDriver.h"
#include "WinePath.h"

namespace {

constexpr char kUninstallKey[] = "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\";
const std::string kSaverName = "Night Sky Caf\xE9";  // ANSI, as every name on the system

struct TDisplaySetup : ::testing::Environment {
  void SetUp() override { UseUnmanagedWindows(); }
};
const auto* const kDisplaySetup = ::testing::AddGlobalTestEnvironment(new TDisplaySetup);

std::string CorpusFile(const std::string& name) {
  const char* shared = std::getenv("QUILLORA_SHARED");
  return WinePath(std::string(shared ? shared : "../../shared") + "/corpus/" + name);
}

bool Exists(const std::string& path) { return GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES; }

std::string RegString(HKEY root, const std::string& keyName, const char* value) {
  char data[1024] = "";
  DWORD size = sizeof data - 1;
  if (RegGetValueA(root, keyName.c_str(), value, RRF_RT_REG_SZ, nullptr, data, &size) != ERROR_SUCCESS) return "?";
  return data;
}

struct TProcess {
  TKernelHandle handle;
  DWORD id = 0;
  explicit TProcess(std::string commandLine, const std::string& folder = "") {
    STARTUPINFOA si{};
    si.cb = sizeof si;
    PROCESS_INFORMATION pi{};
    if (!CreateProcessA(nullptr, commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr,
                        folder.empty() ? nullptr : folder.c_str(), &si, &pi))
      throw std::runtime_error("cannot start " + commandLine);
    CloseHandle(pi.hThread);
    handle.Reset(pi.hProcess);
    id = pi.dwProcessId;
  }
  ~TProcess() {
    if (!Ended(0)) TerminateProcess(handle.Get(), 1);
  }
  bool Ended(DWORD timeoutMs = kDefaultWaitMs) {
    return WaitUntil([&] { return WaitForSingleObject(handle.Get(), 0) == WAIT_OBJECT_0; }, timeoutMs);
  }
  DWORD ExitCode() const {
    DWORD code = STILL_ACTIVE;
    GetExitCodeProcess(handle.Get(), &code);
    return code;
  }
};

// The package of a project with two movies, ".mp3" and ".wav" music, built by quillora-pack
// from the built stub and audio library, and its entries as quillora-pack extracts them.
struct TBuiltPackage {
  std::string work = FreshTestFolder("installer_package") + "\\";
  std::string package = work + "Setup.exe";
  std::string extracted = work + "extracted\\";
  std::string stub = ReadWholeFile(BuiltStubPath());

  TBuiltPackage() {
    std::string program = work + "program\\";
    CreateDirectoryA(program.c_str(), nullptr);
    WriteWholeFile(program + "Installer.bpk", stub);
    WriteWholeFile(program + "mpegdll.dll", ReadWholeFile(WinePath(QUILLORA_MPEGDLL_FILE)));
    WriteWholeFile(work + "Theme.wav", std::string("RIFF\x24\0\0\0WAVEfmt ", 16) + std::string(28, '\1'));
    std::string project = work + "night.qlp";
    WriteWholeFile(project,
                   "[Settings]\r\nMovieSize=1\r\nMovieQuality=2\r\nEnableMovieSound=1\r\n"
                   "[FlashList]\r\nFlash0=" + CorpusFile("swf/ruffle-shumway-acid-chars/movie.swf") +
                       "\r\nFlash1=" + CorpusFile("swf/swfdec-definebits-palette-5/movie.swf") +
                       "\r\n[MusicList]\r\nMusic0=" + CorpusFile("mp3/l3-compl-cut.mp3") + "\r\nMusic1=" +
                       work + "Theme.wav\r\n[SaverInformation]\r\nSaverName=" + kSaverName +
                       "\r\nInstallFile=" + package + "\r\n");
    std::string tool = "\"" + WinePath(QUILLORA_PACK_FILE) + "\" ";
    TProcess build(tool + "build \"" + project + "\" -o \"" + package + "\" --from \"" + program.substr(0, program.size() - 1) + "\" --threads 1");
    if (!build.Ended(60000) || build.ExitCode() != 0) throw std::runtime_error("quillora-pack build failed");
    TProcess extract(tool + "extract \"" + package + "\" \"" + extracted.substr(0, extracted.size() - 1) + "\"");
    if (!extract.Ended(60000) || extract.ExitCode() != 0) throw std::runtime_error("quillora-pack extract failed");
  }
};

// The package every case below installs, built once.
const TBuiltPackage& SharedPackage() {
  static const TBuiltPackage built;
  return built;
}

std::string SaverProgram() { return GetSystemDir() + kSaverName + ".scr"; }

void SetCurrentSaverValue(const std::string& value) {
  HKEY key = nullptr;
  ASSERT_EQ(RegOpenKeyExA(HKEY_CURRENT_USER, "Control Panel\\Desktop", 0, KEY_SET_VALUE, &key), ERROR_SUCCESS);
  RegSetValueExA(key, "SCRNSAVE.EXE", 0, REG_SZ, reinterpret_cast<const BYTE*>(value.c_str()), DWORD(value.size() + 1));
  RegCloseKey(key);
}

// Nothing of the saver on the machine: no program, description, shortcut or entry of its own.
void ExpectNothingInstalled(const std::string& what) {
  EXPECT_FALSE(Exists(SaverProgram())) << what;
  EXPECT_FALSE(Exists(GetSystemDir() + kSaverName + ".ini")) << what;
  EXPECT_FALSE(Exists(GetDesktopDir() + kSaverName + ".lnk")) << what;
  EXPECT_EQ(RegString(HKEY_CURRENT_USER, "Control Panel\\Desktop", "SCRNSAVE.EXE"), "before") << what;
}

HWND Button(HWND window, const char* text) {
  auto control = FindControl(window, "Button", text);
  EXPECT_TRUE(control) << text;
  return control ? control->hwnd : nullptr;
}

// Runs the package's installer window into baseFolder and closes it.
void InstallThroughTheWindow(const std::string& package, const std::string& baseFolder) {
  TProcess installer("\"" + package + "\"");
  HWND w = WaitForTopWindow("Install Quillora", installer.id);
  ASSERT_TRUE(w);
  HWND edit = FindControlByIndex(w, "Edit", 0)->hwnd;
  EXPECT_EQ(ControlText(edit), GetProgramFilesDir() + "MyScreenSaver");
  // No folder, then a text that is no folder path: a warning, and the window keeps waiting.
  for (const char* text : {"", "MyScreenSaver"}) {
    TypeText(edit, text);
    ClickButton(Button(w, "&Install"));
    EXPECT_TRUE(AnswerMessageBox("Install folder", "OK")) << text;
    EXPECT_TRUE(IsWindowEnabled(Button(w, "&Install")));
  }
  TypeText(edit, baseFolder + "MyScreenSaver");
  ClickButton(Button(w, "&Install"));
  EXPECT_EQ(MessageBoxText("Install finished", 60000), "Install Quillora succeed.");
  ASSERT_TRUE(AnswerMessageBox("Install finished", "OK"));
  EXPECT_TRUE(WaitUntil([&] { return FindControl(w, "Static", "Install process finished.").has_value(); }));
  EXPECT_EQ(ProgressBarPosition(FindControlByIndex(w, "msctls_progress32", 0)->hwnd), 100);
  EXPECT_FALSE(IsWindowEnabled(Button(w, "&Install")));
  ClickButton(Button(w, "&Close"));
  EXPECT_TRUE(installer.Ended());
}

// Runs the uninstaller by its command line from folder, answers its final message and closes it;
// gives back the message's text.
std::string UninstallThroughTheWindow(const std::string& commandLine, const std::string& folder) {
  TProcess uninstaller(commandLine, folder);
  HWND w = WaitForTopWindow("Uninstall Quillora", uninstaller.id);
  EXPECT_TRUE(w);
  if (!w) return {};
  ClickButton(Button(w, "&Uninstall"));
  std::string text = MessageBoxText("Uninstall", 60000);
  EXPECT_TRUE(AnswerMessageBox("Uninstall", "OK"));
  EXPECT_TRUE(WaitUntil([&] { return FindControl(w, "Button", "&Finish").has_value(); }));
  ClickButton(Button(w, "&Finish"));
  EXPECT_TRUE(uninstaller.Ended());
  return text;
}

std::string ShortPath(const std::string& path) {
  char buffer[MAX_PATH] = "";
  DWORD length = GetShortPathNameA(path.c_str(), buffer, sizeof buffer);
  return std::string(buffer, length < sizeof buffer ? length : 0);
}

TEST(Installer, InstallsTwiceThenUninstallsAPackageBuiltByQuilloraPack) {
  TBuiltPackage built;
  std::string target = FreshTestFolder("installer_target") + "\\";
  std::string folder = target + "MyScreenSaver\\" + kSaverName + "\\";
  std::string system = GetSystemDir();
  InstallThroughTheWindow(built.package, target);

  for (const char* name : {"Flash0.swf", "Flash1.swf", "Music0.mp3", "Music1.wav", "mpegdll.dll"})
    EXPECT_EQ(ReadWholeFile(folder + name), ReadWholeFile(built.extracted + name)) << name;
  EXPECT_EQ(ReadWholeFile(folder + "Uninstall.exe"), built.stub + '\0');
  EXPECT_EQ(ReadWholeFile(system + kSaverName + ".scr"), built.stub + '\1');
  TIniText ini;
  ASSERT_TRUE(ini.LoadFromFile(folder + "Setup.dat"));
  EXPECT_EQ(ini.ReadSectionLines("FlashList"),
            (std::vector<std::string>{"Flash0=" + folder + "Flash0.swf", "Flash1=" + folder + "Flash1.swf"}));
  EXPECT_EQ(ini.ReadSectionLines("MusicList"),
            (std::vector<std::string>{"Music0=" + folder + "Music0.mp3", "Music1=" + folder + "Music1.wav"}));
  EXPECT_EQ(ReadWholeFile(system + kSaverName + ".ini"), ReadWholeFile(folder + "Setup.dat"));
  std::string key = kUninstallKey + kSaverName;
  EXPECT_EQ(RegString(HKEY_LOCAL_MACHINE, key, "DisplayName"), kSaverName);
  EXPECT_EQ(RegString(HKEY_LOCAL_MACHINE, key, "UninstallString"), "\"" + folder + "Uninstall.exe\" /uninstall");
  // The entry as the list of installed programs shows it.
  EXPECT_EQ(RegString(HKEY_LOCAL_MACHINE, key, "DisplayIcon"), system + kSaverName + ".scr");
  EXPECT_EQ(RegString(HKEY_LOCAL_MACHINE, key, "DisplayVersion"), "2.00");
  EXPECT_EQ(RegString(HKEY_LOCAL_MACHINE, key, "Publisher"), "Quillora");
  EXPECT_EQ(RegString(HKEY_LOCAL_MACHINE, key, "InstallLocation"), folder);
  EXPECT_EQ(RegString(HKEY_LOCAL_MACHINE, key, "InstallDate").size(), 8u);
  uint64_t bytes = 2 * (built.stub.size() + 1 + ReadWholeFile(folder + "Setup.dat").size());
  for (const char* name : {"Flash0.swf", "Flash1.swf", "Music0.mp3", "Music1.wav", "mpegdll.dll"})
    bytes += ReadWholeFile(folder + name).size();
  for (auto [name, value] : {std::pair{"EstimatedSize", DWORD((bytes + 1023) / 1024)}, {"NoModify", 1}, {"NoRepair", 1}}) {
    DWORD data = 0, size = sizeof data;
    EXPECT_EQ(RegGetValueA(HKEY_LOCAL_MACHINE, key.c_str(), name, RRF_RT_REG_DWORD, nullptr, &data, &size), ERROR_SUCCESS);
    EXPECT_EQ(data, value) << name;
  }
  EXPECT_EQ(RegString(HKEY_CURRENT_USER, "Control Panel\\Desktop", "SCRNSAVE.EXE"), ShortPath(system + kSaverName + ".scr"));
  EXPECT_TRUE(Exists(GetDesktopDir() + kSaverName + ".lnk"));

  // The installed saver's settings dialog shows the project's settings.
  {
    TProcess saver("\"" + system + kSaverName + ".scr\" /c");
    HWND w = WaitForTopWindow("Quillora Config", saver.id);
    ASSERT_TRUE(w);
    EXPECT_EQ(ControlText(FindControlByIndex(w, "ComboBox", 0)->hwnd), "Full Screen");
    EXPECT_EQ(ControlText(FindControlByIndex(w, "ComboBox", 1)->hwnd), "Medium");
    ClickButton(Button(w, "&Cancel"));
    EXPECT_TRUE(saver.Ended());
  }

  // Installed again into the same folder: the next free names, and the description follows them.
  InstallThroughTheWindow(built.package, target);
  EXPECT_EQ(ReadWholeFile(folder + "Flash3.swf"), ReadWholeFile(built.extracted + "Flash1.swf"));
  ASSERT_TRUE(ini.LoadFromFile(folder + "Setup.dat"));
  EXPECT_EQ(ini.ReadString("FlashList", "Flash0"), folder + "Flash2.swf");

  // The uninstaller as the system's list of programs starts it.
  EXPECT_EQ(UninstallThroughTheWindow(RegString(HKEY_LOCAL_MACHINE, key, "UninstallString"), target),
            "Uninstall Quillora '" + kSaverName + "' succeed.");
  // The current screen saver named the removed program: the setting went with it.
  EXPECT_EQ(RegString(HKEY_CURRENT_USER, "Control Panel\\Desktop", "SCRNSAVE.EXE"), "?");
  EXPECT_FALSE(Exists(system + kSaverName + ".scr"));
  EXPECT_FALSE(Exists(system + kSaverName + ".ini"));
  EXPECT_FALSE(Exists(GetDesktopDir() + kSaverName + ".lnk"));
  EXPECT_EQ(RegString(HKEY_LOCAL_MACHINE, key, "DisplayName"), "?");
  // The script removes the uninstaller and the folder once the uninstaller has ended.
  EXPECT_TRUE(WaitUntil([&] { return !Exists(folder) && !Exists(target + "MyScreenSaver\\_deleteme.bat"); }, 120000));
  EXPECT_TRUE(Exists(target + "MyScreenSaver\\"));
}

// Each is refused with a message before anything is written.
TEST(Installer, DamagedAndHostilePackagesWriteNothing) {
  TBuiltPackage built;
  std::string bytes = ReadWholeFile(built.package);
  const std::pair<const char*, std::string> cases[] = {
      {"cut", bytes.substr(0, (built.stub.size() + bytes.size()) / 2)},
      {"trailer past the end", WithTrailerPastTheEnd(bytes)},
      {"parent name", WithSaverName(bytes, "..\\..\\x")},
      {"drive name", WithSaverName(bytes, "C:\\x")},
      {"line break", WithSaverName(bytes, "Night\r\nSky")},
  };
  std::string system = GetSystemDir();
  int n = 0;
  for (const auto& [what, content] : cases) {
    std::string folder = FreshTestFolder("installer_hostile_" + std::to_string(++n)) + "\\";
    WriteWholeFile(folder + "Setup.exe", content);
    TProcess installer("\"" + folder + "Setup.exe\"", folder);
    EXPECT_TRUE(AnswerMessageBox("Install Quillora", "OK")) << what;
    EXPECT_TRUE(installer.Ended()) << what;
    WIN32_FIND_DATAA found;
    int entries = 0;
    TFindHandle find(FindFirstFileA((folder + "*").c_str(), &found));
    for (bool more = find.Valid(); more; more = FindNextFileA(find.Get(), &found)) ++entries;
    EXPECT_EQ(entries, 3) << what << ": only ., .. and the package";
    for (const char* name : {"x.scr", "..\\x.scr", "C:\\x.scr"}) EXPECT_FALSE(Exists(system + name)) << what;
    EXPECT_FALSE(Exists("C:\\x.scr")) << what;
    EXPECT_FALSE(Exists(GetProgramFilesDir() + "MyScreenSaver")) << what;
  }
}

// The folder dialog opens on the program-files folder; Cancel, like OK there, gives back the
// default folder whatever was typed.
TEST(Installer, FolderDialogReturnsToTheDefaultFolder) {
  TBuiltPackage built;
  TProcess installer("\"" + built.package + "\"");
  HWND w = WaitForTopWindow("Install Quillora", installer.id);
  ASSERT_TRUE(w);
  HWND edit = FindControlByIndex(w, "Edit", 0)->hwnd;
  for (const char* button : {"Cancel", "OK"}) {
    TypeText(edit, "D:\\Elsewhere");
    ClickButton(Button(w, "..."));
    HWND dialog = nullptr;
    ASSERT_TRUE(WaitUntil([&] {
      for (HWND top : VisibleTopWindowsOf(installer.id))
        if (top != w) dialog = top;
      return dialog != nullptr;
    }));
    auto answer = FindControl(dialog, "Button", button);
    ASSERT_TRUE(answer) << button;
    ClickButton(answer->hwnd);
    EXPECT_TRUE(WaitUntil([&] { return ControlText(edit) == GetProgramFilesDir() + "MyScreenSaver"; })) << button;
  }
  ClickButton(Button(w, "&Cancel"));
  EXPECT_TRUE(installer.Ended());
}

// The extent of what is drawn inside a window on the screen, other than the colour at its top
// left corner.
SIZE DrawnExtent(HWND window) {
  RECT r;
  GetWindowRect(window, &r);
  const int width = r.right - r.left, height = r.bottom - r.top;
  BITMAPINFO format{};
  format.bmiHeader = {sizeof format.bmiHeader, width, -height, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
  void* bits = nullptr;
  HDC screen = GetDC(nullptr);
  HDC copy = CreateCompatibleDC(screen);
  HBITMAP shot = CreateDIBSection(screen, &format, DIB_RGB_COLORS, &bits, nullptr, 0);
  HGDIOBJ old = SelectObject(copy, shot);
  BitBlt(copy, 0, 0, width, height, screen, r.left, r.top, SRCCOPY);
  GdiFlush();
  const auto* pixels = static_cast<const DWORD*>(bits);
  RECT drawn{width, height, 0, 0};
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x)
      if ((pixels[y * width + x] & 0xFFFFFF) != (pixels[0] & 0xFFFFFF))
        drawn = {std::min(drawn.left, LONG(x)), std::min(drawn.top, LONG(y)), std::max(drawn.right, LONG(x + 1)),
                 std::max(drawn.bottom, LONG(y + 1))};
  SelectObject(copy, old);
  DeleteObject(shot);
  DeleteDC(copy);
  ReleaseDC(nullptr, screen);
  return {std::max(0L, drawn.right - drawn.left), std::max(0L, drawn.bottom - drawn.top)};
}

// The folder button shows the picture drawn for the density the installer starts at: at 144
// and 192 DPI the drawing made 1.5 and 2 times as large as at 96 (to a pixel of its edges).
TEST(Installer, TheFolderButtonShowsThePictureDrawnForTheDensity) {
  const TBuiltPackage& built = SharedPackage();
  const auto pictureAt = [&](DWORD dpi) {
    TLogPixels density(dpi);
    TProcess installer("\"" + built.package + "\"");
    HWND w = WaitForTopWindow("Install Quillora", installer.id);
    SIZE extent{};
    if (w) {
      HWND button = Button(w, "...");
      WaitUntil([&] { return (extent = DrawnExtent(button)).cx > 0; });
      ClickButton(Button(w, "&Cancel"));
    }
    EXPECT_TRUE(installer.Ended());
    return extent;
  };
  const SIZE at96 = pictureAt(96);
  EXPECT_GE(at96.cx, 12);
  EXPECT_LE(at96.cx, 16);
  for (DWORD dpi : {144, 192}) {
    SCOPED_TRACE(dpi);
    const SIZE scaled = pictureAt(dpi);
    EXPECT_NEAR(scaled.cx, MulDiv(at96.cx, int(dpi), 96), 2);
    EXPECT_NEAR(scaled.cy, MulDiv(at96.cy, int(dpi), 96), 2);
  }
}

// Another program's entry of the saver's name, a folder of someone else's files the user will not
// share, and a folder on a drive that is not there: each is named in a message before anything is
// written, and the window waits for another folder.
TEST(Installer, ForeignEntryForeignFolderAndMissingDriveWriteNothing) {
  const TBuiltPackage& built = SharedPackage();
  std::string key = kUninstallKey + kSaverName;
  struct TCase {
    const char* what;
    std::function<std::string(const std::string& base)> arrange;  // gives the folder text to type
    const char* box;
    const char* named;
    const char* answer;
  };
  const TCase cases[] = {
      {"another program's entry",
       [&](const std::string& base) {
         HKEY entry = nullptr;
         RegCreateKeyExA(HKEY_LOCAL_MACHINE, key.c_str(), 0, nullptr, 0, KEY_WRITE, nullptr, &entry, nullptr);
         const char other[] = "\"D:\\Other\\Uninstall.exe\" /uninstall";
         RegSetValueExA(entry, "UninstallString", 0, REG_SZ, reinterpret_cast<const BYTE*>(other), sizeof other);
         RegCloseKey(entry);
         return base + "MyScreenSaver";
       },
       "Already installed", "D:\\Other\\Uninstall.exe", "OK"},
      {"someone else's files",
       [](const std::string& base) {
         CreateFolderPath(base + "Photos\\" + kSaverName + "\\");
         WriteWholeFile(base + "Photos\\" + kSaverName + "\\holiday.jpg", "JFIF");
         return base + "Photos";
       },
       "Install folder", "already holds files", "&No"},
      {"a missing drive", [](const std::string&) { return std::string("Q:\\Savers"); }, "Install folder",
       "cannot be created", "OK"},
  };
  int n = 0;
  for (const TCase& c : cases) {
    std::string base = FreshTestFolder("installer_refused_" + std::to_string(++n)) + "\\";
    SetCurrentSaverValue("before");
    std::string folderText = c.arrange(base);
    TProcess installer("\"" + built.package + "\"");
    HWND w = WaitForTopWindow("Install Quillora", installer.id);
    ASSERT_TRUE(w) << c.what;
    HWND edit = FindControlByIndex(w, "Edit", 0)->hwnd;
    TypeText(edit, folderText);
    ClickButton(Button(w, "&Install"));
    std::string text = MessageBoxText(c.box);
    EXPECT_NE(text.find(c.named), std::string::npos) << c.what << ": " << text;
    EXPECT_TRUE(AnswerMessageBox(c.box, c.answer)) << c.what;
    EXPECT_TRUE(WaitUntil([&] { return IsWindowEnabled(Button(w, "&Install")) && IsWindowVisible(edit); })) << c.what;
    ClickButton(Button(w, "&Cancel"));
    EXPECT_TRUE(installer.Ended()) << c.what;
    ExpectNothingInstalled(c.what);
    EXPECT_EQ(RegString(HKEY_LOCAL_MACHINE, key, "DisplayName"), "?") << c.what;
    EXPECT_FALSE(Exists(base + "MyScreenSaver")) << c.what;
    RegDeleteTreeA(HKEY_LOCAL_MACHINE, key.c_str());
  }
}

// The uninstaller cannot be written (a folder holds its name): the run is undone, every item it
// wrote goes, and the current saver stays what it was.
TEST(Installer, AFailedUninstallerStepRollsBackEveryItem) {
  const TBuiltPackage& built = SharedPackage();
  std::string base = FreshTestFolder("installer_rollback") + "\\";
  std::string folder = base + "MyScreenSaver\\" + kSaverName + "\\";
  CreateFolderPath(folder + "Uninstall.exe\\");
  SetCurrentSaverValue("before");
  TProcess installer("\"" + built.package + "\"");
  HWND w = WaitForTopWindow("Install Quillora", installer.id);
  ASSERT_TRUE(w);
  TypeText(FindControlByIndex(w, "Edit", 0)->hwnd, base + "MyScreenSaver");
  ClickButton(Button(w, "&Install"));
  ASSERT_TRUE(AnswerMessageBox("Install folder", "&Yes"));  // the folder holds something else
  std::string text = MessageBoxText("Install finished", 60000);
  EXPECT_NE(text.find("removed again"), std::string::npos) << text;
  EXPECT_NE(text.find("Create uninstall file...: "), std::string::npos) << text;
  ASSERT_TRUE(AnswerMessageBox("Install finished", "OK"));
  ClickButton(Button(w, "&Close"));
  EXPECT_TRUE(installer.Ended());
  ExpectNothingInstalled("rolled back");
  EXPECT_EQ(RegString(HKEY_LOCAL_MACHINE, kUninstallKey + kSaverName, "DisplayName"), "?");
  WIN32_FIND_DATAA found;
  std::vector<std::string> left;
  TFindHandle find(FindFirstFileA((folder + "*").c_str(), &found));
  for (bool more = find.Valid(); more; more = FindNextFileA(find.Get(), &found)) left.push_back(found.cFileName);
  std::sort(left.begin(), left.end());
  // The folder was there before the run: it stays, with nothing of the saver in it.
  EXPECT_EQ(left, (std::vector<std::string>{".", ".."}));
}

// A file the user put beside the saver survives and keeps its folder. While the display settings'
// preview holds the saver program, the uninstaller says what failed and keeps the entry, so the
// list of programs can start it again, and the second run ends the job.
TEST(Installer, UninstallKeepsUserFilesAndReportsALockedProgram) {
  const TBuiltPackage& built = SharedPackage();
  std::string base = FreshTestFolder("installer_user_file") + "\\";
  std::string folder = base + "MyScreenSaver\\" + kSaverName + "\\";
  std::string key = kUninstallKey + kSaverName;
  InstallThroughTheWindow(built.package, base);
  WriteWholeFile(folder + "my notes.txt", "keep me");
  auto uninstall = [&] { return UninstallThroughTheWindow(RegString(HKEY_LOCAL_MACHINE, key, "UninstallString"), base); };
  {
    TFileHandle preview(CreateFileA(SaverProgram().c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr));
    ASSERT_TRUE(preview);
    std::string text = uninstall();
    EXPECT_EQ(text.find("succeed"), std::string::npos) << text;
    EXPECT_NE(text.find("Delete screen saver file: "), std::string::npos) << text;
    EXPECT_EQ(RegString(HKEY_LOCAL_MACHINE, key, "DisplayName"), kSaverName);
    EXPECT_TRUE(Exists(folder + "Setup.dat"));
    EXPECT_TRUE(Exists(folder + "Uninstall.exe"));
  }
  EXPECT_EQ(uninstall(), "Uninstall Quillora '" + kSaverName + "' succeed.\r\n\r\nThe folder \"" + folder +
                                        "\" was kept because it holds other files.");
  EXPECT_TRUE(WaitUntil([&] { return !Exists(folder + "Uninstall.exe") && !Exists(base + "MyScreenSaver\\_deleteme.bat"); },
                        120000));
  EXPECT_EQ(ReadWholeFile(folder + "my notes.txt"), "keep me");
  EXPECT_FALSE(Exists(SaverProgram()));
  EXPECT_FALSE(Exists(folder + "Setup.dat"));
  EXPECT_EQ(RegString(HKEY_LOCAL_MACHINE, key, "DisplayName"), "?");
}

// The first instance's part after a restart through "runas", played by the test: a message-only
// window that records what the elevated copy asks of it and answers that it was done, writing
// nothing, so the test sees that the copy left the user's items alone.
class TRecordingAgent {
public:
  TRecordingAgent() {
    WNDCLASSA windowClass{};
    windowClass.lpfnWndProc = WindowProc;
    windowClass.hInstance = GetModuleHandleA(nullptr);
    windowClass.lpszClassName = "QuilloraTestUserItemsAgent";
    RegisterClassA(&windowClass);
    window = CreateWindowExA(0, windowClass.lpszClassName, "", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr,
                             windowClass.hInstance, nullptr);
    gRequests.clear();
  }
  ~TRecordingAgent() { DestroyWindow(window); }
  std::string Argument() const { return "/user-items:" + std::to_string(reinterpret_cast<uintptr_t>(window)); }
  static inline std::vector<std::pair<ULONG_PTR, std::string>> gRequests;

private:
  static LRESULT CALLBACK WindowProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    if (msg != WM_COPYDATA) return DefWindowProcA(hwnd, msg, wParam, lParam);
    const auto* data = reinterpret_cast<const COPYDATASTRUCT*>(lParam);
    gRequests.emplace_back(data->dwData, std::string(static_cast<const char*>(data->lpData), data->cbData));
    return 1;  // answered, nothing failed
  }
  HWND window = nullptr;
};

// The elevated copy may run as another account than the user who started the installer: it
// leaves the current saver and the desktop shortcut to the first instance, installing and
// uninstalling, and still shows the one final message.
TEST(Installer, ElevatedCopyLeavesTheUsersItemsToTheFirstInstance) {
  const TBuiltPackage& built = SharedPackage();
  TRecordingAgent agent;
  std::string base = FreshTestFolder("installer_split") + "\\";
  std::string key = kUninstallKey + kSaverName;
  SetCurrentSaverValue("before");
  {
    TProcess installer("\"" + built.package + "\" " + agent.Argument());
    HWND w = WaitForTopWindow("Install Quillora", installer.id);
    ASSERT_TRUE(w);
    TypeText(FindControlByIndex(w, "Edit", 0)->hwnd, base + "MyScreenSaver");
    ClickButton(Button(w, "&Install"));
    EXPECT_EQ(MessageBoxText("Install finished", 60000), "Install Quillora succeed.");
    ASSERT_TRUE(AnswerMessageBox("Install finished", "OK"));
    ClickButton(Button(w, "&Close"));
    EXPECT_TRUE(installer.Ended());
  }
  using TRequests = std::vector<std::pair<ULONG_PTR, std::string>>;
  EXPECT_EQ(TRecordingAgent::gRequests, (TRequests{{1, kSaverName}}));
  EXPECT_TRUE(Exists(SaverProgram()));
  EXPECT_EQ(RegString(HKEY_LOCAL_MACHINE, key, "DisplayName"), kSaverName);
  EXPECT_FALSE(Exists(GetDesktopDir() + kSaverName + ".lnk"));
  EXPECT_EQ(RegString(HKEY_CURRENT_USER, "Control Panel\\Desktop", "SCRNSAVE.EXE"), "before");
  EXPECT_EQ(UninstallThroughTheWindow(RegString(HKEY_LOCAL_MACHINE, key, "UninstallString") + " " + agent.Argument(), base),
            "Uninstall Quillora '" + kSaverName + "' succeed.");
  EXPECT_EQ(TRecordingAgent::gRequests, (TRequests{{1, kSaverName}, {2, kSaverName}}));
  EXPECT_FALSE(Exists(SaverProgram()));
  EXPECT_EQ(RegString(HKEY_LOCAL_MACHINE, key, "DisplayName"), "?");
  EXPECT_EQ(RegString(HKEY_CURRENT_USER, "Control Panel\\Desktop", "SCRNSAVE.EXE"), "before");
  EXPECT_TRUE(WaitUntil([&] { return !Exists(base + "MyScreenSaver\\" + kSaverName); }, 120000));
}

// An uninstaller in a download folder that is no install folder deletes nothing.
TEST(Installer, StrayUninstallerDeletesNothing) {
  TStubCopy copy("stray", "Uninstall.exe", 0);
  WriteWholeFile(copy.Folder() + "download.zip", "keep me");
  WriteWholeFile(copy.Folder() + "Setup.dat", "[SaverInformation]\r\nSaverName=..\\win\r\n");
  copy.Start({"/uninstall"});
  HWND w = WaitForTopWindow("Uninstall Quillora", copy.ProcessId());
  ASSERT_TRUE(w);
  ClickButton(Button(w, "&Uninstall"));
  EXPECT_TRUE(AnswerMessageBox("Uninstall", "OK"));
  EXPECT_TRUE(copy.WaitForExit());
  EXPECT_EQ(ReadWholeFile(copy.Folder() + "download.zip"), "keep me");
  EXPECT_TRUE(Exists(copy.Folder() + "Setup.dat"));
  EXPECT_TRUE(Exists(copy.Path()));
}

}  // namespace
