#include "StubContext.h"

#include "PathUtil.h"
#include "StubEntry.h"
#include "TestFiles.h"

#include <gtest/gtest.h>

namespace {

// Writes the file and gives its name back.
std::string Written(const std::string& file, const std::string& content) {
  WriteFileText(file, content);
  return file;
}

TEST(StubFiles, LongFileNameOfAShortPath) {
  std::string folder = FreshTestFolder("stub_long") + "\\";
  std::string file = Written(folder + "My Long Saver.scr", "x");
  char shortPath[MAX_PATH] = "";
  ASSERT_GT(GetShortPathNameA(file.c_str(), shortPath, sizeof shortPath), 0u);
  std::string longPath = GetLongFileName(shortPath);
  EXPECT_EQ(MutexNameFor(longPath), "My Long SaverQuillora");
  EXPECT_EQ(GetLongFileName(folder + "does-not-exist.scr"), "");
}

// The system's setting names the saver by its 8.3 path; the description is still the one under
// the long name, which the installer wrote and the dialog edits.
TEST(StubFiles, DescriptionFileBesideTheProgramUnderItsLongName) {
  std::string folder = FreshTestFolder("stub_description") + "\\";
  std::string file = Written(folder + "Nice Saver.scr", "x");
  char shortPath[MAX_PATH] = "";
  ASSERT_GT(GetShortPathNameA(file.c_str(), shortPath, sizeof shortPath), 0u);
  ASSERT_EQ(ExtractFileName(shortPath).find(' '), std::string::npos) << shortPath;
  EXPECT_EQ(ExtractFileName(DescriptionFileFor(shortPath)), "Nice Saver.ini");
  EXPECT_EQ(DescriptionFileFor("C:\\Windows\\System32\\Nice Saver.scr"), "C:\\Windows\\System32\\Nice Saver.ini");
  EXPECT_EQ(DescriptionFileFor("C:\\WINDOWS\\NICE.SCR"), "C:\\WINDOWS\\NICE.ini");
}

}  // namespace
