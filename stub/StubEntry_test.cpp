/*
 * Checks the stub's parsing and naming helpers against tables of inputs, and its two file helpers
 * against real files in a fresh test folder. The switch parser hands its handle text on unparsed,
 * so the first two tests together cover the path from a command line to a window handle.
 */
#include "StubEntry.h"

#include "TestFiles.h"

#include <gtest/gtest.h>

#include <fstream>

namespace {

// Writes the file and gives its name back.
std::string Written(const std::string& file, const std::string& content) {
  WriteFileText(file, content);
  return file;
}

// Handle text with a colon is the whole first argument, since ParseHostWindow does the cutting;
// "/P:1234" therefore wins over a second argument "99". An empty list means 'c', while one empty
// argument is no switch at all.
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
    // The row without arguments has no element 0 to show in a failure message.
    std::string shown = c.arguments.empty() ? "(none)" : c.arguments[0];
    TSaverSwitch s = ParseSaverSwitch(c.arguments);
    EXPECT_EQ(s.isSwitch, c.isSwitch) << shown;
    EXPECT_EQ(s.letter, c.letter) << shown;
    EXPECT_EQ(s.handleText, c.handleText) << shown;
  }
}

// Only the text up to the first colon is cut: "/p:5:6" leaves "5:6", which is no integer, so the
// result is 0. "99999999999" is a number but does not fit in 32 bits.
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

// The folder is cut off before the dot is sought, so the dot in "x.y" does not count.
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

// The explicit lengths keep a zero byte that would otherwise end the text. In an empty file the
// seek to one byte before the end fails, which gives false.
TEST(StubFiles, MarkerByteSelectsPlayerMode) {
  std::string folder = FreshTestFolder("stub_marker") + "\\";
  EXPECT_TRUE(IsPlayerModeFile(Written(folder + "one.scr", std::string("MZ..\x01", 5))));
  EXPECT_FALSE(IsPlayerModeFile(Written(folder + "zero.exe", std::string("MZ..\x00", 5))));
  EXPECT_FALSE(IsPlayerModeFile(Written(folder + "two.exe", std::string("MZ..\x02", 5))));
  EXPECT_FALSE(IsPlayerModeFile(Written(folder + "onebefore.exe", std::string("\x01\x00", 2))));
  EXPECT_FALSE(IsPlayerModeFile(Written(folder + "empty.exe", "")));
  EXPECT_TRUE(IsPlayerModeFile(Written(folder + "only.scr", "\x01")));
  EXPECT_FALSE(IsPlayerModeFile(folder + "missing.scr"));
}

TEST(StubFiles, DeleteFolderTreeRemovesEverythingInside) {
  std::string root = FreshTestFolder("stub tree");
  CreateDirectoryA((root + "\\inner").c_str(), nullptr);
  std::ofstream(root + "\\inner\\a.txt") << "a";
  std::ofstream(root + "\\b.txt") << "b";
  EXPECT_TRUE(DeleteFolderTree(root));
  EXPECT_EQ(GetFileAttributesA(root.c_str()), INVALID_FILE_ATTRIBUTES);
  EXPECT_FALSE(DeleteFolderTree(""));
}

}  // namespace
