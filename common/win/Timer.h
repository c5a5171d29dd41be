#pragma once
#include <windows.h>

#include <functional>

#include "Window.h"

// A timer of the thread that enables it: OnTimer runs from that thread's message loop every
// Interval milliseconds while the timer is enabled and its interval is not 0.
class TTimer {
public:
  void SetInterval(UINT intervalMs);
  UINT Interval() const { return interval; }
  void SetEnabled(bool enabled);
  bool Enabled() const { return enabled; }

  std::function<void()> OnTimer;

private:
  bool HandleMessage(TMessage& m);
  void Update();

  TMessageWindow window{[this](TMessage& m) { return HandleMessage(m); }};
  UINT interval = 1000;
  bool enabled = false;
};
