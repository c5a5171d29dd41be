/*
 * Declares a player that keeps its own view of the stream beside the library's and checks it
 * before calling in. Control runs from the caller through LoadDLL, Open and Play into the library.
 * In stream mode data comes the other way: the library calls the static Stream functions with the
 * player as owner, and they call the matching handlers. The end of play arrives as a flag, which
 * TimerTick turns into OnPlayEnd.
 */
#pragma once
// TMPEGPlayer: plays MPEG audio through mpegdll.dll, loaded at run time, with state checks,
// errors as TMPEGError, first play versus replay, and an optional polling timer.
#include "MpegDllApi.h"

#include <windows.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>

class TTimer;

class TMPEGError : public std::runtime_error {
public:
  TMPEGError(const std::string& text, uint8_t code) : std::runtime_error(text), ErrorCode(code) {}
  uint8_t ErrorCode;
  static constexpr uint8_t kNotLoaded = 0, kOutputDevice = 5;
  // True for a file that can't be loaded and for one that lacks an export.
  bool LibraryMissing() const { return ErrorCode == kNotLoaded; }
  bool DeviceFailed() const { return ErrorCode == kOutputDevice; }
};

enum class TPlayPriority { Idle, Lowest, BelowNormal, Normal, AboveNormal, Highest, TimeCritical };
enum class TOutputDevice { wavemapper, pcmfile };

// The library file PathToDLL names: a folder, a drive ("C:"), or empty for the bare name.
std::string MPEGLibraryFileName(const std::string& pathToDLL);

// LoadDLL comes first; without it the operations throw. Stream handlers have to be set before
// Open, which may already call them.
class TMPEGPlayer {
public:
  using TPosUpdateEvent = std::function<void(int pos, int len)>;
  using TNotifyEvent = std::function<void(TMPEGPlayer& sender)>;
  using TOpenStreamEvent = std::function<void(bool& nonSeekable, void*& context)>;
  using TCloseStreamEvent = std::function<void(void* context)>;
  using TRestartStreamEvent = std::function<void(void* context, bool& res)>;
  using TReadStreamEvent = std::function<void(void* context, void* buffer, int count, int& read, bool& res)>;
  using TSeekStreamEvent = std::function<void(void* context, int distance, int method, int& res)>;
  using TGetStreamSizeEvent = std::function<void(void* context, int& res)>;

  TMPEGPlayer();
  virtual ~TMPEGPlayer();
  // The library holds this and the address of playEnded, and the timer's callback holds this, so a
  // copy or move would leave them pointing at the old object.
  TMPEGPlayer(const TMPEGPlayer&) = delete;
  TMPEGPlayer& operator=(const TMPEGPlayer&) = delete;

  void LoadDLL();
  bool Loaded() const { return library != nullptr; }
  void Open();
  void Play();
  void Pause(bool paused);
  void Restart();
  void Stop();
  void Close();
  int GetPlayerMode();
  int GetCurrentPos();
  int GetLength();
  // Called by the timer, and directly when play starts.
  virtual void TimerTick();

  TPlayPriority PlayerPriority() const;
  void SetPlayerPriority(TPlayPriority value);
  int TimerFreq() const { return timerFreq; }
  void SetTimerFreq(int value);
  const std::string& StreamName() const { return streamName; }
  void SetStreamName(const std::string& value);
  TOutputDevice OutputDevice() const { return deviceCode == 0 ? TOutputDevice::wavemapper : TOutputDevice::pcmfile; }
  void SetOutputDevice(TOutputDevice value);
  // 0 when closed, 1 once opened, 2 after the first play, one more for each replay.
  int PlayedXTimes() const { return playedXTimes; }

  bool Seekable = false;  // stored only
  bool FromStream = false;
  // Set it before LoadDLL or SetTimerFreq: those two turn it into the timer's interval.
  bool UseTimer = false;
  bool AutoPlay = false;
  std::string OutFilename;
  std::string PathToDLL;
  // In milliseconds, like EndPos; both are read at the first play.
  int StartPos = 0;
  int EndPos = 0;
  TPosUpdateEvent OnPosUpdate;
  TNotifyEvent OnPlayEnd;
  TOpenStreamEvent OnOpenStream;
  TCloseStreamEvent OnCloseStream;
  TRestartStreamEvent OnRestartStream;
  TGetStreamSizeEvent OnGetStreamSize;
  TSeekStreamEvent OnSeekStream;
  TReadStreamEvent OnReadStream;

private:
  struct TExports;
  void RequireLibrary() const;
  void Check();
  [[noreturn]] void Raise(int code) const;
  void StartTimer();
  bool Ended() const;
  void SetEnded(bool value);

  static void WINAPI StreamOpen(void* owner, BOOL* nonSeekable, void** context);
  static void WINAPI StreamClose(void* owner, void* context);
  static void WINAPI StreamRestart(void* owner, void* context, BOOL* result);
  static void WINAPI StreamRead(void* owner, void* context, void* buffer, int count, int* read, BOOL* result);
  static void WINAPI StreamSeek(void* owner, void* context, int distance, int method, int* result);
  static void WINAPI StreamSize(void* owner, void* context, int* result);

  HMODULE library = nullptr;
  std::unique_ptr<TExports> exports;
  std::unique_ptr<TTimer> timer;
  bool opened = false;
  bool playing = false;
  bool paused = false;
  bool playEnded = false;  // written by the library's thread
  // Fetched once by Open, so a tick asks the library for the position alone.
  int length = 0;
  int lastError = 0;
  int playedXTimes = 0;
  int priorityValue = THREAD_PRIORITY_NORMAL;
  int timerFreq = 0;
  int deviceCode = mpegdll::kDeviceWaveMapper;
  std::string streamName;
};
