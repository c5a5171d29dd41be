#pragma once
#include "WindowsFamily.h"

#include <string_view>

void MakeCurrentScreenSaver(std::string_view saverName);
void MakeCurrentScreenSaverFor(TWindowsFamily family, std::string_view saverName);
void ActivateScreenSaver();
// Whether the setting names the saver program [System] saverName ".scr"; asked while it exists.
bool IsCurrentScreenSaver(std::string_view saverName);
bool IsCurrentScreenSaverFor(TWindowsFamily family, std::string_view saverName);
// Clears the setting, as the display settings do when the current saver is removed.
bool ClearCurrentScreenSaver();
bool ClearCurrentScreenSaverFor(TWindowsFamily family);
