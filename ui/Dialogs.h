#pragma once
#include <windows.h>

#include <optional>
#include <string>
#include <vector>

// The colour dialog; it opens with the colour last chosen in it (Color), not with the caller's.
class TColorDialog {
public:
  COLORREF Color = RGB(255, 255, 255);
  bool Execute(HWND owner);

private:
  COLORREF customColors[16] = {};
};

// Open and save dialogs. Filter is "Description|*.ext;*.ext2|Description|*.x".
struct TFileDialog {
  std::string Title;
  std::string Filter;
  std::string DefaultExt;
  std::string InitialDir;
  std::string FileName;                // in: proposed name; out: the chosen file (first of several)
  std::vector<std::string> FileNames;  // out: every chosen file
  bool MultiSelect = false;
  bool OverwritePrompt = true;

  bool ExecuteOpen(HWND owner);
  bool ExecuteSave(HWND owner);
};

std::optional<std::string> BrowseForFolder(HWND owner, const std::string& title);
int ShowMessageBox(HWND owner, const std::string& text, const std::string& caption, UINT flags);
