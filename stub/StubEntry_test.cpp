#include "StubEntry.h"

#include "PathUtil.h"

#include <gtest/gtest.h>

#include <fstream>

namespace {

std::string TempFolder() {
  char buffer[MAX_PATH + 1];
  DWORD length = GetTempPathA(sizeof buffer, buffer);
  return std::string(buffer, length);
}

// A private folder under the temporary folder, removed with everything in it at the end.
struct TScratchFolder {
  std::string path;
  explicit TScratchFolder(const std::string& name) : path(TempFolder() + name) {
    DeleteFolderTree(path);
    CreateDirectoryA(path.c_str(), nullptr);
  }
  ~TScratchFolder() { DeleteFolderTree(path); }
  std::string File(const std::string& name, const std::string& content) const {
    std::string file = path + "\\" + name;
    std::ofstream(file, std::ios::binary) << content;
    return file;
  }
};

TEST(SaverSwitch, FormsOfTheCommandLine) {
  struct TCase {
    std::vector<std::string> arguments;
    bool isSwitch;
    char letter;
    std::string handleText;
  } cases[] = {
      {{}, true, 'c', ""},
      {{"/s"}, true, 's', ""},
      {{"/S"}, true, 's', ""},
      {{"-s"}, true, 's', ""},
      {{"/p", "1234"}, true, 'p', "1234"},
      {{"/l", "1234"}, true, 'l', "1234"},
      {{"/p:1234"}, true, 'p', "/p:1234"},
      {{"/P:1234", "99"}, true, 'p', "/P:1234"},
      {{"/c:5678"}, true, 'c', "/c:5678"},
      {{"/a", "1234"}, true, 'a', "1234"},
      {{"-x"}, true, 'x', ""},
      {{"-"}, true, 0, ""},
      {{"x"}, false, 0, ""},
      {{"C:\\movies\\a.swf"}, false, 0, ""},
      {{""}, false, 0, ""},
  };
  for (const auto& c : cases) {
    std::string shown = c.arguments.empty() ? "(none)" : c.arguments[0];
    TSaverSwitch s = ParseSaverSwitch(c.arguments);
    EXPECT_EQ(s.isSwitch, c.isSwitch) << shown;
    EXPECT_EQ(s.letter, c.letter) << shown;
    EXPECT_EQ(s.handleText, c.handleText) << shown;
  }
}

TEST(SaverSwitch, HostWindowText) {
  struct TCase {
    const char* text;
    intptr_t handle;
  } cases[] = {
      {"1234", 1234},       {"/p:1234", 1234}, {" 1234\r\n", 1234}, {"/c: 77 ", 77},
      {"", 0},              {"/p:", 0},        {"abc", 0},          {"12ab", 0},
      {"/p:5:6", 0},        {"99999999999", 0},
  };
  for (const auto& c : cases)
    EXPECT_EQ(reinterpret_cast<intptr_t>(ParseHostWindow(c.text)), c.handle) << c.text;
}

TEST(StubNames, MutexNameIsTheTextBeforeTheFirstDot) {
  EXPECT_EQ(MutexNameFor("C:\\Windows\\System32\\Nice Saver.scr"), "Nice SaverQuillora");
  EXPECT_EQ(MutexNameFor("C:\\x\\my.saver.scr"), "myQuillora");
  EXPECT_EQ(MutexNameFor("C:\\x.y\\noext"), "Quillora");
  EXPECT_EQ(MutexNameFor("C:\\x\\.hidden"), "Quillora");
}

TEST(StubNames, WorkingFolderEndsInOneBackslash) {
  EXPECT_EQ(WorkingFolderFor("C:\\Temp\\"), "C:\\Temp\\Quillora\\");
  EXPECT_EQ(WorkingFolderFor("C:\\Temp"), "C:\\Temp\\Quillora\\");
}

TEST(StubFiles, MarkerByteSelectsPlayerMode) {
  TScratchFolder folder("quillora-marker");
  EXPECT_TRUE(IsPlayerModeFile(folder.File("one.scr", std::string("MZ..\x01", 5))));
  EXPECT_FALSE(IsPlayerModeFile(folder.File("zero.exe", std::string("MZ..\x00", 5))));
  EXPECT_FALSE(IsPlayerModeFile(folder.File("two.exe", std::string("MZ..\x02", 5))));
  EXPECT_FALSE(IsPlayerModeFile(folder.File("onebefore.exe", std::string("\x01\x00", 2))));
  EXPECT_FALSE(IsPlayerModeFile(folder.File("empty.exe", "")));
  EXPECT_TRUE(IsPlayerModeFile(folder.File("only.scr", "\x01")));
  EXPECT_FALSE(IsPlayerModeFile(folder.path + "\\missing.scr"));
}

TEST(StubFiles, LongFileNameOfAShortPath) {
  TScratchFolder folder("quillora-long");
  std::string file = folder.File("My Long Saver.scr", "x");
  char shortPath[MAX_PATH] = "";
  ASSERT_GT(GetShortPathNameA(file.c_str(), shortPath, sizeof shortPath), 0u);
  std::string longPath = GetLongFileName(shortPath);
  EXPECT_EQ(MutexNameFor(longPath), "My Long SaverQuillora");
  EXPECT_EQ(GetLongFileName(folder.path + "\\does-not-exist.scr"), "");
}

// The system's setting names the saver by its 8.3 path; the description is still the one under
// the long name, which the installer wrote and the dialog edits.
TEST(StubFiles, DescriptionFileBesideTheProgramUnderItsLongName) {
  TScratchFolder folder("quillora-description");
  std::string file = folder.File("Nice Saver.scr", "x");
  char shortPath[MAX_PATH] = "";
  ASSERT_GT(GetShortPathNameA(file.c_str(), shortPath, sizeof shortPath), 0u);
  ASSERT_EQ(ExtractFileName(shortPath).find(' '), std::string::npos) << shortPath;
  EXPECT_EQ(ExtractFileName(DescriptionFileFor(shortPath)), "Nice Saver.ini");
  EXPECT_EQ(DescriptionFileFor("C:\\Windows\\System32\\Nice Saver.scr"), "C:\\Windows\\System32\\Nice Saver.ini");
  EXPECT_EQ(DescriptionFileFor("C:\\WINDOWS\\NICE.SCR"), "C:\\WINDOWS\\NICE.ini");
}

TEST(StubFiles, DeleteFolderTreeRemovesEverythingInside) {
  std::string root = TempFolder() + "quillora tree";
  CreateDirectoryA(root.c_str(), nullptr);
  CreateDirectoryA((root + "\\inner").c_str(), nullptr);
  std::ofstream(root + "\\inner\\a.txt") << "a";
  std::ofstream(root + "\\b.txt") << "b";
  EXPECT_TRUE(DeleteFolderTree(root));
  EXPECT_EQ(GetFileAttributesA(root.c_str()), INVALID_FILE_ATTRIBUTES);
  EXPECT_FALSE(DeleteFolderTree(""));
}

}  // namespace
