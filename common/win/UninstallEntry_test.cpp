/*
 * Exercises writing, reading and deleting uninstall entries against the real registry, which needs
 * the right to write under HKEY_LOCAL_MACHINE. The fixture creates a sibling entry before each
 * test and removes both keys after it, so the tests do not depend on each other's entries. Values
 * are read back by registry calls of the tests' own, and the reader UninstallEntryProgram has a
 * separate test.
 */
#include "UninstallEntry.h"

#include "DesktopTestUtil.h"
#include "Folders.h"
#include "TestFiles.h"

#include <gtest/gtest.h>

namespace {

// Ends without a backslash because the list's own key is checked as well; KeyOf adds the
// separator.
const std::string kUninstall = "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall";
constexpr char kSaverName[] = "Quillora Desktop Test Night Sky";
constexpr char kSibling[] = "Quillora Desktop Test Sibling";

std::string KeyOf(const std::string& saverName) { return kUninstall + "\\" + saverName; }

// Missing keys along the path are created too, and an existing key is just opened. A failed
// ASSERT_EQ leaves this function only, so the calling test goes on.
void CreateKey(const std::string& keyName) {
  HKEY key = nullptr;
  ASSERT_EQ(RegCreateKeyExA(HKEY_LOCAL_MACHINE, keyName.c_str(), 0, nullptr, 0, KEY_WRITE, nullptr, &key, nullptr),
            ERROR_SUCCESS);
  RegCloseKey(key);
}

// The keys live in the prefix's real uninstall list; a sibling entry shows that nothing around
// the saver's own key is touched, and everything is removed again afterwards.
class UninstallEntry : public testing::Test {
protected:
  void SetUp() override { CreateKey(KeyOf(kSibling)); }
  // Runs after a failed assertion as well. A key the test has already deleted only gives an error
  // code here, which is ignored.
  void TearDown() override {
    RegDeleteTreeA(HKEY_LOCAL_MACHINE, KeyOf(kSaverName).c_str());
    RegDeleteTreeA(HKEY_LOCAL_MACHINE, KeyOf(kSibling).c_str());
  }
  void ExpectListIntact() {
    EXPECT_TRUE(RegKeyExists(HKEY_LOCAL_MACHINE, kUninstall));
    EXPECT_TRUE(RegKeyExists(HKEY_LOCAL_MACHINE, KeyOf(kSibling)));
  }
};

}  // namespace

TEST_F(UninstallEntry, BothValuesWithTheWholePathInsideTheQuotes) {
  std::string folder = std::string("C:\\Program Files\\MyScreenSaver\\") + kSaverName + "\\";
  ASSERT_EQ(WriteUninstallEntry(kSaverName, folder), uerWritten);
  EXPECT_EQ(RegReadString(HKEY_LOCAL_MACHINE, KeyOf(kSaverName), "DisplayName"), kSaverName);
  // The quotes must enclose the whole path and leave the argument outside, or the command could be
  // split at the space after "C:\\Program".
  EXPECT_EQ(RegReadString(HKEY_LOCAL_MACHINE, KeyOf(kSaverName), "UninstallString"),
            "\"C:\\Program Files\\MyScreenSaver\\Quillora Desktop Test Night Sky\\Uninstall.exe\" /uninstall");
}

TEST_F(UninstallEntry, AnExistingKeyIsReused) {
  // This sub-key would be lost if the second write deleted the key and made it anew instead of
  // opening it.
  CreateKey(KeyOf(kSaverName) + "\\Kept");
  ASSERT_EQ(WriteUninstallEntry(kSaverName, "C:\\Old\\"), uerWritten);
  ASSERT_EQ(WriteUninstallEntry(kSaverName, "D:\\New\\"), uerWritten);
  EXPECT_EQ(RegReadString(HKEY_LOCAL_MACHINE, KeyOf(kSaverName), "UninstallString"), "\"D:\\New\\Uninstall.exe\" /uninstall");
  EXPECT_TRUE(RegKeyExists(HKEY_LOCAL_MACHINE, KeyOf(kSaverName) + "\\Kept"));
}

TEST_F(UninstallEntry, DeletionTakesNestedSubKeysAndNothingElse) {
  ASSERT_EQ(WriteUninstallEntry(kSaverName, "C:\\Saver\\"), uerWritten);
  // The sub-keys branch at two levels. RegDeleteKeyA refuses a key that still has sub-keys, so C
  // must go before B, B and D before A, and A and E before the saver's own key.
  for (const char* sub : {"\\A\\B\\C", "\\A\\D", "\\E"}) CreateKey(KeyOf(kSaverName) + sub);
  EXPECT_TRUE(DeleteUninstallEntry(kSaverName));
  EXPECT_FALSE(RegKeyExists(HKEY_LOCAL_MACHINE, KeyOf(kSaverName)));
  ExpectListIntact();
}

TEST_F(UninstallEntry, DeletingAMissingKeyIsNoError) {
  ASSERT_FALSE(RegKeyExists(HKEY_LOCAL_MACHINE, KeyOf(kSaverName)));
  EXPECT_TRUE(DeleteUninstallEntry(kSaverName));
  ExpectListIntact();
}

TEST_F(UninstallEntry, RefusedNamesNeitherWriteNorDelete) {
  // An empty name would be the uninstall list itself; the others would reach beside or below it.
  for (std::string bad : {std::string(""), std::string("."), std::string(".."), std::string(kSibling) + "\\Sub",
                          std::string("..\\Quillora Desktop Test"), std::string("a/b"), std::string(256, 'q')}) {
    // The sibling's name with "\\Sub" would create a key below the sibling, which the third check
    // looks for. The 256 letters are one more than a key name may have.
    EXPECT_EQ(WriteUninstallEntry(bad, "C:\\Saver\\"), uerKeyNotCreated) << bad;
    EXPECT_FALSE(DeleteUninstallEntry(bad)) << bad;
    EXPECT_FALSE(RegKeyExists(HKEY_LOCAL_MACHINE, KeyOf(kSibling) + "\\Sub")) << bad;
    ExpectListIntact();
  }
  // This is where the name starting with ".." would lead if it were resolved like a file path: one
  // level above the list.
  EXPECT_FALSE(RegKeyExists(HKEY_LOCAL_MACHINE, "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Quillora Desktop Test"));
}

// What the list of installed programs shows beside the name, as installers of today write it.
TEST_F(UninstallEntry, DetailsForTheListOfInstalledPrograms) {
  std::string folder = FreshTestFolder("uninstall_entry_details") + "\\";
  // Must be written before the entry, which measures the files as it is made. The semicolons list
  // no movies or music, so the description alone counts, twice: 2 * 3000 = 6000 bytes, and (6000 +
  // 1023) / 1024 gives 6 KiB.
  WriteFileText(folder + "Setup.dat", std::string(3000, ';'));
  ASSERT_EQ(WriteUninstallEntry(kSaverName, folder), uerWritten);
  std::string key = KeyOf(kSaverName);
  EXPECT_EQ(RegReadString(HKEY_LOCAL_MACHINE, key, "DisplayIcon"), GetSystemDir() + kSaverName + ".scr");
  EXPECT_EQ(RegReadString(HKEY_LOCAL_MACHINE, key, "DisplayVersion"), "2.00");
  EXPECT_EQ(RegReadString(HKEY_LOCAL_MACHINE, key, "Publisher"), "Quillora");
  EXPECT_EQ(RegReadString(HKEY_LOCAL_MACHINE, key, "InstallLocation"), folder);
  // A missing value becomes an empty text, so it fails the length check below instead of throwing.
  std::string date = RegReadString(HKEY_LOCAL_MACHINE, key, "InstallDate").value_or("");
  SYSTEMTIME now{};
  GetLocalTime(&now);
  EXPECT_EQ(date.size(), 8u);
  // Only the length and the year are compared, so a midnight between writing and checking matters
  // only at the turn of a year.
  EXPECT_EQ(date.substr(0, 4), std::to_string(now.wYear));
  for (auto [name, value] : {std::pair{"EstimatedSize", 6u}, {"NoModify", 1u}, {"NoRepair", 1u}}) {
    // The call overwrites size with the length it read, so both are set anew for each value. The
    // type flag turns a value that is not a DWORD into an error.
    DWORD data = 0, size = sizeof data;
    ASSERT_EQ(RegGetValueA(HKEY_LOCAL_MACHINE, key.c_str(), name, RRF_RT_REG_DWORD, nullptr, &data, &size), ERROR_SUCCESS)
        << name;
    EXPECT_EQ(data, value) << name;  // the description and its system copy: 6000 bytes
  }
}

TEST_F(UninstallEntry, ProgramOfTheUninstallString) {
  // Steps through the answers in turn: no key gives none, a key without "UninstallString" an empty
  // text, and a written entry the path between the quotes without "/uninstall". The last name is
  // refused before the registry is opened.
  EXPECT_EQ(UninstallEntryProgram(kSaverName), std::nullopt);
  CreateKey(KeyOf(kSaverName));
  EXPECT_EQ(UninstallEntryProgram(kSaverName), "");
  ASSERT_EQ(WriteUninstallEntry(kSaverName, "C:\\Program Files\\Night Sky\\"), uerWritten);
  EXPECT_EQ(UninstallEntryProgram(kSaverName), "C:\\Program Files\\Night Sky\\Uninstall.exe");
  EXPECT_EQ(UninstallEntryProgram(".."), std::nullopt);
}
