/*
 * Runs windowless system timers; a map from system id to object lets the static callback find its
 * timer.
 */
#include "Timer.h"

#include <map>

#include "Application.h"

namespace {

std::map<UINT_PTR, TTimer*>& Timers() {
  static std::map<UINT_PTR, TTimer*> timers;
  return timers;
}

}  // namespace

TTimer::~TTimer() { SetEnabled(false); }

void TTimer::SetInterval(UINT intervalMs) {
  interval = intervalMs;
  // A running timer keeps its old period until restarted; the wait then begins anew.
  if (id) {
    SetEnabled(false);
    SetEnabled(true);
  }
}

void TTimer::SetEnabled(bool enabled) {
  if (enabled == (id != 0)) return;
  if (enabled) {
    id = SetTimer(nullptr, 0, interval, &TTimer::TimerProc);
    if (id) Timers()[id] = this;
  } else {
    KillTimer(nullptr, id);
    Timers().erase(id);
    id = 0;
  }
}

void CALLBACK TTimer::TimerProc(HWND, UINT, UINT_PTR id, DWORD) {
  // A tick still queued after KillTimer finds no entry and is dropped.
  auto it = Timers().find(id);
  if (it == Timers().end() || !it->second->OnTimer) return;
  try {
    it->second->OnTimer();
  } catch (...) {
    Application().HandleException();
  }
}
