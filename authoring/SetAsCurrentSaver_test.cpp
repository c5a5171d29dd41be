#include "SetAsCurrentSaver.h"

#include <windows.h>

#include <algorithm>
#include <cstdio>

#include <gtest/gtest.h>

#include "DesktopTestUtil.h"
#include "IniText.h"
#include "TestFiles.h"
#include "UninstallEntry.h"

namespace {

const std::string kStub = std::string("MZ the stub\0", 12);
const std::string kSaverName = "My Saver \x80";

std::string ReadText(const std::string& path) {
  std::string text;
  if (FILE* file = std::fopen(path.c_str(), "rb")) {
    char buffer[4096];
    for (size_t n; (n = std::fread(buffer, 1, sizeof buffer, file)) > 0;) text.append(buffer, n);
    std::fclose(file);
  }
  return text;
}

void WriteText(const std::string& path, const std::string& text) {
  FILE* file = std::fopen(path.c_str(), "wb");
  ASSERT_TRUE(file) << path;
  std::fwrite(text.data(), 1, text.size(), file);
  std::fclose(file);
}

std::string MakeFolder(const std::string& path) {
  CreateDirectoryA(path.c_str(), nullptr);
  return path;
}

std::string AsciiUpper(std::string text) {
  for (char& c : text)
    if (c >= 'a' && c <= 'z') c = char(c - 'a' + 'A');
  return text;
}

// A program folder with a name outside ASCII holding the shipped files and two prepared copies,
// music in two other folders under one name and one beside the program, and empty folders that
// stand for the program files and system folders. The desktop calls are recorded.
class SetAsCurrentSaverTest : public ::testing::Test {
public:
  void SetUp() override {
    calls.clear();
    entryResult = uerWritten;
    base = FreshTestFolder(::testing::UnitTest::GetInstance()->current_test_info()->name()) + "\\";
    app = MakeFolder(base + "App Caf\xe9 \x80\\");
    programFiles = MakeFolder(base + "Program Files\\");
    system = MakeFolder(base + "System\\");
    std::string sounds = MakeFolder(base + "Sounds\\"), other = MakeFolder(base + "Other\\");
    WriteText(app + "Installer.bpk", kStub);
    WriteText(app + "mpegdll.dll", "library");
    WriteText(app + "quillora.sui", "theme");
    WriteText(app + "TmpFlash3.swf", "movie 3");
    WriteText(app + "TmpFlash4.swf", "movie 4");
    WriteText(sounds + "song.mp3", "first song");
    WriteText(other + "song.mp3", "second song");
    WriteText(app + "tune.wav", "tune");

    project.FlashFiles = {base + "a.swf", base + "b.exe"};
    project.PreparedFlashFiles = {app + "TmpFlash3.swf", app + "TmpFlash4.swf"};
    project.MusicFiles = {sounds + "song.mp3", other + "song.mp3", app + "tune.wav"};
    project.Settings = &settings;
    project.SaverName = kSaverName;
    project.InstallFile = "";
    install = programFiles + kSaverName + "\\";

    // The work folder as the program knows it, in another letter case than the listed paths.
    sources = {app, AsciiUpper(app)};
    desktop.ProgramFilesDir = programFiles;
    desktop.SystemDir = system;
    desktop.CreateFolder = [this](const std::string& folder) -> unsigned long {
      calls.push_back("folder " + folder);
      return CreateDirectoryA(folder.c_str(), nullptr) ? 0 : GetLastError();
    };
    desktop.WriteUninstallEntry = [this](std::string_view name, std::string_view folder) {
      calls.push_back("entry " + std::string(name) + " " + std::string(folder));
      return entryResult;
    };
    desktop.DeleteUninstallEntry = [this](std::string_view name) {
      calls.push_back("delete entry " + std::string(name));
      return true;
    };
    desktop.CreateSaverShortcut = [this](std::string_view name) { calls.push_back("shortcut " + std::string(name)); };
    desktop.MakeCurrentScreenSaver = [this](std::string_view name) { calls.push_back("current " + std::string(name)); };
  }

  TSetSaverResult Run() {
    return SetAsCurrentSaver(project, settings, sources, desktop, [this] { ++repaints; }, [this](const std::string& question) {
      questions.push_back(question);
      return answer;
    });
  }

  std::string base, app, programFiles, system, install;
  TSettings settings;
  TSaverProject project;
  TSaverSources sources;
  TSaverDesktop desktop;
  TUninstallEntryResult entryResult = uerWritten;
  std::vector<std::string> calls, questions;
  bool answer = true;
  int repaints = 0;
};

TEST_F(SetAsCurrentSaverTest, WritesEveryItemOfTheSaver) {
  TSetSaverResult result = Run();
  EXPECT_TRUE(result.Succeeded());
  TSetSaverMessage message = SetSaverMessage(result);
  EXPECT_EQ(message.text, "Set screen saver succeed.");
  EXPECT_EQ(message.caption, "Succeed");
  EXPECT_FALSE(message.warning);
  EXPECT_EQ(calls, (std::vector<std::string>{"folder " + install, "entry " + kSaverName + " " + install,
                                             "shortcut " + kSaverName, "current " + kSaverName}));
  EXPECT_GT(repaints, 0);

  EXPECT_EQ(ReadText(system + kSaverName + ".scr"), kStub + '\x01');
  EXPECT_EQ(ReadText(install + "Uninstall.exe"), kStub);
  EXPECT_EQ(ReadText(install + "mpegdll.dll"), "library");
  EXPECT_EQ(ReadText(install + "quillora.sui"), "theme");
  EXPECT_EQ(ReadText(install + "TmpFlash3.swf"), "movie 3");
  EXPECT_EQ(ReadText(install + "TmpFlash4.swf"), "movie 4");
  EXPECT_EQ(ReadText(install + "song.mp3"), "second song");  // the later of two equal names
  EXPECT_EQ(ReadText(install + "tune.wav"), "tune");
  EXPECT_FALSE(FileExists(app + "Project.ini"));
  EXPECT_FALSE(FileExists(sources.WorkFolder + "Project.ini"));

  // Both copies alike; paths in the program folder moved into the install folder, others kept.
  std::string description = ReadText(install + "Setup.dat");
  EXPECT_EQ(ReadText(system + kSaverName + ".ini"), description);
  TIniText ini;
  ini.Parse(description);
  EXPECT_EQ(ReadListValues(ini, "FlashList"), (std::vector<std::string>{install + "TmpFlash3.swf", install + "TmpFlash4.swf"}));
  // The music as installed, so the saver does not go silent when the originals move.
  EXPECT_EQ(ReadListValues(ini, "MusicList"),
            (std::vector<std::string>{install + "song.mp3", install + "song.mp3", install + "tune.wav"}));
  EXPECT_EQ(ini.ReadString("SaverInformation", "SaverName"), kSaverName);
  EXPECT_EQ(ini.ReadString("SaverInformation", "InstallFile"), "");
  EXPECT_EQ(description.find("App Caf"), std::string::npos);
}

// A second run overwrites every item; the copies of movies no longer listed go, as the
// uninstaller would not know them.
TEST_F(SetAsCurrentSaverTest, RunningAgainOverwrites) {
  ASSERT_TRUE(Run().Succeeded());
  WriteText(app + "TmpFlash3.swf", "movie 3 again");
  project.PreparedFlashFiles = {app + "TmpFlash3.swf"};
  ASSERT_TRUE(Run().Succeeded());
  EXPECT_EQ(ReadText(install + "TmpFlash3.swf"), "movie 3 again");
  EXPECT_FALSE(FileExists(install + "TmpFlash4.swf"));
  EXPECT_EQ(ReadText(install + "tune.wav"), "tune");
  TIniText ini;
  ini.Parse(ReadText(system + kSaverName + ".ini"));
  EXPECT_EQ(ReadListValues(ini, "FlashList"), std::vector<std::string>{install + "TmpFlash3.swf"});
}

// What each failure leaves, and what the message says. Without administrator rights the install
// folder under the program files folder is refused first, so nothing is written at all.
TEST_F(SetAsCurrentSaverTest, FailuresAreReportedWithTheirStep) {
  struct Case {
    const char* what;
    std::function<void(SetAsCurrentSaverTest&)> arrange;
    bool stopped, saverProgram, madeCurrent, rightsNeeded;
    const char* start;
    const char* step;
  };
  const Case cases[] = {
      {"no rights for the install folder",
       [](auto& t) { t.desktop.CreateFolder = [](const std::string&) -> unsigned long { return ERROR_ACCESS_DENIED; }; },
       true, false, false, true, "Set screen saver failed.", "Create the install folder"},
      {"no rights for the uninstall key", [](auto& t) { t.entryResult = uerKeyNotCreated; }, true, false, false, true,
       "Set screen saver failed.", "Write the uninstall entry"},
      {"uninstall values not written", [](auto& t) { t.entryResult = uerWriteFailed; }, true, false, false, false,
       "Set screen saver failed.", "Write the uninstall entry"},
      // A folder in its place denies access, as missing rights would.
      {"no uninstaller written", [](auto& t) { MakeFolder(MakeFolder(t.install) + "Uninstall.exe"); },
       true, false, false, true, "Set screen saver failed.", "Write the uninstaller"},
      {"no stub beside the program", [](auto& t) { DeleteFileA((t.app + "Installer.bpk").c_str()); }, true, false,
       false, false, "Set screen saver failed.", "Write the saver program"},
      {"a movie without its copy", [](auto& t) { DeleteFileA((t.app + "TmpFlash4.swf").c_str()); }, false, true, true,
       false, "The screen saver was set, but these steps failed:", "Copy the movie"},
      {"a music file named as the saver's own", [](auto& t) { WriteText(t.base + "Setup.dat", "x"); t.project.MusicFiles = {t.base + "Setup.dat"}; },
       false, true, true, false, "The screen saver was set, but these steps failed:", "Copy the music"},
      {"a name that leaves its folder", [](auto& t) { t.project.SaverName = "..\\Evil"; }, true, false, false, false,
       "Set screen saver failed.", "Check the screen saver name"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TearDown();
    SetUp();
    c.arrange(*this);
    TSetSaverResult result = Run();
    EXPECT_FALSE(result.Succeeded());
    EXPECT_EQ(result.stopped, c.stopped);
    EXPECT_EQ(FileExists(system + project.SaverName + ".scr"), c.saverProgram);
    bool madeCurrent = std::find(calls.begin(), calls.end(), "current " + project.SaverName) != calls.end();
    EXPECT_EQ(madeCurrent, c.madeCurrent);
    TSetSaverMessage message = SetSaverMessage(result);
    EXPECT_EQ(message.caption, "Failed");
    EXPECT_TRUE(message.warning);
    EXPECT_TRUE(message.text.starts_with(std::string(c.start) + "\r\n\r\n" + c.step)) << message.text;
    EXPECT_EQ(message.text.find("Administrator rights are needed") != std::string::npos, c.rightsNeeded) << message.text;
    // A stopped run leaves nothing of the saver: no file, no folder it made, no entry it wrote.
    if (c.stopped) {
      EXPECT_EQ(EntryCount(system), 0u);
      EXPECT_TRUE(EntryCount(programFiles) == 0 || EntryCount(install) == 1) << "only the obstacle stays";
      bool entryCreated = std::find(calls.begin(), calls.end(), "entry " + project.SaverName + " " + install) != calls.end() &&
                          entryResult != uerKeyNotCreated;
      EXPECT_EQ(std::count(calls.begin(), calls.end(), "delete entry " + project.SaverName), entryCreated ? 1 : 0);
    }
    // Nothing ever lands beside the folders the saver owns.
    EXPECT_FALSE(FileExists(base + "Evil.scr"));
    EXPECT_FALSE(FileExists(base + "Evil"));
    EXPECT_FALSE(FileExists(base + "Setup.dat") && ReadText(base + "Setup.dat") != "x");
  }
  // Refused before the folder: not a file anywhere.
  EXPECT_EQ(EntryCount(programFiles), 0u);
  EXPECT_EQ(EntryCount(system), 0u);
}

// Another program's entry of the name stops the run before anything is written; a folder of
// someone else's files is used only when the user says yes.
TEST_F(SetAsCurrentSaverTest, TakesOverNothingOfAnotherProgram) {
  const std::string key = "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\" + kSaverName;
  ASSERT_EQ(WriteUninstallEntry(kSaverName, "D:\\Other\\"), uerWritten);
  TSetSaverResult result = Run();
  RegDeleteTreeA(HKEY_LOCAL_MACHINE, key.c_str());
  EXPECT_TRUE(result.stopped);
  ASSERT_EQ(result.failures.size(), 1u);
  EXPECT_NE(result.failures[0].error.find("D:\\Other\\Uninstall.exe"), std::string::npos) << result.failures[0].error;
  EXPECT_EQ(EntryCount(programFiles), 0u);
  EXPECT_EQ(EntryCount(system), 0u);
  EXPECT_TRUE(calls.empty());

  MakeFolder(install);
  WriteText(install + "holiday.jpg", "JFIF");
  answer = false;
  result = Run();
  EXPECT_TRUE(result.declined);
  EXPECT_TRUE(result.failures.empty());
  ASSERT_EQ(questions.size(), 1u);
  EXPECT_NE(questions[0].find(install), std::string::npos) << questions[0];
  EXPECT_EQ(EntryCount(install), 1u);
  EXPECT_EQ(EntryCount(system), 0u);

  answer = true;
  EXPECT_TRUE(Run().Succeeded());
  EXPECT_EQ(ReadText(install + "holiday.jpg"), "JFIF");
  // Once the saver is there, running again asks nothing.
  questions.clear();
  EXPECT_TRUE(Run().Succeeded());
  EXPECT_TRUE(questions.empty());
}

}  // namespace
