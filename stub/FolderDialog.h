#pragma once
#include <windows.h>

#include <string>

// The folder dialog of the installer: a folder tree that starts at startFolder, with an edit
// line in which the name of a folder that does not exist may be typed; such a name is confirmed
// before the dialog closes, and nothing is created. Returns startFolder when cancelled.
std::string SelectFolder(HWND owner, const std::string& title, const std::string& startFolder);
