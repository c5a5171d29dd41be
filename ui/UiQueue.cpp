#include "UiQueue.h"

#include <memory>

#include "ErrorHook.h"
#include "UiMessages.h"

TUiQueue& UiQueue() {
  static TUiQueue queue;
  return queue;
}

// Called on the UI thread before any worker starts.
void TUiQueue::Open() {
  if (window.HandleAllocated()) return;
  window.Create();
  target = window.Handle();
}

// Stops accepting posts, then runs what is still queued so no callable is lost or leaked.
void TUiQueue::Close() {
  if (!target.exchange(nullptr)) return;
  Drain();
  window.DestroyHandle();
}

// UI thread: runs what is queued now (a closing form's workers are joined first).
void TUiQueue::Drain() {
  if (!window.HandleAllocated()) return;
  MSG msg;
  while (PeekMessageA(&msg, window.Handle(), kWmRunQueued, kWmRunQueued, PM_REMOVE)) DispatchMessageA(&msg);
}

// Any thread. Returns false when the queue is closed or the post failed; the task is then
// dropped here, never leaked.
bool TUiQueue::Post(std::function<void()> task) {
  HWND queued = target.load();
  if (!queued) return false;
  auto owned = std::make_unique<std::function<void()>>(std::move(task));
  if (!PostMessageA(queued, kWmRunQueued, 0, reinterpret_cast<LPARAM>(owned.get()))) return false;
  owned.release();
  return true;
}

// A worker's error, caught at its entry, for the error hook on the UI thread.
bool TUiQueue::PostError(std::string text) {
  return Post([text = std::move(text)] { ReportError(text); });
}

bool TUiQueue::HandleMessage(TMessage& m) {
  if (m.msg != kWmRunQueued) return false;
  std::unique_ptr<std::function<void()>> task(reinterpret_cast<std::function<void()>*>(m.lParam));
  if (*task) (*task)();
  return true;
}
