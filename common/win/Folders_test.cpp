/*
 * Checks the folder queries against the running system, the program-files rule against a table of
 * Windows folders, and folder creation inside fresh test folders. The creation tests count entries
 * as well as results, so a stray folder is noticed too.
 */
#include "Folders.h"

#include "DesktopTestUtil.h"
#include "TestFiles.h"
#include "TextUtil.h"

#include <gtest/gtest.h>

TEST(Folders, SystemFoldersExistAndEndInOneBackslash) {
  for (const std::string& folder : {GetWindowsDir(), GetSystemDir(), GetDesktopDir()}) {
    // The shortest full folder is a drive root such as "C:\"; the length also keeps the index
    // size() - 2 below in range.
    ASSERT_GE(folder.size(), 3u) << folder;
    EXPECT_EQ(folder.back(), '\\') << folder;
    EXPECT_NE(folder[folder.size() - 2], '\\') << folder;
    EXPECT_TRUE(FolderExists(folder)) << folder;
  }
  EXPECT_TRUE(SameText(GetSystemDir().substr(0, GetWindowsDir().size()), GetWindowsDir()));
}

TEST(Folders, DesktopIsTheCurrentUsersOwn) {
  char profile[MAX_PATH] = {};
  ASSERT_NE(GetEnvironmentVariableA("USERPROFILE", profile, MAX_PATH), 0u);
  EXPECT_TRUE(SameText(GetDesktopDir(), std::string(profile) + "\\Desktop\\")) << GetDesktopDir();
}

TEST(Folders, ProgramFilesIsOnTheWindowsDrive) {
  struct TCase {
    const char* windowsDir;
    const char* programFiles;
  };
  // For the network path the drive ends at the second backslash after the leading pair, which
  // leaves "\\server\share" to put "\Program Files\" behind.
  const TCase cases[] = {
    {"C:\\WINDOWS\\", "C:\\Program Files\\"},
    {"D:\\WINNT\\", "D:\\Program Files\\"},  // whatever the system's own program-files folder is
    {"E:\\", "E:\\Program Files\\"},
    {"\\\\server\\share\\Windows\\", "\\\\server\\share\\Program Files\\"},
    {"", ""},  // a Windows folder the system could not report gives no folder at all
  };
  for (const TCase& c : cases) EXPECT_EQ(ProgramFilesDirOf(c.windowsDir), c.programFiles) << c.windowsDir;
  EXPECT_EQ(GetProgramFilesDir(), GetWindowsDir().substr(0, 2) + "\\Program Files\\");
}

TEST(Folders, CreateFolderPathOnExistingLevelsCreatesNothing) {
  const std::string temp = FreshTestFolder("folders_1") + "\\";
  CreateDirectoryA((temp + "a").c_str(), nullptr);
  EXPECT_TRUE(CreateFolderPath(temp + "a"));
  EXPECT_TRUE(CreateFolderPath(temp + "a\\"));
  EXPECT_EQ(EntryCount(temp), 1u);
  EXPECT_EQ(EntryCount(temp + "a"), 0u);
}

TEST(Folders, CreateFolderPathCreatesTheMissingLevels) {
  const std::string temp = FreshTestFolder("folders_2") + "\\";
  CreateDirectoryA((temp + "a").c_str(), nullptr);
  // Level "a" is found and skipped, then "b c" and "d" are created in that order; the trailing
  // backslash adds nothing.
  EXPECT_TRUE(CreateFolderPath(temp + "a\\b c\\d\\"));
  EXPECT_TRUE(FolderExists(temp + "a\\b c\\d"));
  EXPECT_TRUE(CreateFolderPath(temp + "x\\y"));
  EXPECT_TRUE(FolderExists(temp + "x\\y"));
}

TEST(Folders, CreateFolderPathStopsAtTheFirstLevelItCannotCreate) {
  const std::string temp = FreshTestFolder("folders_3") + "\\";
  WriteEmptyFile(temp + "file");
  // "file" is no folder, so the walk tries to create it, fails on the existing name and returns
  // before "sub".
  EXPECT_FALSE(CreateFolderPath(temp + "file\\sub\\deeper"));
  EXPECT_FALSE(FileExists(temp + "file\\sub"));

  // Windows allows no "|" in a name, so the first new level fails and "file" stays the only entry.
  EXPECT_FALSE(CreateFolderPath(temp + "bad|name\\sub"));
  EXPECT_EQ(EntryCount(temp), 1u);

  // Bit 0 stands for A, bit 25 for Z. The search runs down from Z to D and takes the first letter
  // without a drive.
  DWORD drives = GetLogicalDrives();
  char missing = 0;
  for (char letter = 'Z'; letter >= 'D' && !missing; --letter)
    if (!(drives & (1u << (letter - 'A')))) missing = letter;
  ASSERT_NE(missing, 0);
  EXPECT_FALSE(CreateFolderPath(std::string(1, missing) + ":\\Program Files\\Night Sky\\"));
}
