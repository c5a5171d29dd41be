#include "CurrentSaver.h"

#include "Folders.h"
#include "Handle.h"
#include "SaverPath.h"
#include "SystemError.h"
#include "TextUtil.h"

#include <windows.h>

namespace {

constexpr char kDesktopKey[] = "Control Panel\\Desktop";
constexpr char kSaverValue[] = "SCRNSAVE.EXE";

// The 8.3 form, which the system's screen-saver setting has always held; empty for a missing file.
std::string ShortPathName(const std::string& path) {
  DWORD length = GetShortPathNameA(path.c_str(), nullptr, 0);
  if (length == 0) return {};
  std::string shortPath(length, '\0');
  length = GetShortPathNameA(path.c_str(), shortPath.data(), length);
  if (length >= shortPath.size()) return {};
  shortPath.resize(length);
  return shortPath;
}

void WriteSystemIni(const std::string& shortName) {
  std::string systemIni = GetWindowsDir() + "system.ini";
  if (!WritePrivateProfileStringA("Boot", kSaverValue, shortName.c_str(), systemIni.c_str()))
    RaiseSystemError("Cannot write to", systemIni, GetLastError());
}

// The key is only opened, never created: a user profile without it has no desktop settings that
// one value would make sensible. Failures are ignored, as the saver is installed either way.
void WriteUserDesktopKey(const std::string& shortName) {
  HKEY raw = nullptr;
  if (RegOpenKeyExA(HKEY_CURRENT_USER, kDesktopKey, 0, KEY_SET_VALUE, &raw) != ERROR_SUCCESS) return;
  TRegKey key(raw);
  RegSetValueExA(key.Get(), kSaverValue, 0, REG_SZ, reinterpret_cast<const BYTE*>(shortName.c_str()),
                 DWORD(shortName.size() + 1));
}

std::string ReadSystemIni() {
  std::string systemIni = GetWindowsDir() + "system.ini";
  char value[MAX_PATH] = "";
  GetPrivateProfileStringA("Boot", kSaverValue, "", value, sizeof value, systemIni.c_str());
  return value;
}

std::string ReadUserDesktopKey() {
  char value[MAX_PATH] = "";
  DWORD size = sizeof value - 1;
  if (RegGetValueA(HKEY_CURRENT_USER, kDesktopKey, kSaverValue, RRF_RT_REG_SZ, nullptr, value, &size) != ERROR_SUCCESS)
    return {};
  return value;
}

}  // namespace

void MakeCurrentScreenSaver(std::string_view saverName) { MakeCurrentScreenSaverFor(GetWindowsFamily(), saverName); }

// The family is a parameter so that both stores can be exercised on any one system.
void MakeCurrentScreenSaverFor(TWindowsFamily family, std::string_view saverName) {
  std::string shortName = ShortPathName(SaverItemPath(GetSystemDir(), saverName, ".scr"));
  if (IsWin95Family(family))
    WriteSystemIni(shortName);
  else
    WriteUserDesktopKey(shortName);
}

// SPIF_SENDCHANGE alone: every window hears of the change, the user profile is not rewritten.
void ActivateScreenSaver() { SystemParametersInfoA(SPI_SETSCREENSAVEACTIVE, 1, nullptr, SPIF_SENDCHANGE); }

bool IsCurrentScreenSaver(std::string_view saverName) { return IsCurrentScreenSaverFor(GetWindowsFamily(), saverName); }

// The setting holds the 8.3 path as written here, or a long path as the display settings write it.
bool IsCurrentScreenSaverFor(TWindowsFamily family, std::string_view saverName) {
  std::string current = IsWin95Family(family) ? ReadSystemIni() : ReadUserDesktopKey();
  if (current.empty()) return false;
  std::string program = SaverItemPath(GetSystemDir(), saverName, ".scr");
  return SameText(current, program) || SameText(current, ShortPathName(program));
}

bool ClearCurrentScreenSaver() { return ClearCurrentScreenSaverFor(GetWindowsFamily()); }

// The value goes, so no saver is started at all; a value already gone is no error.
bool ClearCurrentScreenSaverFor(TWindowsFamily family) {
  if (IsWin95Family(family)) {
    std::string systemIni = GetWindowsDir() + "system.ini";
    return WritePrivateProfileStringA("Boot", kSaverValue, "", systemIni.c_str()) != 0;
  }
  HKEY raw = nullptr;
  LSTATUS status = RegOpenKeyExA(HKEY_CURRENT_USER, kDesktopKey, 0, KEY_SET_VALUE, &raw);
  if (status == ERROR_FILE_NOT_FOUND) return true;
  if (status != ERROR_SUCCESS) return false;
  TRegKey key(raw);
  status = RegDeleteValueA(key.Get(), kSaverValue);
  return status == ERROR_SUCCESS || status == ERROR_FILE_NOT_FOUND;
}
