// The install and uninstall sequences without their window, on hand-made packages, in the build
// tree's Wine prefix (its system folder, registry and desktop).
#include "Installation.h"

#include <gtest/gtest.h>

#include <functional>
#include <optional>

#include "ComPtr.h"
#include "CurrentSaver.h"
#include "DesktopTestUtil.h"
#include "Elevation.h"
#include "FileError.h"
#include "Folders.h"
#include "Handle.h"
#include "IniText.h"
#include "PackageBytes.h"
#include "TestFiles.h"
#include "Uninstallation.h"
#include "UserItems.h"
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

// A saver of one movie installed into a fresh folder; its install folder, empty when the install
// failed.
std::string InstallOneMovieSaver(const std::string& name, const std::string& testFolder) {
  TPackageMaker maker;
  std::string package = maker.Make("Setup.exe", Description(name, {"C:\\a.swf"}, {}), "", {{"Flash0.swf", "FWS"}}, name);
  std::string folder = InstallFolderFor(FreshTestFolder(testFolder), name);
  TRecorder view;
  return TPackageInstall(package).Install(folder, view, LocalUserItems().Install).failures.empty() ? folder : std::string();
}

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
  TInstallResult result = install.Install(folder, view, LocalUserItems().Install);
  EXPECT_TRUE(result.installed);
  EXPECT_TRUE(result.failures.empty());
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

  // A second install into the same folder takes the next free names, points the new description
  // at them and removes the earlier copies, which nothing names any more.
  TRecorder again;
  EXPECT_TRUE(install.Install(folder, again, LocalUserItems().Install).failures.empty());
  EXPECT_EQ(ReadFileText(folder + "Flash3.swf"), MovieBytes(1));
  EXPECT_EQ(ReadFileText(folder + "Music1.mp3"), "ID3 music");  // counted up from its own index
  EXPECT_EQ(ReadFileText(folder + "Music2.WAV"), "RIFF wave");
  for (const char* earlier : {"Flash0.swf", "Flash1.swf", "Music0.mp3", "Music1.WAV"})
    EXPECT_FALSE(FileExists(folder + earlier)) << earlier;
  ASSERT_TRUE(ini.LoadFromFile(folder + "Setup.dat"));
  EXPECT_EQ(ini.ReadString("FlashList", "Flash0"), folder + "Flash2.swf");
  EXPECT_EQ(ini.ReadString("MusicList", "Music0"), folder + "Music1.mp3");
  EXPECT_EQ(ini.ReadString("MusicList", "Music1"), folder + "Music2.WAV");

  // The uninstaller of that folder removes the saver's own items, its current-saver setting
  // included, and leaves what the user put there.
  WriteFileText(folder + "notes.txt", "user file");
  CreateDirectoryA((folder + "kept").c_str(), nullptr);
  EXPECT_TRUE(IsCurrentScreenSaver(name));
  TInstalledSaver saver = FindInstalledSaver(folder + "Uninstall.exe");
  EXPECT_EQ(saver.name, name);
  EXPECT_EQ(UninstallProgressStep(saver), 100 / (2 + 2 + 5));
  TRecorder removal;
  TUninstallResult removed = UninstallSaver(saver, folder + "Uninstall.exe", removal, LocalUserItems().Remove);
  EXPECT_TRUE(removed.failures.empty());
  EXPECT_TRUE(removed.folderKept);
  EXPECT_EQ(removal.statuses,
            (std::vector<std::string>{"Delete setup ini file", "Delete screen saver file", "Delete Flash2.swf",
                                      "Delete Flash3.swf", "Delete Music1.mp3", "Delete Music2.WAV",
                                      "Delete mpegdll.dll", "Delete shortcut link", "Delete Setup.dat",
                                      "Delete registry..."}));
  EXPECT_FALSE(FileExists(system + name + ".scr"));
  EXPECT_FALSE(FileExists(system + name + ".ini"));
  EXPECT_FALSE(FileExists(GetDesktopDir() + name + ".lnk"));
  EXPECT_FALSE(RegKeyExists(HKEY_LOCAL_MACHINE, kUninstallKey + name));
  EXPECT_FALSE(RegReadString(HKEY_CURRENT_USER, "Control Panel\\Desktop", "SCRNSAVE.EXE").has_value());
  for (const char* gone : {"Flash3.swf", "Music2.WAV", "mpegdll.dll", "Setup.dat"})
    EXPECT_FALSE(FileExists(folder + gone)) << gone;
  EXPECT_EQ(ReadFileText(folder + "notes.txt"), "user file");
  EXPECT_TRUE(FileExists(folder + "kept"));
  EXPECT_TRUE(FileExists(folder + "Uninstall.exe"));
  EXPECT_EQ(UninstallResultText(name, folder, removed), "Uninstall Quillora '" + name + "' succeed.\r\n\r\nThe folder \"" +
                                                           folder + "\" was kept because it holds other files.");
  EXPECT_EQ(UninstallResultText(name, folder, {}), "Uninstall Quillora '" + name + "' succeed.");
}

// A program in use (the display settings' preview runs it) cannot be deleted: the uninstaller
// says so, and the description and the entry stay, so that a second try finds the saver and ends
// the job. The current-saver setting is cleared first, while the program still names it.
TEST(Uninstall, ALockedSaverProgramIsReportedAndTheEntryStays) {
  const std::string name = "Locked Saver";
  TInstalledItems cleanup{name};
  std::string folder = InstallOneMovieSaver(name, "installation_locked");
  ASSERT_FALSE(folder.empty());
  std::string program = GetSystemDir() + name + ".scr";
  TInstalledSaver saver = FindInstalledSaver(folder + "Uninstall.exe");
  {
    TFileHandle running(CreateFileA(program.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr));
    ASSERT_TRUE(running);
    TRecorder removal;
    TUninstallResult result = UninstallSaver(saver, folder + "Uninstall.exe", removal, LocalUserItems().Remove);
    ASSERT_EQ(result.failures.size(), 1u);
    EXPECT_EQ(result.failures[0].step, "Delete screen saver file");
    EXPECT_NE(result.failures[0].error.find(program), std::string::npos) << result.failures[0].error;
    std::string text = UninstallResultText(name, folder, result);
    EXPECT_EQ(text.find("succeed"), std::string::npos) << text;
    EXPECT_NE(text.find("Delete screen saver file: "), std::string::npos) << text;
    EXPECT_TRUE(FileExists(folder + "Setup.dat"));
    EXPECT_FALSE(FileExists(folder + "Flash0.swf"));
    EXPECT_TRUE(RegKeyExists(HKEY_LOCAL_MACHINE, kUninstallKey + name));
    EXPECT_FALSE(IsCurrentScreenSaver(name));
  }
  TRecorder again;
  TUninstallResult result = UninstallSaver(FindInstalledSaver(folder + "Uninstall.exe"), folder + "Uninstall.exe", again, LocalUserItems().Remove);
  EXPECT_TRUE(result.failures.empty());
  EXPECT_FALSE(result.folderKept);
  EXPECT_FALSE(FileExists(program));
  EXPECT_FALSE(FileExists(folder + "Setup.dat"));
  EXPECT_FALSE(RegKeyExists(HKEY_LOCAL_MACHINE, kUninstallKey + name));
}

// Another saver that is the current one stays the current one.
TEST(Uninstall, AnotherCurrentSaverStays) {
  const std::string name = "Not Current Saver";
  TInstalledItems cleanup{name};
  std::string folder = InstallOneMovieSaver(name, "installation_not_current");
  ASSERT_FALSE(folder.empty());
  HKEY key = nullptr;
  ASSERT_EQ(RegOpenKeyExA(HKEY_CURRENT_USER, "Control Panel\\Desktop", 0, KEY_SET_VALUE, &key), ERROR_SUCCESS);
  const char other[] = "C:\\windows\\system32\\other.scr";
  RegSetValueExA(key, "SCRNSAVE.EXE", 0, REG_SZ, reinterpret_cast<const BYTE*>(other), sizeof other);
  RegCloseKey(key);
  TRecorder removal;
  EXPECT_TRUE(UninstallSaver(FindInstalledSaver(folder + "Uninstall.exe"), folder + "Uninstall.exe", removal, LocalUserItems().Remove).failures.empty());
  EXPECT_EQ(RegReadString(HKEY_CURRENT_USER, "Control Panel\\Desktop", "SCRNSAVE.EXE"), other);
}

// A step the saver cannot live without fails: everything the run wrote goes again, the folder it
// made included, and the current saver and the desktop are left as they were.
TEST(Install, AFailedNeededStepRollsBackEveryItem) {
  const std::string name = "Rolled Back Saver";
  TInstalledItems cleanup{name};
  TPackageMaker maker;
  std::string package = maker.Make("Setup.exe", Description(name, {"C:\\a.swf"}, {"D:\\b.mp3"}), "",
                                   {{"Flash0.swf", "FWS"}, {"Music0.mp3", "ID3"}}, name);
  std::string system = GetSystemDir();
  struct TCase {
    const char* what;
    std::function<void(const std::string& folder)> arrange;
    const char* step;
    bool folderMade;  // by the run, so it goes with the rollback
  } cases[] = {
      {"saver program", [&](const std::string&) { CreateDirectoryA((system + name + ".scr").c_str(), nullptr); },
       "Create FlashPlayer.exe...", true},
      {"uninstaller", [&](const std::string& folder) { CreateFolderPath(folder + "Uninstall.exe"); },
       "Create uninstall file...", false},
  };
  for (const TCase& c : cases) {
    std::string base = FreshTestFolder("installation_rollback") + "\\";
    std::string folder = InstallFolderFor(base + "MyScreenSaver", name);
    c.arrange(folder);
    TRecorder view;
    TInstallResult result = TPackageInstall(package).Install(folder, view, LocalUserItems().Install);
    RemoveDirectoryA((system + name + ".scr").c_str());
    EXPECT_FALSE(result.installed) << c.what;
    ASSERT_FALSE(result.failures.empty()) << c.what;
    EXPECT_EQ(result.failures.back().step, c.step) << c.what;
    EXPECT_NE(InstallResultText(result).find("removed again"), std::string::npos) << c.what;
    EXPECT_EQ(view.fills, 0) << c.what;
    EXPECT_FALSE(FileExists(system + name + ".scr")) << c.what;
    EXPECT_FALSE(FileExists(system + name + ".ini")) << c.what;
    EXPECT_FALSE(FileExists(GetDesktopDir() + name + ".lnk")) << c.what;
    EXPECT_FALSE(RegKeyExists(HKEY_LOCAL_MACHINE, kUninstallKey + name)) << c.what;
    EXPECT_FALSE(IsCurrentScreenSaver(name)) << c.what;
    for (const char* file : {"Setup.dat", "mpegdll.dll", "Flash0.swf", "Music0.mp3"})
      EXPECT_FALSE(FileExists(folder + file)) << c.what << ": " << file;
    EXPECT_EQ(FolderExists(folder), !c.folderMade) << c.what;
    EXPECT_EQ(EntryCount(base), c.folderMade ? 0u : 1u) << c.what;
  }
}

// An install folder that cannot be made (a drive that is not there) is refused before anything
// is written.
TEST(Install, AFolderThatCannotBeMadeWritesNothing) {
  const std::string name = "Missing Drive Saver";
  TInstalledItems cleanup{name};
  TPackageMaker maker;
  std::string package = maker.Make("Setup.exe", Description(name, {"C:\\a.swf"}, {}), "", {{"Flash0.swf", "FWS"}}, name);
  std::string parent = FreshTestFolder("installation_no_folder") + "\\";
  // No drive Q:, and a level past the length of a name: the level "new" before it can be made.
  for (std::string folder : {std::string("Q:\\Savers\\") + name + "\\", parent + "new\\" + std::string(300, 'x') + "\\"}) {
    TRecorder view;
    std::string error = ErrorOf([&] { TPackageInstall(package).Install(folder, view, LocalUserItems().Install); });
    EXPECT_NE(error.find("cannot be created"), std::string::npos) << folder << ": " << error;
    EXPECT_TRUE(view.statuses.empty()) << folder;
    EXPECT_FALSE(FileExists(GetSystemDir() + name + ".scr")) << folder;
    EXPECT_FALSE(RegKeyExists(HKEY_LOCAL_MACHINE, kUninstallKey + name)) << folder;
  }
  EXPECT_EQ(EntryCount(parent), 0u);  // the level "new" made on the way went again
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
  EXPECT_TRUE(install.Install(InstallFolderFor(target, name), view, LocalUserItems().Install).failures.empty());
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
  for (bool installed : {true, false}) {
    std::string failed = InstallResultText({installed, {{"Copy file Music0", "disk full"}}});
    EXPECT_NE(failed.find("Copy file Music0: disk full"), std::string::npos);
    EXPECT_EQ(failed.find("succeed"), std::string::npos);
    EXPECT_EQ(failed.find("did not install") == std::string::npos, installed);
  }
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
  EXPECT_EQ(SelfDeleteScript(program, "").find("rmdir"), std::string::npos);
  {
    // Held open without delete sharing, as a running program is, for the first tries.
    TFileHandle held(CreateFileA(program.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr));
    ASSERT_TRUE(held);
    StartSelfDelete(program, false);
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

// The split itself, the first instance serving the copy, is UserItems_test's.
TEST(Elevation, RestartsOnlyWithoutAdministratorRights) {
  std::string started;
  bool allowed = true;
  TElevation elevation{[] { return false; }, [&](const std::string& program, const std::string& parameters) {
                         started = program + "|" + parameters;
                         // A copy that has ended already.
                         std::optional<TKernelHandle> process;
                         if (allowed) process.emplace(CreateEventA(nullptr, TRUE, TRUE, nullptr));
                         return process;
                       }};
  EXPECT_TRUE(RestartElevated(elevation, "C:\\Setup.exe", {"/uninstall", "a b", "x\"y", "end\\"}));
  EXPECT_EQ(started.rfind("C:\\Setup.exe|/uninstall \"a b\" \"x\\\"y\" end\\ /user-items:", 0), 0u) << started;
  allowed = false;
  EXPECT_FALSE(RestartElevated(elevation, "C:\\Setup.exe", {}));
  started.clear();
  elevation.IsElevated = [] { return true; };
  EXPECT_FALSE(RestartElevated(elevation, "C:\\Setup.exe", {}));
  EXPECT_EQ(started, "");
}

}  // namespace
