#pragma once
#include <windows.h>

#include <string>

// One message as the kit's window procedure hands it to a window object.
struct TMessage {
  UINT msg;
  WPARAM wParam;
  LPARAM lParam;
  LRESULT result = 0;
};

// Base of every window the kit creates itself (forms, the queue window, placeholders). One
// window class and one procedure serve them all; the object is bound at WM_NCCREATE.
class TWindow {
public:
  TWindow() = default;
  TWindow(const TWindow&) = delete;
  TWindow& operator=(const TWindow&) = delete;
  virtual ~TWindow();

  HWND Handle() const { return hwnd; }
  bool HandleAllocated() const { return hwnd != nullptr; }
  void DestroyHandle();

protected:
  void CreateHandle(DWORD exStyle, const std::string& caption, DWORD style, RECT bounds, HWND parent);
  // Returns true when the message was handled; m.result is then the answer.
  virtual bool HandleMessage(TMessage& m) = 0;
  virtual void HandleDestroyed() {}

private:
  static LRESULT CALLBACK WindowProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
  HWND hwnd = nullptr;
};

std::string HwndGetText(HWND hwnd);
void HwndSetText(HWND hwnd, const std::string& text);
SIZE HwndClientSize(HWND hwnd);
