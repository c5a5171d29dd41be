#include "Workers.h"

#include "ErrorHook.h"
#include "UiQueue.h"

void TWorkers::Start(std::function<void(std::stop_token)> work) {
  ++*running;
  threads.emplace_back([work = std::move(work), count = running](std::stop_token stop) {
    try {
      work(stop);
    } catch (...) {
      ReportCurrentException();  // reaches the UI thread through the queue
    }
    --*count;
  });
}

void TWorkers::StopAll() {
  for (auto& thread : threads) thread.request_stop();
  for (auto& thread : threads)
    if (thread.joinable()) thread.join();
  threads.clear();
  UiQueue().Drain();
}

TProgressMerger::TProgressMerger(std::function<void(int)> onProgress) : state(std::make_shared<TState>()) {
  state->onProgress = std::move(onProgress);
}

// Any thread. A value that comes while one post waits only replaces the value it will show.
void TProgressMerger::Update(int value) {
  {
    std::lock_guard lock(state->mutex);
    state->value = value;
    if (state->pending) return;
    state->pending = true;
  }
  bool posted = UiQueue().Post([shared = state] {
    int latest;
    {
      std::lock_guard lock(shared->mutex);
      latest = shared->value;
      shared->pending = false;
    }
    if (shared->onProgress) shared->onProgress(latest);
  });
  if (!posted) {
    std::lock_guard lock(state->mutex);
    state->pending = false;
  }
}
