#include "QuilloraProcess.h"

#include <algorithm>

#include "UiDriver.h"
#include "WinePath.h"

namespace {

constexpr char kMainCaption[] = "Quillora 2.00";
constexpr const char* kShippedFiles[] = {"Quillora.exe", "Stop.swf", "mpegdll.dll", "quillora.sui"};

}  // namespace

bool Enabled(HWND control) { return IsWindowEnabled(control) != FALSE; }

// The longest text of a box: its message.
std::string MessageText(HWND box) {
  std::string text;
  for (const auto& c : ListControls(box))
    if (_stricmp(c.className.c_str(), "Static") == 0 && c.text.size() > text.size()) text = c.text;
  return text;
}

TQuilloraProcess::TQuilloraProcess(const std::string& testName) : stub(testName, "Unused.bpk", 0) {
  folder = stub.Folder();
  for (const char* file : kShippedFiles)
    CopyFileA((WinePath(QUILLORA_SHIPPED_DIR) + "\\" + file).c_str(), (folder + file).c_str(), FALSE);
}

TQuilloraProcess::~TQuilloraProcess() {
  if (!process) return;
  TerminateProcess(process, 1);
  WaitForSingleObject(process, 5000);
  CloseHandle(process);
}

bool TQuilloraProcess::Start(const std::vector<std::string>& arguments) {
  std::string commandLine = "\"" + folder + "Quillora.exe\"";
  for (const auto& argument : arguments) commandLine += " \"" + argument + "\"";
  STARTUPINFOA si{};
  si.cb = sizeof si;
  PROCESS_INFORMATION pi{};
  if (!CreateProcessA((folder + "Quillora.exe").c_str(), commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr,
                      folder.c_str(), &si, &pi))
    return false;
  CloseHandle(pi.hThread);
  process = pi.hProcess;
  processId = pi.dwProcessId;
  window = WaitForTopWindow(kMainCaption, processId);
  if (!window) return false;
  movies = FindControlByIndex(window, "SysListView32", 1)->hwnd;
  music = FindControlByIndex(window, "SysListView32", 2)->hwnd;
  return true;
}

HWND TQuilloraProcess::Button(const std::string& caption, int occurrence) const {
  auto button = FindControl(window, "Button", caption, occurrence);
  return button ? button->hwnd : nullptr;
}

// The arrow buttons: the 25 x 25 buttons, the movie page's left of the music page's, up above down.
std::vector<HWND> TQuilloraProcess::Arrows() const {
  std::vector<TControlInfo> arrows;
  for (const auto& c : ListControls(window))
    if (c.bounds.right - c.bounds.left == 25 && c.bounds.bottom - c.bounds.top == 25) arrows.push_back(c);
  std::sort(arrows.begin(), arrows.end(), [](auto& a, auto& b) {
    return std::pair(a.bounds.left, a.bounds.top) < std::pair(b.bounds.left, b.bounds.top);
  });
  std::vector<HWND> handles;
  for (const auto& a : arrows) handles.push_back(a.hwnd);
  return handles;
}

// The names typed into the file name box of the program's open or save dialog; a question
// about replacing a file comes in a box with the dialog's caption and is answered Yes.
bool TQuilloraProcess::ChooseInDialog(const std::string& caption, const std::string& names, bool confirmReplace) {
  HWND dialog = WaitForTopWindow(caption, processId);
  if (!dialog) return false;
  HWND edit = nullptr;
  if (!WaitUntil([&] {
        for (const auto& c : ListControls(dialog))
          if (_stricmp(c.className.c_str(), "Edit") == 0 && c.visible) edit = c.hwnd;
        return edit != nullptr;
      }))
    return false;
  TypeText(edit, names);
  PressKey(dialog, VK_RETURN);
  if (confirmReplace) {
    HWND yes = nullptr;
    if (!WaitUntil([&] {
          for (HWND top : VisibleTopWindowsOf(processId))
            if (top != dialog)
              if (auto button = FindControl(top, "Button", "Yes")) yes = button->hwnd;
          return yes != nullptr;
        }))
      return false;
    ClickButton(yes);
  }
  return WaitUntil([&] { return !IsWindow(dialog) || !IsWindowVisible(dialog); });
}

// A menu command through its shortcut, as the user's keys.
void TQuilloraProcess::Shortcut(WORD key) { PressKeysIn(window, {VK_CONTROL, key}); }

// Waits for the message box, presses the button and gives the box's text.
std::string TQuilloraProcess::Answer(const std::string& caption, const std::string& button) {
  HWND box = WaitForTopWindow(caption, processId);
  if (!box) return "(no \"" + caption + "\" box among " + TopCaptions() + ")";
  std::string text = MessageText(box);
  if (!AnswerMessageBox(caption, button)) return "(the box did not take \"" + button + "\")";
  return text;
}

std::string TQuilloraProcess::TopCaptions() const {
  std::string captions;
  for (HWND top : VisibleTopWindowsOf(processId)) captions += "\"" + ControlText(top) + "\" (" + MessageText(top) + ") ";
  return captions;
}

std::vector<std::string> TQuilloraProcess::Copies() const {
  std::vector<std::string> names = FileNamesMatching(folder + "TmpFlash*.swf");
  std::sort(names.begin(), names.end());
  return names;
}

std::vector<std::string> TQuilloraProcess::Captions(HWND list) const {
  std::vector<std::string> captions;
  for (int i = 0; i < ListViewItemCount(list); ++i) captions.push_back(ListViewItemText(list, i));
  return captions;
}

bool TQuilloraProcess::WaitForCount(HWND list, int count) const {
  return WaitUntil([&] { return ListViewItemCount(list) == count; });
}

// Adding has ended when Add is enabled again.
bool TQuilloraProcess::WaitForAdding() const { return WaitUntil([&] { return Enabled(Button("Add", 0)); }); }

// Exit, confirmed: true when the process ended.
bool TQuilloraProcess::Exit() {
  PostMessageA(window, WM_CLOSE, 0, 0);
  return AnswerMessageBox("Exit", "Yes") && WaitForSingleObject(process, 20000) == WAIT_OBJECT_0;
}
