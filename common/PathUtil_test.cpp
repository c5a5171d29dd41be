/*
 * Checks the path helpers on literal strings, without touching the disk. Expected results spell
 * out backslashes, except where a join has to add a separator and the expectation uses the
 * platform's preferred one. The last test needs a code page on which 0x95 is a lead byte and skips
 * itself elsewhere.
 */
#include "PathUtil.h"

#include "CodePage.h"

#include <gtest/gtest.h>

#include <filesystem>

TEST(PathUtil, FileNamePartsKeepCase) {
  EXPECT_EQ(ExtractFileExt("C:\\Music\\song.MP3"), ".MP3");
  // The only dot lies before the start of the name, so the search for an extension never sees it.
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
  // "..a" passes because only the exact names "." and ".." are refused, and "CONSOLE" because a
  // device name must match the whole stem.
  for (const char* good : {"Nice Saver", "Music2.MP3", "a=b", "Setup.dat", "..a", "CONSOLE"})
    EXPECT_TRUE(IsPlainFileName(good)) << good;
  // "NUL.txt" and "com1.scr" fail on the stem before the first dot, compared without regard to
  // case.
  for (const char* bad : {"", ".", "..", "..\\x", "a/b", "C:x", "a*", "a?", "a|b", "a\"b", "a<b", "a.", "a ",
                          "con", "NUL.txt", "com1.scr", "lpt9", "tab\there"})
    EXPECT_FALSE(IsPlainFileName(bad)) << bad;
  // One byte over the limit of 255.
  EXPECT_FALSE(IsPlainFileName(std::string(256, 'a')));
}

// On code page 932 the second byte of "表" (0x95 0x5C) and "ソ" (0x83 0x5C) is "\": it neither
// separates nor ends a folder. Runs in the double-byte run of this test program.
TEST(PathUtil, DoubleByteNamesSplitByCharacter) {
  if (!IsLeadByte('\x95')) GTEST_SKIP() << "needs a double-byte code page";
  const std::string folder = "C:\\\x95\x5C", name = "\x83\x5C";
  EXPECT_EQ(ExtractFileName(folder + "\\" + name + ".scr"), name + ".scr");
  EXPECT_EQ(ExtractFileExt("C:\\song." + name), "." + name);
  EXPECT_EQ(ChangeFileExt(folder + "\\" + name + ".scr", ".ini"), folder + "\\" + name + ".ini");
  EXPECT_EQ(IncludeTrailingBackslash(folder), folder + "\\");
  EXPECT_EQ(JoinPath(folder, "a.ini"), folder + "\\a.ini");
  // 0x7C is "|" when it stands alone, but here it is the second byte after 0x83.
  for (const std::string& good : std::vector<std::string>{name, "\x95\x5C" + name + ".ini", "a\x83\x7C"})
    EXPECT_TRUE(IsPlainFileName(good)) << good;
  // In the last entry the colon follows a complete character, so it counts as a colon.
  for (const std::string& bad : std::vector<std::string>{name + "\\x", "a\x95", "\x95\x5C:"})
    EXPECT_FALSE(IsPlainFileName(bad)) << bad;
}
