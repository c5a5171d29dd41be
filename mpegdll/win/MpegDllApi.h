#pragma once
// The interface of mpegdll.dll as both sides see it: the library exports these 19 functions by
// name with the standard calling convention, and the MPEG player loads them at run time.
//
// Player modes (GetPlayerMode):
//   0  no stream open (also before init)
//   1  stream open, not playing (after Open, Stop, or ResetPlayerMode after the end)
//   2  paused
//   3  playing
//   4  playback reached the end of the stream (or the end position); the end flag is set
// Positions and the length are in milliseconds. Output device codes (SetOutputDevice): 0 the wave
// mapper, 2 a file of raw signed 16-bit little-endian PCM, interleaved, at the stream's own rate
// and channel count (that of its first frame).
#include <windows.h>

namespace mpegdll {

enum TPlayerMode : int { kModeClosed = 0, kModeOpen = 1, kModePaused = 2, kModePlaying = 3, kModeEnded = 4 };

// LastError codes: 0 after a call that succeeded.
enum TErrorCode : int {
  kErrorNone = 0,
  kErrorInternal = 1,      // internal decoder error
  kErrorMode = 2,          // the call does not fit the current state
  kErrorInput = 3,         // the stream cannot be opened or holds no Layer III audio
  kErrorNotSeekable = 4,   // seek on a stream that cannot seek
  kErrorOutput = 5,        // the output device or file failed
};

enum TOutputDeviceCode : int { kDeviceWaveMapper = 0, kDevicePcmFile = 2 };

// Stream callbacks for Open in stream mode; `owner` is the context given to Open.
using TStreamOpenProc = void(WINAPI*)(void* owner, BOOL* nonSeekable, void** streamContext);
using TStreamCloseProc = void(WINAPI*)(void* owner, void* streamContext);
using TStreamRestartProc = void(WINAPI*)(void* owner, void* streamContext, BOOL* result);
using TStreamReadProc = void(WINAPI*)(void* owner, void* streamContext, void* buffer, int count, int* read,
                                      BOOL* result);
using TStreamSeekProc = void(WINAPI*)(void* owner, void* streamContext, int distance, int moveMethod, int* result);
using TStreamSizeProc = void(WINAPI*)(void* owner, void* streamContext, int* result);

using TInitProc = BOOL(WINAPI*)();
using TVoidProc = void(WINAPI*)();
using TOpenProc = void(WINAPI*)(const char* fileName, int fromStream, TStreamOpenProc, TStreamCloseProc,
                                TStreamRestartProc, TStreamReadProc, TStreamSeekProc, TStreamSizeProc, void* owner);
using TPauseProc = void(WINAPI*)(int resume);
using TSetPriorityProc = void(WINAPI*)(int priority);
using TSetOutputDeviceProc = void(WINAPI*)(int device, const char* fileName);
using TPlayProc = int(WINAPI*)(int startPos, int endPos, bool* endFlag);
using TIntProc = int(WINAPI*)();
using TSeekProc = void(WINAPI*)(int position);

}  // namespace mpegdll
