#include "Timer.h"

namespace {

constexpr UINT_PTR kTimerId = 1;

}  // namespace

// Setting the interval of a running timer starts its count again.
void TTimer::SetInterval(UINT intervalMs) {
  interval = intervalMs;
  Update();
}

void TTimer::SetEnabled(bool value) {
  enabled = value;
  Update();
}

// The timer lives on a message-only window of its own, so its ticks pass through the one
// window procedure (errors reach the hook) and stop when the window goes with the timer.
void TTimer::Update() {
  bool running = enabled && interval > 0;
  if (running) window.Create();
  if (!window.HandleAllocated()) return;
  if (running)
    SetTimer(window.Handle(), kTimerId, interval, nullptr);
  else
    KillTimer(window.Handle(), kTimerId);
}

bool TTimer::HandleMessage(TMessage& m) {
  if (m.msg != WM_TIMER) return false;
  if (OnTimer) OnTimer();
  return true;
}
