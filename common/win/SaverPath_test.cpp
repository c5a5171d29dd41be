/*
 * Checks which saver names are refused and how an item path is joined and limited in length.
 */
#include "SaverPath.h"

#include "FileError.h"

#include <gtest/gtest.h>

#include <windows.h>

TEST(SaverPath, ItemPathJoinsFolderNameAndExtension) {
  EXPECT_EQ(SaverItemPath("C:\\Windows\\System32\\", "Night Sky", ".scr"), "C:\\Windows\\System32\\Night Sky.scr");
  // A folder without its trailing backslash gets one, and an equals sign may be part of a name.
  EXPECT_EQ(SaverItemPath("C:\\Windows\\System32", "a=b", ".ini"), "C:\\Windows\\System32\\a=b.ini");
}

TEST(SaverPath, NamesThatWouldLeaveTheFolderAreRefused) {
  for (const char* bad : {"", ".", "..", "..\\Evil", "..\\..\\Windows\\win", "a/b", "C:evil", "\\\\server\\x", "a*b",
                          "a?b", "a\"b", "a<b", "a>b", "a|b", "Night.", "Night ", "CON", "nul", "Com1.scr"}) {
    EXPECT_FALSE(IsSaverName(bad)) << bad;
    EXPECT_THROW(SaverItemPath("C:\\Windows\\System32\\", bad, ".scr"), TFileError) << bad;
  }
  EXPECT_FALSE(IsSaverName(std::string(256, 'n')));
  EXPECT_TRUE(IsSaverName(std::string(255, 'n')));
}

TEST(SaverPath, PathsMustFitTheAnsiCalls) {
  std::string folder = "C:\\Windows\\System32\\";
  // The 4 is the length of ".scr". The folder has 20 characters and MAX_PATH is 260, so the name
  // gets 235 letters and the path 259, which leaves room for the terminating null.
  std::string fits(MAX_PATH - 1 - folder.size() - 4, 'n');
  EXPECT_EQ(SaverItemPath(folder, fits, ".scr").size(), size_t(MAX_PATH - 1));
  EXPECT_THROW(SaverItemPath(folder, fits + "n", ".scr"), TFileError);
}

TEST(SaverPath, AnUnknownFolderIsRefused) {
  // Otherwise the item would be written into the current folder.
  EXPECT_THROW(SaverItemPath("", "Night Sky", ".lnk"), TFileError);
}
