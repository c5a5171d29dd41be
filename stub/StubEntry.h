#pragma once
#include <windows.h>

#include <string>
#include <string_view>
#include <vector>

// The screen saver switch of the first argument: its letter (lower case, 0 when none) and the
// handle text that some switches take.
struct TSaverSwitch {
  bool isSwitch = false;  // the text begins with "-" or "/"
  char letter = 0;
  std::string handleText;
};

bool IsPlayerModeFile(const std::string& programPath);
std::string MutexNameFor(const std::string& longProgramPath);
HWND ParseHostWindow(std::string_view text);
TSaverSwitch ParseSaverSwitch(const std::vector<std::string>& arguments);
std::string WorkingFolderFor(const std::string& tempFolder);
void ChangeSaverPassword(HWND handle);
bool DeleteFolderTree(const std::string& path);

int RunStub(const std::vector<std::string>& arguments);
