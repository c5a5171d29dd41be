#pragma once
#include <atomic>
#include <functional>
#include <string>

#include "Window.h"

// Worker threads hand callables to the UI thread through this one queue: a message-only
// window receives each as a heap-allocated std::function and runs it on the UI thread.
class TUiQueue {
public:
  void Open();
  void Close();
  void Drain();
  bool Post(std::function<void()> task);
  bool PostError(std::string text);

private:
  bool HandleMessage(TMessage& m);
  TMessageWindow window{[this](TMessage& m) { return HandleMessage(m); }};
  std::atomic<HWND> target{nullptr};
};

TUiQueue& UiQueue();
