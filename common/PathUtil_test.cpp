#include "PathUtil.h"

#include <gtest/gtest.h>

#include <filesystem>

TEST(PathUtil, FileNamePartsKeepCase) {
  EXPECT_EQ(ExtractFileExt("C:\\Music\\song.MP3"), ".MP3");
  EXPECT_EQ(ExtractFileExt("C:\\My.Music\\song"), "");
  EXPECT_EQ(ExtractFileName("C:\\Windows\\System32\\Nice Saver.scr"), "Nice Saver.scr");
  EXPECT_EQ(ChangeFileExt("C:\\Windows\\System32\\Nice Saver.scr", ".ini"), "C:\\Windows\\System32\\Nice Saver.ini");
  EXPECT_EQ(ChangeFileExt("C:\\a.b\\NICE", ".ini"), "C:\\a.b\\NICE.ini");
  EXPECT_EQ(IncludeTrailingBackslash("C:\\Temp"), "C:\\Temp\\");
  EXPECT_EQ(IncludeTrailingBackslash("C:\\Temp\\"), "C:\\Temp\\");
}

TEST(PathUtil, JoinAddsOneSeparator) {
  std::string sep(1, char(std::filesystem::path::preferred_separator));
  EXPECT_EQ(JoinPath("C:\\Temp\\", "a.swf"), "C:\\Temp\\a.swf");
  EXPECT_EQ(JoinPath("dir", "a.swf"), "dir" + sep + "a.swf");
}

TEST(PathUtil, PlainFileNames) {
  for (const char* good : {"Nice Saver", "Music2.MP3", "a=b", "Setup.dat", "..a", "CONSOLE"})
    EXPECT_TRUE(IsPlainFileName(good)) << good;
  for (const char* bad : {"", ".", "..", "..\\x", "a/b", "C:x", "a*", "a?", "a|b", "a\"b", "a<b", "a.", "a ",
                          "con", "NUL.txt", "com1.scr", "lpt9", "tab\there"})
    EXPECT_FALSE(IsPlainFileName(bad)) << bad;
  EXPECT_FALSE(IsPlainFileName(std::string(256, 'a')));
}
