// The install and uninstall sequences without their window, on hand-made packages, in the build
// tree's Wine prefix (its system folder, registry and desktop).
#include "Installation.h"

#include <gtest/gtest.h>

#include <optional>

#include "ComPtr.h"
#include "DesktopTestUtil.h"
#include "Elevation.h"
#include "FileError.h"
#include "Folders.h"
#include "Handle.h"
#include "IniText.h"
#include "PackageBytes.h"
#include "TestFiles.h"
#include "Uninstallation.h"
#include "UninstallEntry.h"
#include "WinePath.h"

namespace {

const std::string kStub = std::string("MZ fake stub program", 20) + std::string(12, '\0');
constexpr char kUninstallKey[] = "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\";

// The shortcut is a COM object: the program initialises COM for its window thread, the tests here.
struct TComSetup : ::testing::Environment {
  std::optional<TComInitialization> com;
  void SetUp() override { com.emplace(); }
  void TearDown() override { com.reset(); }
};
const auto* const kComSetup = ::testing::AddGlobalTestEnvironment(new TComSetup);

struct TRecorder : TSequenceView {
  std::vector<std::string> statuses;
  int steps = 0, fills = 0;
  void ShowStatus(const std::string& text) override { statuses.push_back(text); }
  void StepProgress() override { ++steps; }
  void FillProgress() override { ++fills; }
  void ProcessMessages() override {}
};

std::string Description(const std::string& saverName, const std::vector<std::string>& movies,
                        const std::vector<std::string>& music) {
  std::string text = "[Settings]\r\nMovieSize=1\r\n";
  if (!movies.empty()) text += "[FlashList]\r\n";
  for (size_t i = 0; i < movies.size(); ++i) text += "Flash" + std::to_string(i) + "=" + movies[i] + "\r\n";
  if (!music.empty()) text += "[MusicList]\r\n";
  for (size_t j = 0; j < music.size(); ++j) text += "Music" + std::to_string(j) + "=" + music[j] + "\r\n";
  return text + "[SaverInformation]\r\nSaverName=" + saverName + "\r\nInstallFile=C:\\Out\\Setup.exe\r\n";
}

// Packages written by the package writer from files in a scratch folder.
struct TPackageMaker {
  const std::string scratch = FreshTestFolder("installation_1") + "\\";
  std::string File(const std::string& name, const std::string& content) const {
    WriteFileText(scratch + name, content);
    return scratch + name;
  }
  // Entries after the fixed three: the movies, then the music, as name and content.
  std::string Make(const std::string& packageName, const std::string& description, const std::string& flashControl,
                   const std::vector<std::pair<std::string, std::string>>& media, const std::string& saverName) {
    std::string stub = File("Installer.bpk", kStub);
    std::vector<TEntrySource> entries = {
        {"Setup.dat", File("Setup.dat", description)},
        {"mpegdll.dll", File("mpegdll.dll", "MZ mpeg library")},
        {"Flash.bpk", flashControl.empty() ? std::string() : flashControl},
    };
    for (const auto& [name, content] : media) entries.push_back({name, File(name, content)});
    std::string package = scratch + packageName;
    TPackageWriter writer(package, stub);
    writer.AddEntries(entries, 1);
    writer.Finish(saverName);
    return package;
  }
};

std::string FlashProbePath() { return WinePath(QUILLORA_FLASH_PROBE); }

std::string MovieBytes(int n) { return "FWS movie " + std::to_string(n) + std::string(100, char('a' + n)); }

// Everything a test installs into the prefix's system folder, desktop and registry goes again.
struct TInstalledItems {
  std::string name;
  ~TInstalledItems() {
    for (const char* extension : {".scr", ".ini"}) DeleteFileA((GetSystemDir() + name + extension).c_str());
    DeleteFileA((GetDesktopDir() + name + ".lnk").c_str());
    RegDeleteKeyA(HKEY_LOCAL_MACHINE, (kUninstallKey + name).c_str());
  }
};

TEST(Install, InstallsEveryItemTwiceAndUninstallsThem) {
  const std::string name = "Night Sky Caf\xE9";  // ANSI, as every name on the system
  TInstalledItems cleanup{name};
  TPackageMaker maker;
  std::string package = maker.Make(
      "Setup.exe", Description(name, {"C:\\Work\\TmpFlash1.swf", "C:\\Work\\TmpFlash2.swf"}, {"D:\\Sounds\\a.mp3", "D:\\Sounds\\Theme.WAV"}), "",
      {{"Flash0.swf", MovieBytes(0)}, {"Flash1.swf", MovieBytes(1)}, {"Music0.mp3", "ID3 music"}, {"Music1.WAV", "RIFF wave"}},
      name);
  TPackageInstall install(package);
  EXPECT_EQ(install.SaverName(), name);
  EXPECT_EQ(install.ProgressStep(), 100 / (7 + 7));
  ASSERT_EQ(install.EntryDirectory().size(), 7u * 3 + 1);
  EXPECT_EQ(install.EntryDirectory().back(), name);

  const std::string target = FreshTestFolder("installation_2") + "\\";
  std::string folder = InstallFolderFor(target + "MyScreenSaver", name);
  EXPECT_EQ(folder, target + "MyScreenSaver\\" + name + "\\");
  TRecorder view;
  EXPECT_TRUE(install.Install(folder, view).empty());
  const std::vector<std::string> statuses = {
      "Copy file Setup.dat", "Create FlashPlayer.exe...", "Skip copying file flash.ocx", "Copy file mpegdll.dll",
      "Copy file Music0", "Copy file Music1", "Copy file Flash0", "Copy file Flash1", "Update registry...",
      "Create uninstall file...", "Install finished."};
  EXPECT_EQ(view.statuses, statuses);
  EXPECT_EQ(view.steps, 11);
  EXPECT_EQ(view.fills, 1);

  EXPECT_EQ(ReadFileText(folder + "Flash0.swf"), MovieBytes(0));
  EXPECT_EQ(ReadFileText(folder + "Flash1.swf"), MovieBytes(1));
  EXPECT_EQ(ReadFileText(folder + "Music0.mp3"), "ID3 music");
  EXPECT_EQ(ReadFileText(folder + "Music1.WAV"), "RIFF wave");
  EXPECT_EQ(ReadFileText(folder + "mpegdll.dll"), "MZ mpeg library");
  EXPECT_EQ(ReadFileText(folder + "Uninstall.exe"), kStub + '\0');
  std::string system = GetSystemDir();
  EXPECT_EQ(ReadFileText(system + name + ".scr"), kStub + '\1');
  TIniText ini;
  ASSERT_TRUE(ini.LoadFromFile(folder + "Setup.dat"));
  EXPECT_EQ(ini.ReadString("FlashList", "Flash1"), folder + "Flash1.swf");
  EXPECT_EQ(ini.ReadString("MusicList", "Music1"), folder + "Music1.WAV");
  EXPECT_EQ(ini.ReadString("Settings", "MovieSize"), "1");
  EXPECT_EQ(ReadFileText(system + name + ".ini"), ReadFileText(folder + "Setup.dat"));
  EXPECT_EQ(RegReadString(HKEY_LOCAL_MACHINE, kUninstallKey + name, "UninstallString"),
            "\"" + folder + "Uninstall.exe\" /uninstall");
  EXPECT_TRUE(FileExists(GetDesktopDir() + name + ".lnk"));

  // A second install into the same folder takes the next free names and points the new
  // description at them.
  TRecorder again;
  EXPECT_TRUE(install.Install(folder, again).empty());
  EXPECT_EQ(ReadFileText(folder + "Flash3.swf"), MovieBytes(1));
  EXPECT_EQ(ReadFileText(folder + "Music1.mp3"), "ID3 music");  // counted up from its own index
  EXPECT_EQ(ReadFileText(folder + "Music2.WAV"), "RIFF wave");
  ASSERT_TRUE(ini.LoadFromFile(folder + "Setup.dat"));
  EXPECT_EQ(ini.ReadString("FlashList", "Flash0"), folder + "Flash2.swf");
  EXPECT_EQ(ini.ReadString("MusicList", "Music0"), folder + "Music1.mp3");
  EXPECT_EQ(ini.ReadString("MusicList", "Music1"), folder + "Music2.WAV");

  // The uninstaller of that folder removes every item but itself, which its script removes.
  WriteFileText(folder + "notes.txt", "user file");
  CreateDirectoryA((folder + "kept").c_str(), nullptr);
  TInstalledSaver saver = FindInstalledSaver(folder + "Uninstall.exe");
  EXPECT_EQ(saver.name, name);
  EXPECT_EQ(UninstallProgressStep(saver), 100 / (2 + 2 + 5));
  TRecorder removal;
  UninstallSaver(saver, folder + "Uninstall.exe", removal);
  EXPECT_EQ(removal.statuses.front(), "Delete setup ini file");
  EXPECT_NE(std::find(removal.statuses.begin(), removal.statuses.end(), "Delete Flash0.swf"), removal.statuses.end());
  EXPECT_NE(std::find(removal.statuses.begin(), removal.statuses.end(), "Delete kept"), removal.statuses.end());
  EXPECT_EQ(std::find(removal.statuses.begin(), removal.statuses.end(), "Delete Uninstall.exe"), removal.statuses.end());
  EXPECT_EQ(removal.statuses.back(), "Delete registry...");
  EXPECT_FALSE(FileExists(system + name + ".scr"));
  EXPECT_FALSE(FileExists(system + name + ".ini"));
  EXPECT_FALSE(FileExists(GetDesktopDir() + name + ".lnk"));
  EXPECT_FALSE(RegKeyExists(HKEY_LOCAL_MACHINE, kUninstallKey + name));
  EXPECT_FALSE(FileExists(folder + "Flash3.swf"));
  EXPECT_FALSE(FileExists(folder + "notes.txt"));
  EXPECT_TRUE(FileExists(folder + "kept"));
  EXPECT_TRUE(FileExists(folder + "Uninstall.exe"));
}

// The control is written into the system folder and registers itself through its entry point;
// the probe library records the call in a file beside itself.
TEST(Install, WritesAndRegistersTheFlashControl) {
  const std::string name = "Flash Probe Saver";
  TInstalledItems cleanup{name};
  std::string control = GetSystemDir() + "Macromed\\Flash\\flash.ocx";
  DeleteFileA(control.c_str());
  DeleteFileA((control + ".registered").c_str());
  TPackageMaker maker;
  std::string package = maker.Make("Setup.exe", Description(name, {}, {}), FlashProbePath(), {}, name);
  const std::string target = FreshTestFolder("installation_3") + "\\";
  TRecorder view;
  TPackageInstall install(package);
  EXPECT_TRUE(install.Install(InstallFolderFor(target, name), view).empty());
  EXPECT_EQ(view.statuses[2], "Copy file flash.ocx");
  EXPECT_EQ(view.statuses[4], "Register flash.ocx");
  EXPECT_EQ(ReadFileText(control), ReadFileText(FlashProbePath()));
  EXPECT_TRUE(FileExists(control + ".registered"));
  DeleteFileA((control + ".registered").c_str());
}

// Refused before anything is written, each with its reason.
TEST(Install, RefusesDamagedAndHostilePackages) {
  TPackageMaker maker;
  auto good = [&](const std::string& file, const std::string& saverName, const std::string& described) {
    return ReadFileText(maker.Make(file, Description(described, {"C:\\a.swf"}, {}), "", {{"Flash0.swf", "FWS"}}, saverName));
  };
  std::string valid = good("valid.exe", "Valid", "Valid");
  struct TCase {
    std::string what, bytes, reason;
  } cases[] = {
      {"bare stub", kStub + std::string(8, '\0'), "holds no screen saver"},
      {"cut", valid.substr(0, valid.size() / 2), "not a valid package"},
      {"trailer past the end", WithTrailerPastTheEnd(valid), "not a valid package"},
      {"parent name", WithSaverName(valid, "..\\..\\x"), "cannot be used as a file name"},
      {"drive name", WithSaverName(valid, "C:\\x"), "cannot be used as a file name"},
      {"line break", WithSaverName(valid, "Va\rlid"), "not a valid package"},
      {"other described name", good("o.exe", "Valid", "..\\win"), "names the screen saver"},
      {"media count", ReadFileText(maker.Make("m.exe", Description("Valid", {"C:\\a.swf", "C:\\b.swf"}, {}), "",
                                              {{"Flash0.swf", "FWS"}}, "Valid")),
       "media entries"},
  };
  for (const TCase& c : cases) {
    std::string file = maker.File("case.exe", c.bytes);
    std::string error = ErrorOf([&] { TPackageInstall install(file); });
    EXPECT_NE(error.find(c.reason), std::string::npos) << c.what << ": " << error;
  }
  EXPECT_EQ(ErrorOf([&] { TPackageInstall install(maker.File("valid.exe", valid)); }), "");
}

TEST(Install, FolderTextsAndResultTexts) {
  for (const char* text : {"C:\\", "C:\\Program Files\\MyScreenSaver", "d:\\Games\\", "\\\\server\\share\\x"})
    EXPECT_TRUE(IsFolderPath(text)) << text;
  for (const char* text : {"", "   ", "MyScreenSaver", "C:", "C:relative", "\\\\server", "C:\\a\\..\\b", "C:\\a?",
                           "C:\\a\\\\b", "C:\\a \\b", "C:\\con\\x"})
    EXPECT_FALSE(IsFolderPath(text)) << text;
  EXPECT_EQ(InstallFolderFor("D:\\", "Night Sky"), "D:\\Night Sky\\");
  EXPECT_EQ(InstallResultText({}), "Install Quillora succeed.");
  std::string failed = InstallResultText({{"Copy file Music0", "disk full"}});
  EXPECT_NE(failed.find("Copy file Music0: disk full"), std::string::npos);
  EXPECT_EQ(failed.find("succeed"), std::string::npos);
}

// Folders that are not the saver's install folder are refused, and nothing in them is touched.
TEST(Uninstall, RefusesFoldersThatAreNotTheSaversInstallFolder) {
  const std::string folder = FreshTestFolder("installation_4") + "\\";
  std::string program = folder + "Uninstall.exe";
  WriteFileText(folder + "download.zip", "keep me");
  EXPECT_NE(ErrorOf([&] { FindInstalledSaver(program); }).find("no \"Setup.dat\""), std::string::npos);
  WriteFileText(folder + "Setup.dat", "[SaverInformation]\r\nSaverName=..\\win\r\n");
  EXPECT_NE(ErrorOf([&] { FindInstalledSaver(program); }).find("not a plain file name"), std::string::npos);
  WriteFileText(folder + "Setup.dat", "[SaverInformation]\r\nSaverName=\r\n");
  EXPECT_NE(ErrorOf([&] { FindInstalledSaver(program); }).find("not a plain file name"), std::string::npos);
  // A real saver's name, but its entry names another folder.
  TInstalledItems cleanup{"Stray Copy Saver"};
  ASSERT_EQ(WriteUninstallEntry("Stray Copy Saver", "C:\\Program Files\\MyScreenSaver\\Stray Copy Saver\\"), uerWritten);
  WriteFileText(folder + "Setup.dat", "[SaverInformation]\r\nSaverName=Stray Copy Saver\r\n");
  EXPECT_NE(ErrorOf([&] { FindInstalledSaver(program); }).find("not the install folder"), std::string::npos);
  EXPECT_EQ(ReadFileText(folder + "download.zip"), "keep me");
}

// The script waits for the uninstaller to be released, removes it and the emptied folder, keeps
// the parent and deletes itself.
TEST(Uninstall, SelfDeleteScriptRemovesProgramFolderAndItself) {
  const std::string parent = FreshTestFolder("installation_5") + "\\";
  std::string folder = parent + "Night Sky Caf\xE9\\";  // a name beyond ASCII
  ASSERT_TRUE(CreateDirectoryA(folder.c_str(), nullptr));
  std::string program = folder + "Uninstall.exe";
  WriteFileText(program, "MZ");
  std::string script = SelfDeleteScript(program, folder);
  EXPECT_NE(script.find("del \"" + program + "\" >nul 2>&1\r\n"), std::string::npos);
  EXPECT_NE(script.find("rmdir \"" + folder + "\" >nul 2>&1\r\n"), std::string::npos);
  EXPECT_NE(script.find("geq 60"), std::string::npos);
  {
    // Held open without delete sharing, as a running program is, for the first tries.
    TFileHandle held(CreateFileA(program.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr));
    ASSERT_TRUE(held);
    StartSelfDelete(program);
    EXPECT_TRUE(FileExists(parent + "_deleteme.bat"));
    Sleep(1500);  // let the script fail at least once on the held file
    EXPECT_TRUE(FileExists(program));
  }
  auto gone = [&] { return !FileExists(folder) && !FileExists(parent + "_deleteme.bat"); };
  for (int i = 0; i < 600 && !gone(); ++i) Sleep(100);
  EXPECT_TRUE(gone());
  EXPECT_TRUE(FileExists(parent));
  SetCurrentDirectoryA(GetSystemDir().c_str());  // the uninstaller moved there; the parent can go
}

TEST(Elevation, RestartsOnlyWithoutAdministratorRights) {
  std::string started;
  bool allowed = true;
  TElevation elevation{[] { return false; }, [&](const std::string& program, const std::string& parameters) {
                         started = program + "|" + parameters;
                         return allowed;
                       }};
  EXPECT_TRUE(RestartElevated(elevation, "C:\\Setup.exe", {"/uninstall", "a b", "x\"y", "end\\"}));
  EXPECT_EQ(started, "C:\\Setup.exe|/uninstall \"a b\" \"x\\\"y\" end\\");
  allowed = false;
  EXPECT_FALSE(RestartElevated(elevation, "C:\\Setup.exe", {}));
  started.clear();
  elevation.IsElevated = [] { return true; };
  EXPECT_FALSE(RestartElevated(elevation, "C:\\Setup.exe", {}));
  EXPECT_EQ(started, "");
}

}  // namespace
