#pragma once
#include <windows.h>

#include <functional>
#include <initializer_list>
#include <optional>
#include <string>
#include <vector>

// Drives the windows of another process through the standard messages of their classes, as
// assistive technology would. Every wait is a bounded poll; the caller's own messages are
// pumped while it waits, so a host window of the test keeps answering.

struct TControlInfo {
  HWND hwnd;
  std::string className;
  std::string text;
  int id;
  bool enabled;
  bool visible;
  bool checked;
  RECT bounds;  // in the client coordinates of the top-level window
};

constexpr DWORD kDefaultWaitMs = 20000;

bool WaitUntil(const std::function<bool()>& condition, DWORD timeoutMs = kDefaultWaitMs);
HWND FindTopWindow(const std::string& caption, DWORD processId = 0);
HWND WaitForTopWindow(const std::string& caption, DWORD processId = 0, DWORD timeoutMs = kDefaultWaitMs);
std::vector<HWND> VisibleTopWindowsOf(DWORD processId);

std::vector<TControlInfo> ListControls(HWND window);
// The control of a class (compared without case) whose text, without "&", equals text; with
// occurrence n, the n-th such control (0-based, in window order).
std::optional<TControlInfo> FindControl(HWND window, const std::string& className, const std::string& text,
                                        int occurrence = 0);
// The n-th control (0-based, in window order) of a class.
std::optional<TControlInfo> FindControlByIndex(HWND window, const std::string& className, int index);
TControlInfo ReadControl(HWND control, HWND topWindow);

void ClickButton(HWND button);
void SetCheckBox(HWND checkBox, bool checked);
bool SelectComboItem(HWND combo, const std::string& item);
void TypeText(HWND edit, const std::string& text);
// The control of the window's thread that has the keyboard focus (the window itself when none).
HWND FocusOf(HWND topWindow);
// Keys posted to the control with the focus, as the system posts them.
void PressKey(HWND topWindow, WORD virtualKey);
void PressAltKey(HWND topWindow, WORD virtualKey);
// Real input through the system's input queue, as from the user's hand: it goes to the window
// under the cursor or in the foreground. Keys are pressed in order and released in reverse.
void SendMouse(DWORD flags, int dx = 0, int dy = 0);
void SendKeys(std::initializer_list<WORD> keys);
// The top window brought to the foreground, then keys as the user's hand presses them (for
// shortcuts whose modifiers the window reads from the keyboard's state, such as Ctrl).
void PressKeysIn(HWND topWindow, std::initializer_list<WORD> keys);
// The mouse moved to a point given in a window's client coordinates.
void MoveMouseTo(HWND window, POINT client);
int TrackBarPosition(HWND trackBar);
int ProgressBarPosition(HWND progressBar);
int ListViewItemCount(HWND listView);
// List views do not marshal their texts between processes: the request is placed in the
// owning process's memory.
std::string ListViewItemText(HWND listView, int item, int subItem = 0);
int ListViewSelectedIndex(HWND listView);
// An item's rectangle in the list's client coordinates; part is LVIR_BOUNDS, LVIR_ICON or LVIR_LABEL.
RECT ListViewItemRect(HWND listView, int item, int part);
std::string ControlText(HWND control);
bool IsChecked(HWND button);

void UseUnmanagedWindows();

// The texts of the message box with this caption, once it shows (empty when none shows).
std::string MessageBoxText(const std::string& caption, DWORD timeoutMs = kDefaultWaitMs);
// Waits for a message box (or any dialog) with this caption and presses its button.
bool AnswerMessageBox(const std::string& caption, const std::string& buttonText, DWORD timeoutMs = kDefaultWaitMs);
