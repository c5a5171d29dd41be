#pragma once
#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <stop_token>
#include <thread>
#include <vector>

// The worker threads a form started. Each runs a callable with a stop token; an exception is
// caught at the thread's entry and goes to the error hook. StopAll asks every worker to stop,
// joins them, then runs what they had posted, so nothing a worker handed to the UI thread
// outlives the form's windows. Never a TerminateThread.
class TWorkers {
public:
  TWorkers() = default;
  TWorkers(const TWorkers&) = delete;
  TWorkers& operator=(const TWorkers&) = delete;
  ~TWorkers() { StopAll(); }

  void Start(std::function<void(std::stop_token)> work);
  void StopAll();
  bool Running() const { return *running > 0; }

private:
  std::vector<std::jthread> threads;
  std::shared_ptr<std::atomic<int>> running = std::make_shared<std::atomic<int>>(0);
};

// Merges a worker's frequent progress values: the worker calls Update as often as it likes, at
// most one post waits in the UI queue, and the UI thread sees the latest value.
class TProgressMerger {
public:
  explicit TProgressMerger(std::function<void(int)> onProgress);
  void Update(int value);

private:
  struct TState {
    std::mutex mutex;
    int value = 0;
    bool pending = false;
    std::function<void(int)> onProgress;
  };
  std::shared_ptr<TState> state;
};
