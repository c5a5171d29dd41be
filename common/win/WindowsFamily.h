#pragma once

enum TWindowsFamily { wfWin95, wfWin98, wfWinMe, wfWinNT3, wfWin2000, wfWinXP, wfOther };

TWindowsFamily GetWindowsFamily();
TWindowsFamily WindowsFamilyOf(unsigned long majorVersion, unsigned long minorVersion);
bool IsWin95Family(TWindowsFamily family);
// Layered (transparent) windows: every NT system from 5.0 on.
bool HasLayeredWindows(TWindowsFamily family);
