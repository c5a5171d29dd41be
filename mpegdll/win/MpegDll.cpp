// The exports of mpegdll.dll. Each one forwards to the library object; no exception leaves.
#include "MpegLibrary.h"

namespace {

// Built on the first call from any export; the language makes that construction happen once even
// with several threads.
mpegdll::TMpegLibrary& Library() {
  static mpegdll::TMpegLibrary library;
  return library;
}

// Runs one call on the library and turns any exception into kErrorInternal plus the given failure
// value, as C++ exceptions must not cross the C interface. Exports without a result pass 0 and end
// their lambda in 0, so that they fit the same template.
template <typename TResult, typename TCall>
TResult Guard(TResult failed, TCall call) {
  try {
    return call(Library());
  } catch (...) {
    Library().SetError(mpegdll::kErrorInternal);
    return failed;
  }
}

}  // namespace

using namespace mpegdll;

extern "C" {

BOOL WINAPI init() { return Guard(FALSE, [](TMpegLibrary& l) { return l.Init(); }); }
void WINAPI deinit() { Guard(0, [](TMpegLibrary& l) { return l.Deinit(), 0; }); }
void WINAPI Open(const char* fileName, int fromStream, TStreamOpenProc open, TStreamCloseProc close,
                 TStreamRestartProc restart, TStreamReadProc read, TStreamSeekProc seek, TStreamSizeProc size,
                 void* owner) {
  // Filled by position: close comes before restart here, as in the parameter list.
  TStreamCallbacks callbacks{open, close, restart, read, seek, size, owner};
  // Only the value 1 selects stream mode; any other number opens fileName.
  Guard(0, [&](TMpegLibrary& l) { return l.Open(fileName, fromStream == 1, callbacks), 0; });
}
// Zero pauses, any other value resumes.
void WINAPI Pause(int resume) { Guard(0, [&](TMpegLibrary& l) { return l.Pause(resume != 0), 0; }); }
void WINAPI Restart() { Guard(0, [](TMpegLibrary& l) { return l.Restart(), 0; }); }
void WINAPI Stop() { Guard(0, [](TMpegLibrary& l) { return l.Stop(), 0; }); }
void WINAPI SetPriority(int priority) { Guard(0, [&](TMpegLibrary& l) { return l.SetPriority(priority), 0; }); }
void WINAPI SetOutputDevice(int device, const char* fileName) {
  Guard(0, [&](TMpegLibrary& l) { return l.SetOutputDevice(device, fileName), 0; });
}
int WINAPI Play(int startPos, int endPos, bool* endFlag) {
  // -1 is also what Play returns for its own failures, so callers need test only for nonzero.
  return Guard(-1, [&](TMpegLibrary& l) { return l.Play(startPos, endPos, endFlag); });
}
void WINAPI Close() { Guard(0, [](TMpegLibrary& l) { return l.Close(), 0; }); }
int WINAPI GetFrequency() { return Guard(0, [](TMpegLibrary& l) { return l.GetFrequency(); }); }
int WINAPI GetBitrate() { return Guard(0, [](TMpegLibrary& l) { return l.GetBitrate(); }); }
int WINAPI GetLayer() { return Guard(0, [](TMpegLibrary& l) { return l.GetLayer(); }); }
int WINAPI GetPlayerMode() { return Guard(0, [](TMpegLibrary& l) { return l.GetPlayerMode(); }); }
int WINAPI GetCurrentPos() { return Guard(0, [](TMpegLibrary& l) { return l.GetCurrentPos(); }); }
int WINAPI GetLength() { return Guard(0, [](TMpegLibrary& l) { return l.GetLength(); }); }
void WINAPI ResetPlayerMode() { Guard(0, [](TMpegLibrary& l) { return l.ResetPlayerMode(), 0; }); }
void WINAPI Seek(int position) { Guard(0, [&](TMpegLibrary& l) { return l.Seek(position), 0; }); }
// The cast makes the result type int; with the bare enumerator it would be TErrorCode, to which an
// int does not convert.
int WINAPI LastError() { return Guard(int(kErrorInternal), [](TMpegLibrary& l) { return l.LastError(); }); }

}  // extern "C"
