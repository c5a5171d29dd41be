/*
 * Finds windows and controls of other processes by caption, class and text, reads their state and
 * works them by messages or by real input. A typical path goes from WaitForTopWindow to
 * FindControl, which filters the snapshot made by ListControls, and on to a click or key. Clicks
 * and keys return before the target has handled them, so callers follow up with WaitUntil, on
 * which the waiting functions here are built. Messages that carry pointers the system does not
 * marshal go through memory allocated in the target process.
 */
#include "UiDriver.h"

#include <commctrl.h>

#include <algorithm>
#include <iterator>

namespace {

constexpr DWORD kPollMs = 20;

std::string StripAccelerator(const std::string& text) {
  std::string result;
  for (size_t i = 0; i < text.size(); ++i) {
    // Skipping the "&" and copying what follows turns "&Save" into "Save" and "A && B" into "A &
    // B"; an "&" at the very end is kept.
    if (text[i] == '&' && i + 1 < text.size()) ++i;
    result += text[i];
  }
  return result;
}

bool SameClass(const std::string& a, const std::string& b) {
  return a.size() == b.size() &&
         std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) { return tolower(x) == tolower(y); });
}

std::string ClassOf(HWND hwnd) {
  char name[256] = "";
  GetClassNameA(hwnd, name, sizeof name);
  return name;
}

void PumpOwnMessages() {
  MSG msg;
  while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
    TranslateMessage(&msg);
    DispatchMessageA(&msg);
  }
}

struct TTopSearch {
  std::string caption;
  DWORD processId;
  HWND found;
};

BOOL CALLBACK FindTopProc(HWND hwnd, LPARAM param) {
  auto* search = reinterpret_cast<TTopSearch*>(param);
  if (!IsWindowVisible(hwnd)) return TRUE;
  DWORD pid = 0;
  GetWindowThreadProcessId(hwnd, &pid);
  // A process id of 0 matches windows of every process. This test and the visibility test come
  // before ControlText because that one sends a message and waits for the window's thread to
  // answer.
  if (search->processId && pid != search->processId) return TRUE;
  if (ControlText(hwnd) != search->caption) return TRUE;
  search->found = hwnd;
  // FALSE ends the enumeration, so the first match in the order of EnumWindows wins.
  return FALSE;
}

}  // namespace

bool WaitUntil(const std::function<bool()>& condition, DWORD timeoutMs) {
  DWORD start = GetTickCount();
  for (;;) {
    PumpOwnMessages();
    // Tested before the time-out, so the condition is checked at least once even with a time-out
    // of 0, and once more after the last sleep.
    if (condition()) return true;
    // Unsigned subtraction stays right when the tick count wraps: from 0xFFFFFFF0 to 0x10 gives
    // 0x20, or 32 ms.
    if (GetTickCount() - start >= timeoutMs) return false;
    // Sleeps for one poll interval at most and wakes early when a message arrives for this thread,
    // which the next round pumps.
    MsgWaitForMultipleObjects(0, nullptr, FALSE, kPollMs, QS_ALLINPUT);
  }
}

HWND FindTopWindow(const std::string& caption, DWORD processId) {
  TTopSearch search{caption, processId, nullptr};
  EnumWindows(&FindTopProc, reinterpret_cast<LPARAM>(&search));
  return search.found;
}

HWND WaitForTopWindow(const std::string& caption, DWORD processId, DWORD timeoutMs) {
  HWND found = nullptr;
  WaitUntil([&] { return (found = FindTopWindow(caption, processId)) != nullptr; }, timeoutMs);
  return found;
}

std::vector<HWND> VisibleTopWindowsOf(DWORD processId) {
  struct TCollect {
    DWORD pid;
    std::vector<HWND> windows;
  } collect{processId, {}};
  EnumWindows(
      [](HWND hwnd, LPARAM param) -> BOOL {
        auto* c = reinterpret_cast<TCollect*>(param);
        DWORD pid = 0;
        GetWindowThreadProcessId(hwnd, &pid);
        if (pid == c->pid && IsWindowVisible(hwnd)) c->windows.push_back(hwnd);
        return TRUE;
      },
      reinterpret_cast<LPARAM>(&collect));
  return collect.windows;
}

std::string ControlText(HWND control) {
  // WM_GETTEXT is marshalled across processes for every class, unlike GetWindowText.
  LRESULT length = SendMessageA(control, WM_GETTEXTLENGTH, 0, 0);
  // One byte more than the text, since WM_GETTEXT counts the terminator in the size it is given
  // but not in its result: "OK" has length 2, buffer 3, copied 2. The clamp keeps a negative
  // answer from becoming a huge size.
  std::string text(static_cast<size_t>(std::max<LRESULT>(length, 0)) + 1, '\0');
  LRESULT copied = SendMessageA(control, WM_GETTEXT, text.size(), reinterpret_cast<LPARAM>(text.data()));
  text.resize(static_cast<size_t>(std::max<LRESULT>(copied, 0)));
  return text;
}

bool IsChecked(HWND button) { return SendMessageA(button, BM_GETCHECK, 0, 0) == BST_CHECKED; }

TControlInfo ReadControl(HWND control, HWND topWindow) {
  TControlInfo info{};
  info.hwnd = control;
  info.className = ClassOf(control);
  info.text = ControlText(control);
  info.id = GetDlgCtrlID(control);
  info.enabled = IsWindowEnabled(control);
  info.visible = IsWindowVisible(control);
  // Only buttons are asked, because other window classes need not give BM_GETCHECK this meaning.
  info.checked = SameClass(info.className, "Button") && IsChecked(control);
  GetWindowRect(control, &info.bounds);
  // The rectangle is converted as two points, from screen coordinates to the client area of
  // topWindow.
  MapWindowPoints(nullptr, topWindow, reinterpret_cast<POINT*>(&info.bounds), 2);
  return info;
}

std::vector<TControlInfo> ListControls(HWND window) {
  struct TCollect {
    HWND top;
    std::vector<TControlInfo> controls;
  } collect{window, {}};
  // EnumChildWindows also visits children of children, so controls nested in pages or group
  // windows are listed too.
  EnumChildWindows(
      window,
      [](HWND hwnd, LPARAM param) -> BOOL {
        auto* c = reinterpret_cast<TCollect*>(param);
        c->controls.push_back(ReadControl(hwnd, c->top));
        return TRUE;
      },
      reinterpret_cast<LPARAM>(&collect));
  return collect.controls;
}

std::optional<TControlInfo> FindControl(HWND window, const std::string& className, const std::string& text,
                                        int occurrence) {
  // The short-circuit means occurrence counts down only on controls that match both class and
  // text. With occurrence 1, the first match compares 1 with 0 and leaves 0; the second match is
  // returned.
  for (const auto& c : ListControls(window))
    if (SameClass(c.className, className) && StripAccelerator(c.text) == StripAccelerator(text) && occurrence-- == 0)
      return c;
  return std::nullopt;
}

std::optional<TControlInfo> FindControlByIndex(HWND window, const std::string& className, int index) {
  for (const auto& c : ListControls(window))
    if (SameClass(c.className, className) && index-- == 0) return c;
  return std::nullopt;
}

// Posted, not sent: a click that opens a modal window must not block the driver.
void ClickButton(HWND button) { PostMessageA(button, BM_CLICK, 0, 0); }

void SetCheckBox(HWND checkBox, bool checked) {
  // A click toggles, so a box already in the wanted state must not be clicked.
  if (IsChecked(checkBox) == checked) return;
  ClickButton(checkBox);
  // The click is only posted; without this wait the caller could read the old state.
  WaitUntil([&] { return IsChecked(checkBox) == checked; });
}

// Selects the item and tells the owner, as a user's choice in the list would.
bool SelectComboItem(HWND combo, const std::string& item) {
  // A start index of -1 searches the list from its first item; the whole text must match, though
  // case does not count.
  LRESULT index = SendMessageA(combo, CB_FINDSTRINGEXACT, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>(item.c_str()));
  if (index == CB_ERR) return false;
  SendMessageA(combo, CB_SETCURSEL, index, 0);
  // CB_SETCURSEL does not notify the parent by itself, so a program reacting to CBN_SELCHANGE
  // would miss the choice.
  SendMessageA(GetParent(combo), WM_COMMAND, MAKEWPARAM(GetDlgCtrlID(combo), CBN_SELCHANGE),
               reinterpret_cast<LPARAM>(combo));
  return true;
}

// Replaces the whole text of the control at once; no key messages are generated.
void TypeText(HWND edit, const std::string& text) {
  SendMessageA(edit, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text.c_str()));
}

HWND FocusOf(HWND topWindow) {
  DWORD thread = GetWindowThreadProcessId(topWindow, nullptr);
  GUITHREADINFO info{};
  // GetGUIThreadInfo fails unless the structure's size is filled in first.
  info.cbSize = sizeof info;
  return GetGUIThreadInfo(thread, &info) && info.hwndFocus ? info.hwndFocus : topWindow;
}

namespace {

void PostKey(HWND target, UINT down, UINT up, WORD virtualKey, LPARAM context) {
  // The scan code belongs in bits 16 to 23 of a key message's lParam; the low word is the repeat
  // count, here 1.
  LPARAM scan = static_cast<LPARAM>(MapVirtualKeyA(virtualKey, MAPVK_VK_TO_VSC)) << 16;
  PostMessageA(target, down, virtualKey, 1 | scan | context);
  // Bits 30 and 31 mark a key that was down before and is now being released, as a key-up message
  // requires.
  PostMessageA(target, up, virtualKey, 1 | scan | context | (LPARAM(3) << 30));
}

}  // namespace

// The key goes to the control that has the keyboard focus in the window's thread, through the
// thread's message queue, so the program's own keyboard handling sees it.
void PressKey(HWND topWindow, WORD virtualKey) { PostKey(FocusOf(topWindow), WM_KEYDOWN, WM_KEYUP, virtualKey, 0); }

// As the system posts a key pressed with Alt held: a system key whose context bit says so.
void PressAltKey(HWND topWindow, WORD virtualKey) {
  PostKey(FocusOf(topWindow), WM_SYSKEYDOWN, WM_SYSKEYUP, virtualKey, LPARAM(1) << 29);
}

void SendMouse(DWORD flags, int dx, int dy) {
  INPUT input{};
  input.type = INPUT_MOUSE;
  input.mi.dx = dx;
  input.mi.dy = dy;
  input.mi.dwFlags = flags;
  SendInput(1, &input, sizeof input);
}

void MoveMouseTo(HWND window, POINT client) {
  ClientToScreen(window, &client);
  int width = GetSystemMetrics(SM_CXSCREEN), height = GetSystemMetrics(SM_CYSCREEN);
  // Absolute mouse positions run from 0 to 65535 over the primary screen, so the last pixel maps
  // to the end: at a width of 1024, x = 1023 gives 65535.
  SendMouse(MOUSEEVENTF_MOVE | MOUSEEVENTF_ABSOLUTE, client.x * 65535 / (width - 1), client.y * 65535 / (height - 1));
}

void SendKeys(std::initializer_list<WORD> keys) {
  std::vector<INPUT> inputs;
  auto add = [&inputs](WORD key, DWORD flags) {
    INPUT input{};
    input.type = INPUT_KEYBOARD;
    input.ki.wVk = key;
    input.ki.dwFlags = flags;
    inputs.push_back(input);
  };
  for (WORD key : keys) add(key, 0);
  for (auto it = std::rbegin(keys); it != std::rend(keys); ++it) add(*it, KEYEVENTF_KEYUP);
  // One call for the whole batch keeps other input from slipping in between: {VK_MENU, VK_F4}
  // becomes Alt down, F4 down, F4 up, Alt up.
  SendInput(UINT(inputs.size()), inputs.data(), sizeof(INPUT));
}

void PressKeysIn(HWND topWindow, std::initializer_list<WORD> keys) {
  SetForegroundWindow(topWindow);
  // SendInput takes no target window, so the keys wait for the foreground change to show.
  WaitUntil([&] { return GetForegroundWindow() == topWindow; });
  SendKeys(keys);
}

int TrackBarPosition(HWND trackBar) { return static_cast<int>(SendMessageA(trackBar, TBM_GETPOS, 0, 0)); }
int ProgressBarPosition(HWND progressBar) { return static_cast<int>(SendMessageA(progressBar, PBM_GETPOS, 0, 0)); }
int ListViewItemCount(HWND listView) { return static_cast<int>(SendMessageA(listView, LVM_GETITEMCOUNT, 0, 0)); }

std::string ListViewItemText(HWND listView, int item, int subItem) {
  DWORD pid = 0;
  GetWindowThreadProcessId(listView, &pid);
  HANDLE process = OpenProcess(PROCESS_VM_OPERATION | PROCESS_VM_READ | PROCESS_VM_WRITE, FALSE, pid);
  if (!process) return {};
  constexpr size_t kTextSize = 1024;
  std::string text;
  // One remote block holds the request and, directly behind it, the text buffer the request points
  // to.
  auto* remote = static_cast<char*>(
      VirtualAllocEx(process, nullptr, sizeof(LVITEMA) + kTextSize, MEM_COMMIT | MEM_RESERVE, PAGE_READWRITE));
  if (remote) {
    LVITEMA lv{};
    lv.iSubItem = subItem;
    // This address is valid only in the list's process; here it is just a number to be copied
    // over.
    lv.pszText = remote + sizeof(LVITEMA);
    lv.cchTextMax = kTextSize;
    SIZE_T done = 0;
    if (WriteProcessMemory(process, remote, &lv, sizeof lv, &done)) {
      LRESULT length = SendMessageA(listView, LVM_GETITEMTEXTA, item, reinterpret_cast<LPARAM>(remote));
      std::string buffer(kTextSize, '\0');
      // The entire buffer is read back, then cut to the length the list reported. On any failure
      // the text stays empty.
      if (length > 0 && ReadProcessMemory(process, remote + sizeof(LVITEMA), buffer.data(), kTextSize, &done))
        text = buffer.substr(0, std::min<size_t>(static_cast<size_t>(length), kTextSize));
    }
    VirtualFreeEx(process, remote, 0, MEM_RELEASE);
  }
  CloseHandle(process);
  return text;
}

// Sends a message whose lParam points to data, placed in the window's own process for the
// call and read back from there afterwards.
bool SendWithRemoteData(HWND window, UINT msg, WPARAM wParam, void* data, size_t size) {
  DWORD pid = 0;
  GetWindowThreadProcessId(window, &pid);
  HANDLE process = OpenProcess(PROCESS_VM_OPERATION | PROCESS_VM_READ | PROCESS_VM_WRITE, FALSE, pid);
  if (!process) return false;
  bool done = false;
  void* remote = VirtualAllocEx(process, nullptr, size, MEM_COMMIT | MEM_RESERVE, PAGE_READWRITE);
  if (remote) {
    SIZE_T moved = 0;
    // Each step runs only if the one before succeeded. When the message answers 0, data is not
    // read back and the result is false.
    done = WriteProcessMemory(process, remote, data, size, &moved) &&
           SendMessageA(window, msg, wParam, reinterpret_cast<LPARAM>(remote)) &&
           ReadProcessMemory(process, remote, data, size, &moved);
    // MEM_RELEASE demands a size of 0 and frees the whole allocation.
    VirtualFreeEx(process, remote, 0, MEM_RELEASE);
  }
  CloseHandle(process);
  return done;
}

RECT ListViewItemRect(HWND listView, int item, int part) {
  // LVM_GETITEMRECT takes the wanted part in the left field and overwrites it with the result. A
  // failed request, such as a bad index, gives an all-zero rectangle.
  RECT r{part, 0, 0, 0};
  return SendWithRemoteData(listView, LVM_GETITEMRECT, item, &r, sizeof r) ? r : RECT{};
}

int ListViewSelectedIndex(HWND listView) {
  // Starting from -1 includes the first item in the search; the result is -1 when nothing is
  // selected.
  return static_cast<int>(SendMessageA(listView, LVM_GETNEXTITEM, static_cast<WPARAM>(-1), LVNI_SELECTED));
}

std::string MessageBoxText(const std::string& caption, DWORD timeoutMs) {
  HWND box = WaitForTopWindow(caption, 0, timeoutMs);
  std::string text;
  if (box)
    for (const TControlInfo& control : ListControls(box))
      if (control.className == "Static") text += control.text;
  return text;
}

bool AnswerMessageBox(const std::string& caption, const std::string& buttonText, DWORD timeoutMs) {
  HWND box = WaitForTopWindow(caption, 0, timeoutMs);
  if (!box) return false;
  auto button = FindControl(box, "Button", buttonText);
  if (!button) return false;
  ClickButton(button->hwnd);
  // A dialog may be destroyed or merely hidden when it closes, and both count. The time-out
  // applies anew here, so the whole call can take up to twice timeoutMs.
  return WaitUntil([&] { return !IsWindow(box) || !IsWindowVisible(box); }, timeoutMs);
}

// Under Wine on a display without a window manager, hiding a managed window waits for the
// manager's answer until a time-out; unmanaged windows hide at once. The setting is read by
// each Wine process at start, so it holds for every program the test starts afterwards.
void UseUnmanagedWindows() {
  HKEY key = nullptr;
  if (RegCreateKeyExA(HKEY_CURRENT_USER, "Software\\Wine\\X11 Driver", 0, nullptr, 0, KEY_SET_VALUE, nullptr, &key,
                      nullptr) != ERROR_SUCCESS)
    return;
  // The size of a REG_SZ value includes the terminator, hence 2 bytes for "N".
  RegSetValueExA(key, "Managed", 0, REG_SZ, reinterpret_cast<const BYTE*>("N"), 2);
  RegCloseKey(key);
}
