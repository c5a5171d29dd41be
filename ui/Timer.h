#pragma once
#include <windows.h>

#include <functional>

// A timer of the UI thread; OnTimer runs from the message loop every Interval milliseconds
// while it is enabled.
class TTimer {
public:
  TTimer() = default;
  TTimer(const TTimer&) = delete;
  TTimer& operator=(const TTimer&) = delete;
  ~TTimer();

  void SetInterval(UINT intervalMs);
  void SetEnabled(bool enabled);
  bool Enabled() const { return id != 0; }

  std::function<void()> OnTimer;

private:
  static void CALLBACK TimerProc(HWND, UINT, UINT_PTR id, DWORD);
  UINT_PTR id = 0;
  UINT interval = 1000;
};
