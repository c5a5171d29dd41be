#pragma once
#include <windows.h>

#include <string>
#include <string_view>
#include <vector>

// Process-wide values the player window reads; set once, before any window exists.
extern bool PreviewMode;
extern HWND HostWindow;

// The screen saver switch of the first argument: its letter (lower case, 0 when none) and the
// handle text that some switches take.
struct TSaverSwitch {
  bool isSwitch = false;  // the text begins with "-" or "/"
  char letter = 0;
  std::string handleText;
};

std::string GetProgramPath();
bool IsPlayerModeFile(const std::string& programPath);
std::string GetLongFileName(const std::string& path);
std::string DescriptionFileFor(const std::string& programPath);
std::string GetDescriptionFile();
std::string MutexNameFor(const std::string& longProgramPath);
HWND ParseHostWindow(std::string_view text);
TSaverSwitch ParseSaverSwitch(const std::vector<std::string>& arguments);
std::string WorkingFolderFor(const std::string& tempFolder);
void ChangeSaverPassword(HWND handle);
bool DeleteFolderTree(const std::string& path);

int RunStub(const std::vector<std::string>& arguments);
