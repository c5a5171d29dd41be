/*
 * Drives the library's exports behind a set of state flags. A typical call checks the flags, calls
 * the export and then runs Check, which throws if the library recorded an error; flags that claim
 * success are set after that. Play is the hub: depending on state it resumes, opens, replays or
 * starts for the first time. The library's thread reports the end through playEnded, which
 * TimerTick polls, and fetches stream data through the static functions at the bottom.
 */
#include "MPEGPlay.h"

#include <atomic>
#include <cstring>
#include <vector>

#include "ErrorHook.h"
#include "Timer.h"

namespace {

// Indexed by error code, so the order is fixed by the codes 0 to 5.
constexpr const char* kErrorTexts[6] = {
    "MPEG library not loaded", "Internal decoder error", "Incorrect mode",
    "Input stream error",      "Input stream is non-seekable", "Output device failure",
};
constexpr int kCodeNotLoaded = TMPEGError::kNotLoaded;
constexpr int kCodeIncorrectMode = 2;
constexpr int kCodeInputStream = 3;
constexpr int kCodeOutputDevice = TMPEGError::kOutputDevice;
// Lies outside the table above; Open supplies the text itself.
constexpr uint8_t kCodeNoStream = 254;
constexpr size_t kStreamNameBuffer = 512;
constexpr size_t kOutFilenameBuffer = 260;

struct TPriorityValue {
  TPlayPriority priority;
  int value;
};
// Searched in both directions, by PlayerPriority and SetPlayerPriority, so each priority and each
// value may appear once.
constexpr TPriorityValue kPriorities[] = {
    {TPlayPriority::Idle, THREAD_PRIORITY_IDLE},
    {TPlayPriority::Lowest, THREAD_PRIORITY_LOWEST},
    {TPlayPriority::BelowNormal, THREAD_PRIORITY_BELOW_NORMAL},
    {TPlayPriority::Normal, THREAD_PRIORITY_NORMAL},
    {TPlayPriority::AboveNormal, THREAD_PRIORITY_ABOVE_NORMAL},
    {TPlayPriority::Highest, THREAD_PRIORITY_HIGHEST},
    {TPlayPriority::TimeCritical, THREAD_PRIORITY_TIME_CRITICAL},
};

// Codes outside the table still give a text: 7 becomes "MPEG library error 7".
std::string ErrorText(int code) {
  if (code >= 0 && code < 6) return kErrorTexts[code];
  return "MPEG library error " + std::to_string(code);
}

}  // namespace

std::string MPEGLibraryFileName(const std::string& pathToDLL) {
  std::string path = pathToDLL;
  // No backslash is added after a drive: "C:" means that drive's current folder, while "C:\" would
  // mean its root.
  if (!path.empty() && path.back() != '\\' && path.back() != ':') path += '\\';
  return path + "mpegdll.dll";
}

struct TMPEGPlayer::TExports {
  mpegdll::TInitProc init;
  mpegdll::TVoidProc deinit;
  mpegdll::TOpenProc open;
  mpegdll::TPauseProc pause;
  mpegdll::TVoidProc restart, stop;
  mpegdll::TSetPriorityProc setPriority;
  mpegdll::TSetOutputDeviceProc setOutputDevice;
  mpegdll::TPlayProc play;
  mpegdll::TVoidProc close;
  mpegdll::TIntProc getFrequency, getBitrate, getLayer, getPlayerMode, getCurrentPos, getLength;
  mpegdll::TVoidProc resetPlayerMode;
  mpegdll::TSeekProc seek;
  mpegdll::TIntProc lastError;

  // Looks up all 19 exports; false if any is missing.
  bool Bind(HMODULE module) {
    bool all = true;
    // The field's own type decides the cast, so a name bound to a field of the wrong type compiles
    // and fails only when called. A missing export doesn't end the lookup; it just makes the
    // result false.
    auto bind = [&](const char* name, auto& proc) {
      FARPROC address = GetProcAddress(module, name);
      proc = reinterpret_cast<std::remove_reference_t<decltype(proc)>>(reinterpret_cast<void*>(address));
      all = all && address != nullptr;
    };
    bind("init", init);
    bind("deinit", deinit);
    bind("Open", open);
    bind("Pause", pause);
    bind("Restart", restart);
    bind("Stop", stop);
    bind("SetPriority", setPriority);
    bind("SetOutputDevice", setOutputDevice);
    bind("Play", play);
    bind("Close", close);
    bind("GetFrequency", getFrequency);
    bind("GetBitrate", getBitrate);
    bind("GetLayer", getLayer);
    bind("GetPlayerMode", getPlayerMode);
    bind("GetCurrentPos", getCurrentPos);
    bind("GetLength", getLength);
    bind("ResetPlayerMode", resetPlayerMode);
    bind("Seek", seek);
    bind("LastError", lastError);
    return all;
  }
};

// Defined here, like the destructor, because TExports and TTimer are incomplete types in the
// header and unique_ptr needs them complete to delete them.
TMPEGPlayer::TMPEGPlayer() = default;

// Frees the timer; the library stays loaded, open and initialised. A stream still playing is
// stopped, though: the library's thread would otherwise set the end flag inside a freed object.
TMPEGPlayer::~TMPEGPlayer() {
  if (library && playing && !Ended()) exports->stop();
}

void TMPEGPlayer::Raise(int code) const { throw TMPEGError(ErrorText(code), uint8_t(code)); }

void TMPEGPlayer::RequireLibrary() const {
  if (!library) Raise(kCodeNotLoaded);
}

// Must directly follow the export it checks, since the next library call records its own result
// over this one. Zero and negative values count as success.
void TMPEGPlayer::Check() {
  lastError = exports->lastError();
  if (lastError > 0) Raise(lastError);
}

// The library takes a plain bool*, so the field can't be a std::atomic; the atomic_ref gives this
// side ordered access to it. The const_cast is there because the method is const.
bool TMPEGPlayer::Ended() const { return std::atomic_ref<bool>(const_cast<bool&>(playEnded)).load(); }

void TMPEGPlayer::SetEnded(bool value) { std::atomic_ref<bool>(playEnded).store(value); }

void TMPEGPlayer::LoadDLL() {
  std::string path = MPEGLibraryFileName(PathToDLL);
  // A bare name is looked for only beside the program and in the system folders, never in the
  // current folder, where anyone could have put a library of that name.
  HMODULE module = PathToDLL.empty()
                       ? LoadLibraryExA(path.c_str(), nullptr,
                                        LOAD_LIBRARY_SEARCH_APPLICATION_DIR | LOAD_LIBRARY_SEARCH_SYSTEM32)
                       : LoadLibraryA(path.c_str());
  if (!module) throw TMPEGError("Can't load MPEG library", kCodeNotLoaded);
  auto bound = std::make_unique<TExports>();
  if (!bound->Bind(module)) {
    FreeLibrary(module);
    library = nullptr;
    Raise(kCodeNotLoaded);
  }
  // Set only once every export is bound, because RequireLibrary takes a non-null library to mean
  // that exports can be called.
  library = module;
  exports = std::move(bound);
  if (!exports->init()) {
    lastError = exports->lastError();
    // Makes later calls fail in RequireLibrary instead of reaching a library that refused to
    // initialise.
    library = nullptr;
    Raise(lastError);
  }
  timer = std::make_unique<TTimer>();
  // The callback holds this, which is fine as long as the player owns the timer and can't be
  // copied.
  timer->OnTimer = [this] { TimerTick(); };
  timer->SetInterval(UseTimer ? timerFreq : 0);
  length = 0;
}

void TMPEGPlayer::Open() {
  RequireLibrary();
  // Close may throw; then the new stream isn't opened.
  if (opened) Close();
  opened = false;
  if (FromStream) {
    // The last argument comes back as owner in each stream callback.
    exports->open(nullptr, 1, StreamOpen, StreamClose, StreamRestart, StreamRead, StreamSeek, StreamSize, this);
  } else {
    if (streamName.empty()) throw TMPEGError("Can't play non-specified stream", kCodeNoStream);
    // The name goes through a fixed 512-byte buffer; a longer one would open another file.
    if (streamName.size() >= kStreamNameBuffer) Raise(kCodeInputStream);
    // Zero-filled and longer than the name, so the copy is terminated.
    std::vector<char> buffer(kStreamNameBuffer, '\0');
    std::memcpy(buffer.data(), streamName.data(), streamName.size());
    exports->open(buffer.data(), 0, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr);
  }
  Check();
  opened = true;
  // One means opened but not yet played. Play takes a higher count as a replay, so this must be
  // set before AutoPlay calls it.
  playedXTimes = 1;
  length = GetLength();
  if (AutoPlay) Play();
}

// The cases are tried in order: paused resumes, playing does nothing, closed opens first, played
// before goes to Restart. What remains is the first play of an open stream, and only that sends
// the output device and the start and end positions. A change to those needs a new Open to take
// effect.
void TMPEGPlayer::Play() {
  RequireLibrary();
  if (paused) {
    Pause(false);
    return;
  }
  if (playing) return;
  if (!opened) {
    Open();
    if (!opened || playing) return;  // AutoPlay may have started it already
  }
  if (playedXTimes > 1) {
    Restart();
    return;
  }
  exports->setPriority(priorityValue);
  Check();
  // The buffer holds 259 characters and a terminator; an empty name is passed as an empty string.
  if (OutFilename.size() >= kOutFilenameBuffer) Raise(kCodeOutputDevice);
  std::vector<char> buffer(kOutFilenameBuffer, '\0');
  std::memcpy(buffer.data(), OutFilename.data(), OutFilename.size());
  exports->setOutputDevice(deviceCode, buffer.data());
  Check();
  // The library keeps the address of playEnded beyond this call, so the player has to stay where
  // it is while the stream plays.
  int result = exports->play(StartPos, EndPos, &playEnded);
  lastError = exports->lastError();
  if (lastError > 0 || result != 0) Raise(lastError);
  playing = true;
  // From 1 to 2, so the next Play is a replay.
  ++playedXTimes;
  StartTimer();
}

void TMPEGPlayer::StartTimer() {
  if (!UseTimer || !timer || timer->Interval() == 0) return;
  timer->SetEnabled(true);
  // Reports the first position at once instead of one interval later.
  TimerTick();
}

void TMPEGPlayer::Restart() {
  RequireLibrary();
  if (!opened) Raise(kCodeIncorrectMode);
  // Cleared before the library starts: a very short stream could end before restart returns, and
  // clearing afterwards would lose that end.
  SetEnded(false);
  exports->restart();
  Check();
  playing = true;
  ++playedXTimes;
  StartTimer();
}

void TMPEGPlayer::Pause(bool value) {
  RequireLibrary();
  // A stream that has ended counts as not playing even if no tick has cleared the flag yet.
  // Resuming is then a no-op, pausing an error.
  if (!playing || Ended()) {
    paused = false;
    if (value) Raise(kCodeIncorrectMode);
    return;
  }
  // The export's argument means resume, the opposite of value.
  exports->pause(value ? 0 : 1);
  Check();
  paused = value;
}

// Leaves the stream open and the play count as it is, so a later Play replays it through Restart.
void TMPEGPlayer::Stop() {
  if (!playing || Ended()) Raise(kCodeIncorrectMode);
  RequireLibrary();
  exports->stop();
  Check();
  playing = false;
  paused = false;
}

void TMPEGPlayer::Close() {
  RequireLibrary();
  // Cleared before the call, so the player counts as closed even if the library reports an error.
  opened = paused = playing = false;
  playedXTimes = 0;
  exports->close();
  Check();
}

int TMPEGPlayer::GetPlayerMode() {
  RequireLibrary();
  // Fetched before Check, which makes a library call of its own.
  int mode = exports->getPlayerMode();
  Check();
  return mode;
}

int TMPEGPlayer::GetCurrentPos() {
  RequireLibrary();
  int pos = exports->getCurrentPos();
  Check();
  return pos;
}

int TMPEGPlayer::GetLength() {
  RequireLibrary();
  int len = exports->getLength();
  Check();
  return len;
}

// Turns the polled state into events. The position goes out before the end is handled, so the last
// OnPosUpdate comes before OnPlayEnd.
void TMPEGPlayer::TimerTick() {
  if (!opened || !playing) {
    if (timer) timer->SetEnabled(false);
    return;
  }
  int pos = GetCurrentPos();
  // A position beyond the length is reported as 0: with length 1000, 1020 becomes 0.
  if (pos > length) pos = 0;
  if (OnPosUpdate) OnPosUpdate(pos, length);
  if (Ended()) {
    if (timer) timer->SetEnabled(false);
    // Both flags are reset before the handler runs, so it may call Play to loop the stream; with
    // playing still true that call would return without effect.
    playing = false;
    if (OnPlayEnd) {
      SetEnded(false);
      OnPlayEnd(*this);
    }
  }
}

TPlayPriority TMPEGPlayer::PlayerPriority() const {
  for (const TPriorityValue& p : kPriorities)
    if (p.value == priorityValue) return p.priority;
  return TPlayPriority::Normal;
}

// Works before LoadDLL too: the value is kept and sent by the first Play.
void TMPEGPlayer::SetPlayerPriority(TPlayPriority value) {
  for (const TPriorityValue& p : kPriorities)
    if (p.priority == value) priorityValue = p.value;
  if (!library) return;
  exports->setPriority(priorityValue);
  Check();
}

void TMPEGPlayer::SetTimerFreq(int value) {
  timerFreq = value;
  // Zero switches UseTimer off, but another value doesn't switch it back on.
  if (value == 0) UseTimer = false;
  if (timer) timer->SetInterval(UseTimer ? timerFreq : 0);
}

void TMPEGPlayer::SetStreamName(const std::string& value) {
  if (opened) Close();
  streamName = value;
}

// A PCM file is chosen only when there is a file name to write to.
void TMPEGPlayer::SetOutputDevice(TOutputDevice value) {
  // Decided at the moment of the call, so OutFilename has to be set first; changing it later
  // doesn't change the device.
  deviceCode = value == TOutputDevice::pcmfile && !OutFilename.empty() ? mpegdll::kDevicePcmFile
                                                                         : mpegdll::kDeviceWaveMapper;
}

namespace {

// Stream events run on the library's thread inside its C call: an exception must end there
// (it goes to the error hook), and the result stays the "unassigned" value.
template <typename TCall>
void NoThrow(TCall call) {
  try {
    call();
  } catch (...) {
    ReportCurrentException();
  }
}

}  // namespace

void WINAPI TMPEGPlayer::StreamOpen(void* owner, BOOL* nonSeekable, void** context) {
  auto* self = static_cast<TMPEGPlayer*>(owner);
  // The handlers take bool while the library passes BOOL, so values go through locals. Without a
  // handler, nonSeekable keeps what the library passed in and the context is null.
  bool noSeek = *nonSeekable != FALSE;
  void* ctx = nullptr;
  if (self->OnOpenStream) NoThrow([&] { self->OnOpenStream(noSeek, ctx); });
  *nonSeekable = noSeek;
  *context = ctx;
}

void WINAPI TMPEGPlayer::StreamClose(void* owner, void* context) {
  auto* self = static_cast<TMPEGPlayer*>(owner);
  if (self->OnCloseStream) NoThrow([&] { self->OnCloseStream(context); });
}

void WINAPI TMPEGPlayer::StreamRestart(void* owner, void* context, BOOL* result) {
  auto* self = static_cast<TMPEGPlayer*>(owner);
  bool res = false;
  if (self->OnRestartStream) NoThrow([&] { self->OnRestartStream(context, res); });
  *result = res;
}

void WINAPI TMPEGPlayer::StreamRead(void* owner, void* context, void* buffer, int count, int* read, BOOL* result) {
  auto* self = static_cast<TMPEGPlayer*>(owner);
  // Without a handler the read reports failure and zero bytes.
  bool res = false;
  int got = 0;
  if (self->OnReadStream) NoThrow([&] { self->OnReadStream(context, buffer, count, got, res); });
  *read = got;
  *result = res;
}

void WINAPI TMPEGPlayer::StreamSeek(void* owner, void* context, int distance, int method, int* result) {
  auto* self = static_cast<TMPEGPlayer*>(owner);
  // Stays -1 when there is no handler.
  int res = -1;
  if (self->OnSeekStream) NoThrow([&] { self->OnSeekStream(context, distance, method, res); });
  *result = res;
}

void WINAPI TMPEGPlayer::StreamSize(void* owner, void* context, int* result) {
  auto* self = static_cast<TMPEGPlayer*>(owner);
  int res = -1;
  if (self->OnGetStreamSize) NoThrow([&] { self->OnGetStreamSize(context, res); });
  *result = res;
}
