#include "CurrentSaver.h"

#include "Folders.h"
#include "Handle.h"
#include "SaverPath.h"
#include "SystemError.h"

#include <windows.h>

namespace {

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
  if (!WritePrivateProfileStringA("Boot", "SCRNSAVE.EXE", shortName.c_str(), systemIni.c_str()))
    RaiseSystemError("Cannot write to", systemIni, GetLastError());
}

// The key is only opened, never created: a user profile without it has no desktop settings that
// one value would make sensible. Failures are ignored, as the saver is installed either way.
void WriteUserDesktopKey(const std::string& shortName) {
  HKEY raw = nullptr;
  if (RegOpenKeyExA(HKEY_CURRENT_USER, "Control Panel\\Desktop", 0, KEY_SET_VALUE, &raw) != ERROR_SUCCESS) return;
  TRegKey key(raw);
  RegSetValueExA(key.Get(), "SCRNSAVE.EXE", 0, REG_SZ, reinterpret_cast<const BYTE*>(shortName.c_str()),
                 DWORD(shortName.size() + 1));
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
