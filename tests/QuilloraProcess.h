#pragma once
// Quillora.exe started from a private copy of the shipped folder, and the ways a user reaches
// its lists, dialogs and message boxes.
#include <windows.h>

#include <string>
#include <vector>

#include "StubProcess.h"

class TQuilloraProcess {
public:
  explicit TQuilloraProcess(const std::string& testName);
  ~TQuilloraProcess();

  bool Start(const std::vector<std::string>& arguments = {});
  HWND Button(const std::string& caption, int occurrence = 0) const;
  std::vector<HWND> Arrows() const;
  bool ChooseInDialog(const std::string& caption, const std::string& names, bool confirmReplace = false);
  void Shortcut(WORD key);
  std::string Answer(const std::string& caption, const std::string& button);
  std::string TopCaptions() const;
  std::vector<std::string> Copies() const;
  std::vector<std::string> Captions(HWND list) const;
  bool WaitForCount(HWND list, int count) const;
  bool WaitForAdding() const;
  bool Exit();

  std::string folder;
  HANDLE process = nullptr;
  DWORD processId = 0;
  HWND window = nullptr, movies = nullptr, music = nullptr;

private:
  TStubCopy stub;  // only for its private folder
};

bool Enabled(HWND control);
std::string MessageText(HWND box);
