#pragma once
#include <atomic>
#include <functional>
#include <string>

#include "Window.h"

// Worker threads hand callables to the UI thread through this one queue: a message-only
// window receives each as a heap-allocated std::function and runs it on the UI thread.
class TUiQueue : private TWindow {
public:
  void Open();
  void Close();
  bool Post(std::function<void()> task);
  bool PostError(std::string text);

private:
  bool HandleMessage(TMessage& m) override;
  std::atomic<HWND> target{nullptr};
};

TUiQueue& UiQueue();
