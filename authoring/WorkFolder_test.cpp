#include "WorkFolder.h"

#include <windows.h>

#include <gtest/gtest.h>

#include "Folders.h"
#include "TestFiles.h"

namespace {

// A fresh folder of the test's own under the temporary folder.
class TFolderTest : public ::testing::Test {
protected:
  void SetUp() override {
    base = FreshTestFolder(std::string("work_") + ::testing::UnitTest::GetInstance()->current_test_info()->name()) + "\\";
  }

  void MakeFile(const std::string& path) {
    HANDLE file = CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    ASSERT_NE(file, INVALID_HANDLE_VALUE) << path;
    CloseHandle(file);
  }

  std::string base;
};

int FileCount(const std::string& folder) {
  int count = 0;
  WIN32_FIND_DATAA found;
  HANDLE find = FindFirstFileA((folder + "*").c_str(), &found);
  if (find == INVALID_HANDLE_VALUE) return 0;
  do {
    std::string name = found.cFileName;
    if (name != "." && name != "..") ++count;
  } while (FindNextFileA(find, &found));
  FindClose(find);
  return count;
}

TEST_F(TFolderTest, WritableFoldersAreFoundWithoutLeavingAFile) {
  std::string plain = base + "Caf\xe9 \x80\\";  // "Café €" in the Western code page
  ASSERT_TRUE(CreateFolderPath(plain));
  MakeFile(plain + "Config.ini");
  EXPECT_TRUE(FolderWritable(plain));
  EXPECT_EQ(FileCount(plain), 1);
  MakeFile(base + "file");
  struct TCase {
    std::string folder;
    bool writable;
  };
  const TCase cases[] = {{plain, true}, {base + "missing\\", false}, {base + "file\\", false}, {"", false}};
  for (const TCase& c : cases) EXPECT_EQ(FolderWritable(c.folder), c.writable) << c.folder;
}

// Each case: the program folder, the user's folder, and which of the two the program writes to;
// the installer file goes to the program folder when it is writable, else to the Documents folder.
TEST_F(TFolderTest, TheProgramFolderWhenWritableElseTheUsersFolder) {
  MakeFile(base + "file");
  std::string program = base + "program\\", user = base + "user\\Quillora\\", documents = base + "Documents\\";
  ASSERT_TRUE(CreateFolderPath(program));
  struct TCase {
    const char* name;
    std::string programFolder, userFolder, expected, expectedInstall;
  };
  const TCase cases[] = {
      {"writable program folder", program, user, program, program},
      {"program folder missing", base + "gone\\", user, user, documents},
      {"program folder is a file", base + "file\\", user, user, documents},
      {"user folder cannot be made either", base + "gone\\", base + "file\\Quillora\\", base + "gone\\", documents},
      {"no user folder", base + "gone\\", "", base + "gone\\", documents},
  };
  for (const TCase& c : cases) {
    TWorkPlaces places = ChooseWorkPlaces(c.programFolder, c.userFolder, documents);
    EXPECT_EQ(places.WorkFolder, c.expected) << c.name;
    EXPECT_EQ(places.SettingsFile, c.expected + "Config.ini") << c.name;
    EXPECT_EQ(places.InstallFolder, c.expectedInstall) << c.name;
  }
  EXPECT_EQ(ChooseWorkPlaces(base + "gone\\", user, "").InstallFolder, base + "gone\\") << "no Documents folder";
  // The user's folder is made, with its missing parents, only when it is chosen.
  EXPECT_TRUE(FolderExists(user));
  EXPECT_FALSE(FolderExists(base + "file\\Quillora\\"));
}

TEST(WorkFolder, TheUsersFolderLiesInTheLocalApplicationData) {
  std::string folder = UserWorkFolder();
  ASSERT_FALSE(folder.empty());
  EXPECT_TRUE(folder.ends_with("\\Quillora\\")) << folder;
  std::string documents = UserDocumentsFolder();
  ASSERT_FALSE(documents.empty());
  EXPECT_TRUE(documents.ends_with("\\")) << documents;
  EXPECT_NE(documents, folder);
}

}  // namespace
