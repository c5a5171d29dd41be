/*
 * Runs CheckInstallTarget over a table of folder and registry situations and compares the state
 * and the message it returns. Each case starts with a fresh folder and no entry for the test name,
 * lets its arrange function set the scene, and then has both results checked. The entries are real
 * ones under HKEY_LOCAL_MACHINE, so the test needs the right to write there.
 */
#include "InstallTarget.h"

#include "DesktopTestUtil.h"
#include "TestFiles.h"
#include "UninstallEntry.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

constexpr char kSaverName[] = "Quillora Target Test Saver";
const std::string kKey = std::string("SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\") + kSaverName;

// Declared first in the test, so the last case's entry is removed however the test is left.
struct TEntryCleanup {
  ~TEntryCleanup() { RegDeleteTreeA(HKEY_LOCAL_MACHINE, kKey.c_str()); }
};

// Each case arranges the folder and the entry, then names what the check must find.
TEST(InstallTarget, TakesOverNeitherAnotherProgramsEntryNorItsFiles) {
  TEntryCleanup cleanup;
  struct TCase {
    const char* what;
    std::function<void(const std::string& folder)> arrange;
    TInstallTargetState state;
    const char* named;  // a text the message must hold
  };
  const TCase cases[] = {
      {"a new folder", [](const std::string& folder) { RemoveDirectoryA(folder.c_str()); }, itsFree, ""},
      {"an empty folder", [](const std::string&) {}, itsFree, ""},
      {"an earlier install of the saver",
       [](const std::string& folder) {
         // The description names this saver and the entry points into this folder, so the files
         // already there do not count as foreign.
         WriteFileText(folder + "Setup.dat", std::string("[SaverInformation]\r\nSaverName=") + kSaverName + "\r\n");
         WriteFileText(folder + "Flash0.swf", "FWS");
         WriteUninstallEntry(kSaverName, folder);
       },
       itsFree, ""},
      {"another saver's install",
       [](const std::string& folder) {
         WriteFileText(folder + "Setup.dat", "[SaverInformation]\r\nSaverName=Photos\r\n");
       },
       itsForeignFiles, "already holds files"},
      {"a user's files", [](const std::string& folder) { WriteFileText(folder + "photo.jpg", "JFIF"); },
       itsForeignFiles, "Install the screen saver into it anyway?"},
      {"the saver's entry for another folder",
       [](const std::string&) { WriteUninstallEntry(kSaverName, "D:\\Elsewhere\\"); }, itsForeignEntry,
       "D:\\Elsewhere\\Uninstall.exe"},
      {"an entry of the name without an uninstaller",
       [](const std::string&) {
         // A bare key: UninstallEntryProgram gives an empty text for it, not none, and the name
         // must still count as taken.
         HKEY key = nullptr;
         RegCreateKeyExA(HKEY_LOCAL_MACHINE, kKey.c_str(), 0, nullptr, 0, KEY_WRITE, nullptr, &key, nullptr);
         RegCloseKey(key);
       },
       itsForeignEntry, "Uninstall it first"},
  };
  int n = 0;
  for (const TCase& c : cases) {
    // The cases share one key, so an entry left by an earlier case, which names that case's
    // folder, must not reach the next.
    RegDeleteTreeA(HKEY_LOCAL_MACHINE, kKey.c_str());
    std::string folder = FreshTestFolder("install_target_" + std::to_string(++n)) + "\\";
    c.arrange(folder);
    TInstallTarget target = CheckInstallTarget(kSaverName, folder);
    EXPECT_EQ(target.state, c.state) << c.what;
    // An empty text is found at position 0 of any message, so the free cases check the state
    // alone.
    EXPECT_NE(target.text.find(c.named), std::string::npos) << c.what << ": " << target.text;
  }
}

}  // namespace
