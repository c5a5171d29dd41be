/*
 * Runs the choosing, recognising and clearing of the current screen saver against the real
 * system.ini and the user's real desktop key. The Windows family is passed in, so both stores are
 * covered on one machine. The fixture saves both stores before a test and restores them
 * afterwards. Tests put a marker into both stores first, which tells a store that was left alone
 * from one that was written. The last test needs no fixture and restores the system setting it
 * switches.
 */
#include "CurrentSaver.h"

#include "DesktopTestUtil.h"
#include "FileError.h"
#include "Folders.h"
#include "IniText.h"
#include "TextUtil.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

namespace {

constexpr char kSaverName[] = "Quillora Desktop Test Saver";
constexpr char kDesktopKey[] = "Control Panel\\Desktop";
constexpr char kUnchanged[] = "unchanged";

std::string SystemIni() { return GetWindowsDir() + "system.ini"; }

std::optional<std::string> ReadSystemIni() {
  char value[MAX_PATH] = {};
  // The hex escape ends before the "m", so this is byte 1 followed by "missing". It keeps an
  // absent entry (nullopt) apart from one recorded as empty text.
  constexpr char kMissing[] = "\x01missing";
  GetPrivateProfileStringA("Boot", "SCRNSAVE.EXE", kMissing, value, sizeof(value), SystemIni().c_str());
  if (std::string(value) == kMissing) return std::nullopt;
  return std::string(value);
}

// Without a value the null pointer makes the profile call delete the entry, where an empty string
// would leave an entry with empty text.
void WriteSystemIni(const std::optional<std::string>& value) {
  WritePrivateProfileStringA("Boot", "SCRNSAVE.EXE", value ? value->c_str() : nullptr, SystemIni().c_str());
}

// Wine keeps profile files in a cache; this writes it out so the file on disk is current.
void FlushProfiles() { WritePrivateProfileStringA(nullptr, nullptr, nullptr, SystemIni().c_str()); }

std::optional<std::string> ReadDesktopKey() { return RegReadString(HKEY_CURRENT_USER, kDesktopKey, "SCRNSAVE.EXE"); }

void WriteDesktopKey(const std::optional<std::string>& value) {
  HKEY key = nullptr;
  // ASSERT_EQ returns from the function it stands in, so a failed open ends this helper but not
  // the test that called it.
  ASSERT_EQ(RegOpenKeyExA(HKEY_CURRENT_USER, kDesktopKey, 0, KEY_SET_VALUE, &key), ERROR_SUCCESS);
  if (value)
    RegSetValueExA(key, "SCRNSAVE.EXE", 0, REG_SZ, reinterpret_cast<const BYTE*>(value->c_str()), DWORD(value->size() + 1));
  else
    RegDeleteValueA(key, "SCRNSAVE.EXE");
  RegCloseKey(key);
}

// Both stores of the current screen saver belong to the prefix; each test puts back what it found,
// system.ini byte for byte.
class CurrentSaver : public testing::Test {
protected:
  void SetUp() override {
    // The file is read as raw bytes below, so cached profile changes have to be on disk first.
    FlushProfiles();
    std::ifstream file(SystemIni(), std::ios::binary);
    savedIni << file.rdbuf();
    savedKey = ReadDesktopKey();
  }
  void TearDown() override {
    // Cached changes go out before the file is replaced; written later, they could overwrite the
    // restored bytes.
    FlushProfiles();
    WriteFileReplacing(SystemIni(), savedIni.str());
    WriteDesktopKey(savedKey);
  }
  void MarkBothStores() {
    WriteSystemIni(kUnchanged);
    WriteDesktopKey(kUnchanged);
  }

  std::ostringstream savedIni;
  std::optional<std::string> savedKey;
};

}  // namespace

TEST_F(CurrentSaver, EachFamilyWritesTheShortPathToItsOwnStore) {
  // The program has to exist while the setting is made, since the short-path lookup gives empty
  // text for a missing file.
  TScratchFile saver(GetSystemDir() + kSaverName + ".scr");
  char longPath[MAX_PATH] = {};
  for (TWindowsFamily family : {wfWin95, wfWin98, wfWinMe, wfWinNT3, wfWin2000, wfWinXP, wfOther}) {
    MarkBothStores();
    MakeCurrentScreenSaverFor(family, kSaverName);
    std::string written = IsWin95Family(family) ? ReadSystemIni().value_or("") : ReadDesktopKey().value_or("");
    std::optional<std::string> other = IsWin95Family(family) ? ReadDesktopKey() : ReadSystemIni();

    EXPECT_EQ(other, kUnchanged) << family;
    // The saver's name contains spaces and 8.3 names do not, so a space here would mean that the
    // long name was stored.
    EXPECT_EQ(written.find(' '), std::string::npos) << family << ": " << written;
    // An empty or unresolvable path gives 0 and stops the test, so the comparison below never sees
    // the buffer of an earlier round.
    ASSERT_NE(GetLongPathNameA(written.c_str(), longPath, MAX_PATH), 0u) << family << ": " << written;
    EXPECT_TRUE(SameText(longPath, saver.Path())) << family << ": " << longPath;
  }
}

TEST_F(CurrentSaver, Win95FamilyWritesIntoTheSystemIniFile) {
  TScratchFile saver(GetSystemDir() + kSaverName + ".scr");
  MarkBothStores();
  MakeCurrentScreenSaverFor(wfWin98, kSaverName);
  // The file is parsed directly below rather than through the profile functions, so the new value
  // must have left their cache.
  FlushProfiles();
  TIniText ini;
  ASSERT_TRUE(ini.LoadFromFile(SystemIni()));
  std::optional<std::string> inFile = ini.ReadString("Boot", "SCRNSAVE.EXE");
  ASSERT_TRUE(inFile.has_value());
  EXPECT_EQ(*inFile, ReadSystemIni().value_or(""));
  EXPECT_NE(*inFile, kUnchanged);
}

// No scratch file is created, so the short path comes out empty. Comparing with "" also requires
// the value to be present, as nullopt does not equal empty text.
TEST_F(CurrentSaver, AMissingSaverProgramIsRecordedAsEmptyText) {
  for (TWindowsFamily family : {wfWin95, wfWinXP}) {
    MarkBothStores();
    MakeCurrentScreenSaverFor(family, kSaverName);
    EXPECT_EQ(IsWin95Family(family) ? ReadSystemIni() : ReadDesktopKey(), "") << family;
  }
}

// The program path is built before either store is touched, so a name refused there leaves both
// markers in place.
TEST_F(CurrentSaver, RefusedNamesChangeNothing) {
  for (std::string bad : {"", "..", "..\\system32\\Quillora", "a/b", "C:x", "AUX"}) {
    for (TWindowsFamily family : {wfWin95, wfWinXP}) {
      MarkBothStores();
      EXPECT_THROW(MakeCurrentScreenSaverFor(family, bad), TFileError) << bad;
      EXPECT_EQ(ReadSystemIni(), kUnchanged) << bad;
      EXPECT_EQ(ReadDesktopKey(), kUnchanged) << bad;
    }
  }
}

// The uninstaller clears the setting only when it names the saver it removes, in either store; the
// display settings write the long path, this program the 8.3 one.
TEST_F(CurrentSaver, ClearedOnlyWhenItNamesTheSaver) {
  TScratchFile saver(GetSystemDir() + kSaverName + ".scr");
  for (TWindowsFamily family : {wfWin98, wfOther}) {
    MarkBothStores();
    EXPECT_FALSE(IsCurrentScreenSaverFor(family, kSaverName)) << family;
    MakeCurrentScreenSaverFor(family, kSaverName);
    EXPECT_TRUE(IsCurrentScreenSaverFor(family, kSaverName)) << family;
    EXPECT_FALSE(IsCurrentScreenSaverFor(family, "Quillora Desktop Test Other")) << family;
    EXPECT_TRUE(ClearCurrentScreenSaverFor(family)) << family;
    // For system.ini the entry is now empty text, for the registry it is gone; both read back as
    // empty, which names no saver.
    EXPECT_FALSE(IsCurrentScreenSaverFor(family, kSaverName)) << family;
    EXPECT_EQ(IsWin95Family(family) ? ReadDesktopKey() : ReadSystemIni(), kUnchanged) << family;
  }
  // The second round worked on the registry and deleted the value, so its marker is gone as well.
  EXPECT_EQ(ReadDesktopKey(), std::nullopt);
  // The long path equals the program path directly, without the 8.3 comparison that the loop above
  // relied on.
  WriteDesktopKey(saver.Path());
  EXPECT_TRUE(IsCurrentScreenSaverFor(wfOther, kSaverName));
  EXPECT_TRUE(ClearCurrentScreenSaverFor(wfOther));
  EXPECT_EQ(ReadDesktopKey(), std::nullopt);
  EXPECT_TRUE(ClearCurrentScreenSaverFor(wfOther));  // already gone
}

TEST(ScreenSaverActivation, SwitchesTheSettingOn) {
  BOOL saved = FALSE, active = FALSE;
  ASSERT_TRUE(SystemParametersInfoA(SPI_GETSCREENSAVEACTIVE, 0, &saved, 0));
  // Switched off first, so that finding it on afterwards proves the call did it even where it was
  // on before.
  ASSERT_TRUE(SystemParametersInfoA(SPI_SETSCREENSAVEACTIVE, FALSE, nullptr, 0));
  ActivateScreenSaver();
  ASSERT_TRUE(SystemParametersInfoA(SPI_GETSCREENSAVEACTIVE, 0, &active, 0));
  // The user's setting goes back before the result is checked.
  SystemParametersInfoA(SPI_SETSCREENSAVEACTIVE, saved, nullptr, 0);
  EXPECT_TRUE(active);
}
