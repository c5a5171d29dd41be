#pragma once
#include "AudioOutput.h"
#include "Handle.h"
#include "Mp3Decoder.h"
#include "MpegDllApi.h"

#include <atomic>
#include <memory>
#include <mutex>
#include <string>

namespace mpegdll {

struct TStreamCallbacks {
  TStreamOpenProc open = nullptr;
  TStreamCloseProc close = nullptr;
  TStreamRestartProc restart = nullptr;
  TStreamReadProc read = nullptr;
  TStreamSeekProc seek = nullptr;
  TStreamSizeProc size = nullptr;
  void* owner = nullptr;
};

// The state behind the library's exports: one open stream, its output settings and the thread
// that decodes and plays it. Every call records its result for LastError.
class TMpegLibrary {
public:
  ~TMpegLibrary();
  BOOL Init();
  void Deinit();
  void Open(const char* fileName, bool fromStream, const TStreamCallbacks& callbacks);
  void Pause(bool resume);
  void Restart();
  void Stop();
  void SetPriority(int priority);
  void SetOutputDevice(int device, const char* fileName);
  int Play(int startMs, int endMs, bool* endFlag);
  void Close();
  int GetFrequency();
  int GetBitrate();
  int GetLayer();
  int GetPlayerMode();
  int GetCurrentPos();
  int GetLength();
  void ResetPlayerMode();
  void Seek(int positionMs);
  int LastError() const { return lastError; }
  void SetError(int code) { lastError = code; }

private:
  std::unique_ptr<mp3::TInput> OpenInput();
  bool StartLocked(int startMs, int endMs);
  void StopLocked();
  void CloseLocked();
  bool Playing() const;
  static DWORD WINAPI ThreadEntry(void* self);
  void Run();

  std::mutex mutex;
  std::atomic<int> lastError{kErrorNone};
  bool initialized = false;

  bool opened = false;
  bool fromStream = false;
  std::string fileName;
  TStreamCallbacks stream;
  void* streamContext = nullptr;
  bool nonSeekable = false;
  mp3::TStreamInfo info;

  int device = kDeviceWaveMapper;
  std::string outputFile;
  int priority = THREAD_PRIORITY_NORMAL;

  // Playback; the thread owns the decoder and only publishes through the atomics.
  TKernelHandle thread;
  TKernelHandle stopEvent;
  std::unique_ptr<TAudioOutput> output;
  std::atomic<int> mode{kModeClosed};
  bool* endFlag = nullptr;
  int lastStartMs = 0;
  int lastEndMs = 0;
  int64_t startFrame = 0;
  int64_t endFrame = -1;
};

}  // namespace mpegdll
