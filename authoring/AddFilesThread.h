#pragma once
#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <stop_token>
#include <string>
#include <vector>

#include "PlayingFlash.h"

// A file the worker did not list: not there, not a movie, or (Reason set) one whose prepared
// copy could not be made.
struct TInvalidFile {
  std::string FileName;
  std::string Reason;
  bool operator==(const TInvalidFile&) const = default;
};

struct TAddedMovie {
  std::string FileName;
  std::shared_ptr<TPlayingFlash> Flash;
};

// Entries a worker has made and the list has not taken yet. Put tells whether the batch was
// empty, that is whether the list must be told to take it.
class TAddedBatch {
public:
  bool Put(TAddedMovie movie);
  std::vector<TAddedMovie> Take();

private:
  std::mutex mutex;
  std::vector<TAddedMovie> movies;
};

// The file work of adding movies, run on a worker thread: checks each file, makes its prepared
// copy and hands the new entry on through OnAdded. It touches no control; the caller carries
// its results to the UI thread. A stop request ends it between two files.
class TAddFilesThread {
public:
  bool SoundEnabled = true;
  std::vector<std::string> Files;
  std::string WorkFolder;
  std::atomic<int>* CopyCounter = nullptr;
  std::function<void(TAddedMovie)> OnAdded;

  std::vector<TInvalidFile> Execute(std::stop_token stop) const;

private:
  std::string ClaimCopyName() const;
  std::shared_ptr<TPlayingFlash> Prepare(const std::string& fileName, int isProjector) const;
};

std::string InvalidFilesMessage(const std::vector<TInvalidFile>& files);

inline constexpr char kInvalidFilesCaption[] = "Invalid Files";
