#include "UiQueue.h"

#include <memory>

#include "Application.h"
#include "UiMessages.h"

TUiQueue& UiQueue() {
  static TUiQueue queue;
  return queue;
}

// Called on the UI thread before any worker starts.
void TUiQueue::Open() {
  if (HandleAllocated()) return;
  CreateHandle(0, "QuilloraQueue", 0, {0, 0, 0, 0}, HWND_MESSAGE);
  target = Handle();
}

// Stops accepting posts, then runs what is still queued so no callable is lost or leaked.
void TUiQueue::Close() {
  HWND window = target.exchange(nullptr);
  if (!window) return;
  MSG msg;
  while (PeekMessageA(&msg, window, kWmRunQueued, kWmRunQueued, PM_REMOVE)) DispatchMessageA(&msg);
  DestroyHandle();
}

// Any thread. Returns false when the queue is closed or the post failed; the task is then
// dropped here, never leaked.
bool TUiQueue::Post(std::function<void()> task) {
  HWND window = target.load();
  if (!window) return false;
  auto owned = std::make_unique<std::function<void()>>(std::move(task));
  if (!PostMessageA(window, kWmRunQueued, 0, reinterpret_cast<LPARAM>(owned.get()))) return false;
  owned.release();
  return true;
}

// A worker's error, caught at its entry, for the application's error box.
bool TUiQueue::PostError(std::string text) {
  return Post([text = std::move(text)] { Application().ShowError(text); });
}

bool TUiQueue::HandleMessage(TMessage& m) {
  if (m.msg != kWmRunQueued) return false;
  std::unique_ptr<std::function<void()>> task(reinterpret_cast<std::function<void()>*>(m.lParam));
  if (*task) (*task)();
  return true;
}
