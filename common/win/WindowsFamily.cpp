#include "WindowsFamily.h"

#include <windows.h>

namespace {

struct TFamilyVersion {
  TWindowsFamily family;
  unsigned long major;
  unsigned long minor;  // kAnyMinor: every minor version of that major version
};
constexpr unsigned long kAnyMinor = ~0ul;

constexpr TFamilyVersion kFamilyVersions[] = {
  {wfWin95, 4, 0}, {wfWin98, 4, 10}, {wfWinMe, 4, 90}, {wfWinNT3, 3, kAnyMinor}, {wfWin2000, 5, 0}, {wfWinXP, 5, 1},
};

}  // namespace

// Only the version numbers count, not the platform: NT 4.0 reports 4.0 and is taken for
// Windows 95, which is what the saver settings have always done there.
TWindowsFamily WindowsFamilyOf(unsigned long majorVersion, unsigned long minorVersion) {
  for (const TFamilyVersion& row : kFamilyVersions)
    if (row.major == majorVersion && (row.minor == kAnyMinor || row.minor == minorVersion)) return row.family;
  return wfOther;
}

TWindowsFamily GetWindowsFamily() {
  OSVERSIONINFOA info = {};
  info.dwOSVersionInfoSize = sizeof(info);
  static_assert(sizeof(OSVERSIONINFOA) == 148);
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
  if (!GetVersionExA(&info)) return wfOther;
#pragma GCC diagnostic pop
  return WindowsFamilyOf(info.dwMajorVersion, info.dwMinorVersion);
}

// The 95 family keeps the current screen saver in system.ini; every other value, wfOther
// included, is treated as the NT family.
bool IsWin95Family(TWindowsFamily family) { return family == wfWin95 || family == wfWin98 || family == wfWinMe; }

bool HasLayeredWindows(TWindowsFamily family) { return !IsWin95Family(family) && family != wfWinNT3; }
