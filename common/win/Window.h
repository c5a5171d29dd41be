#pragma once
#include <windows.h>

#include <functional>
#include <string>

// One message as the window procedure hands it to a window object.
struct TMessage {
  UINT msg;
  WPARAM wParam;
  LPARAM lParam;
  LRESULT result = 0;
};

// Base of every window we create ourselves (forms, pages, the movie control, message-only
// windows). One window class and one procedure serve them all; the object is bound at
// WM_NCCREATE, and an exception in a handler goes to the error hook.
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

// A message-only window (HWND_MESSAGE) whose messages go to one handler: the target of the UI
// queue's posts and of timers.
class TMessageWindow : public TWindow {
public:
  explicit TMessageWindow(std::function<bool(TMessage&)> handler) : handler(std::move(handler)) {}
  void Create();

private:
  bool HandleMessage(TMessage& m) override { return handler(m); }
  std::function<bool(TMessage&)> handler;
};

std::string HwndGetText(HWND hwnd);
void HwndSetText(HWND hwnd, const std::string& text);
SIZE HwndClientSize(HWND hwnd);
