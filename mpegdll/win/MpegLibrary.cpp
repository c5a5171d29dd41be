/*
 * Opens a stream from a file or from callbacks and plays it on a thread of its own, tracking the
 * state the exports report. Calls that change playback hold the mutex, and methods ending in
 * Locked expect it to be held. Run takes no lock itself, which lets StopLocked wait for the thread
 * while holding the mutex. A run goes from OpenInput through the decoder and ConvertChannels to
 * the output. The stop event ends it, whether it is decoding or blocked in Write, and mode and the
 * end flag tell the caller how far it got.
 */
#include "MpegLibrary.h"

#include <algorithm>
#include <vector>

namespace mpegdll {
namespace {

// Reads a stream through the caller's read callback.
class TCallbackInput final : public mp3::TInput {
public:
  TCallbackInput(const TStreamCallbacks& callbacks, void* context) : callbacks(callbacks), context(context) {}
  size_t Read(uint8_t* buffer, size_t count) override {
    if (!callbacks.read) return 0;
    int read = 0;
    BOOL result = FALSE;
    // Asks for at most 1 MiB at a time, so the size_t count fits the callback's int.
    int ask = int(std::min<size_t>(count, 1 << 20));
    callbacks.read(callbacks.owner, context, buffer, ask, &read, &result);
    // A failed read and the end of the stream look the same to the decoder: no more bytes.
    if (!result || read <= 0) return 0;
    // A callback that claims more than was asked for must not push the decoder past its buffer.
    return size_t(std::min(read, ask));
  }

private:
  TStreamCallbacks callbacks;
  void* context;
};

// A missing restart callback counts as failure, since the result starts as FALSE.
bool RestartStream(const TStreamCallbacks& callbacks, void* context) {
  BOOL result = FALSE;
  if (callbacks.restart) callbacks.restart(callbacks.owner, context, &result);
  return result != FALSE;
}

// Converts one decoded block to the output's channel count (a stream may change mode mid-way).
void ConvertChannels(const mp3::TPcmBlock& block, int channels, std::vector<int16_t>& out) {
  out.resize(size_t(block.count) * size_t(channels));
  for (int i = 0; i < block.count; ++i) {
    if (block.channels == channels) {
      for (int c = 0; c < channels; ++c) out[size_t(i) * channels + c] = block.samples[i * channels + c];
    } else if (channels == 2) {
      out[size_t(i) * 2] = out[size_t(i) * 2 + 1] = block.samples[i];
    } else {
      // The sum is taken as int, so it cannot overflow 16 bits: 30000 and 32000 give 31000.
      out[size_t(i)] = int16_t((block.samples[2 * i] + block.samples[2 * i + 1]) / 2);
    }
  }
}

}  // namespace

TMpegLibrary::~TMpegLibrary() {
  std::lock_guard lock(mutex);
  CloseLocked();
}

BOOL TMpegLibrary::Init() {
  std::lock_guard lock(mutex);
  // Manual-reset, because one stop must be seen by each wait of the playing thread, in Run as well
  // as in the output. A second Init keeps the event.
  if (!stopEvent) stopEvent.Reset(CreateEventA(nullptr, TRUE, FALSE, nullptr));
  initialized = bool(stopEvent);
  SetError(initialized ? kErrorNone : kErrorInternal);
  return initialized;
}

void TMpegLibrary::Deinit() {
  std::lock_guard lock(mutex);
  CloseLocked();
  initialized = false;
  SetError(kErrorNone);
}

bool TMpegLibrary::Playing() const {
  // Copied once: the playing thread may change the mode to ended between the two comparisons.
  int m = mode;
  return m == kModePlaying || m == kModePaused;
}

// Gives an input at the first byte, by rewinding the stream or opening the file again. Open uses
// it for the header scan and Run for each playback.
std::unique_ptr<mp3::TInput> TMpegLibrary::OpenInput() {
  if (fromStream) {
    if (!RestartStream(stream, streamContext)) return nullptr;
    return std::make_unique<TCallbackInput>(stream, streamContext);
  }
  auto input = std::make_unique<mp3::TFileInput>(fileName);
  if (!input->IsOpen()) return nullptr;
  return input;
}

void TMpegLibrary::Open(const char* name, bool streamMode, const TStreamCallbacks& callbacks) {
  std::lock_guard lock(mutex);
  if (!initialized) return SetError(kErrorMode);
  // The previous stream is gone from here on, even if the new one turns out to be unusable.
  CloseLocked();
  fromStream = streamMode;
  if (streamMode) {
    stream = callbacks;
    streamContext = nullptr;
    BOOL noSeek = FALSE;
    if (stream.open) stream.open(stream.owner, &noSeek, &streamContext);
    nonSeekable = noSeek != FALSE;
  } else {
    if (!name || !*name) return SetError(kErrorInput);
    fileName = name;
    nonSeekable = false;
  }
  // One pass over the headers gives the format and the length; a stream that cannot be read
  // again is opened without them and plays once.
  std::unique_ptr<mp3::TInput> input = OpenInput();
  if (!input) {
    // opened is still false, so CloseLocked would not make this call; a stream opened by the
    // callback has to be closed here.
    if (streamMode && stream.close) stream.close(stream.owner, streamContext);
    return SetError(kErrorInput);
  }
  info = mp3::TDecoder::Scan(*input);
  if (!info.valid) {
    if (streamMode && stream.close) stream.close(stream.owner, streamContext);
    return SetError(kErrorInput);
  }
  opened = true;
  mode = kModeOpen;
  SetError(kErrorNone);
}

void TMpegLibrary::Pause(bool resume) {
  std::lock_guard lock(mutex);
  int expected = resume ? kModePaused : kModePlaying;
  // The playing thread can set the mode to ended at any moment. The exchange changes it only from
  // the expected state, so a finished run is not marked playing or paused again.
  if (!output || !mode.compare_exchange_strong(expected, resume ? kModePlaying : kModePaused))
    return SetError(kErrorMode);
  output->Pause(!resume);
  SetError(kErrorNone);
}

void TMpegLibrary::Restart() {
  std::lock_guard lock(mutex);
  if (!opened) return SetError(kErrorMode);
  StopLocked();
  // StartLocked has already set its own code on failure, so that code is read back and kept.
  SetError(StartLocked(lastStartMs, lastEndMs) ? kErrorNone : LastError());
}

void TMpegLibrary::Stop() {
  std::lock_guard lock(mutex);
  // A stream that has played to its end can still be stopped, which releases its output.
  if (!opened || mode == kModeOpen) return SetError(kErrorMode);
  StopLocked();
  SetError(kErrorNone);
}

void TMpegLibrary::SetPriority(int value) {
  std::lock_guard lock(mutex);
  if (!initialized) return SetError(kErrorMode);
  priority = value;
  if (thread) SetThreadPriority(thread.Get(), priority);
  SetError(kErrorNone);
}

void TMpegLibrary::SetOutputDevice(int code, const char* name) {
  std::lock_guard lock(mutex);
  if (!initialized) return SetError(kErrorMode);
  if (code != kDeviceWaveMapper && (code != kDevicePcmFile || !name || !*name)) return SetError(kErrorOutput);
  // Takes effect the next time an output is opened, by Play, Restart or Seek; one already open
  // goes on.
  device = code;
  outputFile = code == kDevicePcmFile ? name : "";
  SetError(kErrorNone);
}

int TMpegLibrary::Play(int startMs, int endMs, bool* flag) {
  std::lock_guard lock(mutex);
  if (!opened || Playing()) {
    SetError(kErrorMode);
    return -1;
  }
  // After a run that reached its end, the thread handle and output are still held. The old thread
  // must be gone before endFlag changes, as it writes through that pointer.
  StopLocked();
  // The caller's flag may be null, and otherwise has to stay valid until playback is stopped or
  // closed.
  endFlag = flag;
  lastStartMs = startMs;
  lastEndMs = endMs;
  if (!StartLocked(startMs, endMs)) return -1;
  SetError(kErrorNone);
  return 0;
}

// Opens the output and starts the thread; sets the error code itself on failure.
bool TMpegLibrary::StartLocked(int startMs, int endMs) {
  std::unique_ptr<mp3::TInput> probe;
  if (device == kDevicePcmFile)
    output = OpenPcmFileOutput(outputFile, info.channels, stopEvent.Get());
  else
    output = OpenWaveOutput(info.sampleRate, info.channels, stopEvent.Get());
  if (!output) {
    SetError(kErrorOutput);
    return false;
  }
  // 1500 ms at 44100 Hz is frame 66150. The product is 64-bit because an int would overflow beyond
  // about 48 seconds.
  startFrame = int64_t(std::max(startMs, 0)) * info.sampleRate / 1000;
  // Zero or less means no end position, kept as -1.
  endFrame = endMs > 0 ? int64_t(endMs) * info.sampleRate / 1000 : -1;
  if (endFlag) std::atomic_ref<bool>(*endFlag).store(false);
  // The event is still set from the last StopLocked; left so, the new thread would quit at its
  // first block.
  ResetEvent(stopEvent.Get());
  // Set before the thread runs; afterwards it could overwrite the ended mode of a very short
  // stream.
  mode = kModePlaying;
  // Created suspended so that the priority applies from its first instruction.
  thread.Reset(CreateThread(nullptr, 0, ThreadEntry, this, CREATE_SUSPENDED, nullptr));
  if (!thread) {
    mode = kModeOpen;
    output.reset();
    SetError(kErrorInternal);
    return false;
  }
  SetThreadPriority(thread.Get(), priority);
  ResumeThread(thread.Get());
  return true;
}

void TMpegLibrary::StopLocked() {
  if (thread) {
    SetEvent(stopEvent.Get());
    // The thread uses the output and the input callbacks, so it must have finished before either
    // is released.
    WaitForSingleObject(thread.Get(), INFINITE);
    thread.Reset();
  }
  output.reset();
  if (opened) mode = kModeOpen;
}

void TMpegLibrary::CloseLocked() {
  StopLocked();
  // Only a stream that Open accepted is closed here, and opened is then cleared, so a second call
  // does not repeat the callback.
  if (opened && fromStream && stream.close) stream.close(stream.owner, streamContext);
  opened = false;
  fromStream = false;
  streamContext = nullptr;
  info = mp3::TStreamInfo{};
  mode = kModeClosed;
}

void TMpegLibrary::Close() {
  std::lock_guard lock(mutex);
  if (!initialized) return SetError(kErrorMode);
  CloseLocked();
  SetError(kErrorNone);
}

int TMpegLibrary::GetFrequency() {
  std::lock_guard lock(mutex);
  if (!opened) return SetError(kErrorMode), 0;
  SetError(kErrorNone);
  return info.sampleRate;
}

int TMpegLibrary::GetBitrate() {
  std::lock_guard lock(mutex);
  if (!opened) return SetError(kErrorMode), 0;
  SetError(kErrorNone);
  return info.bitrateKbps;
}

int TMpegLibrary::GetLayer() {
  std::lock_guard lock(mutex);
  if (!opened) return SetError(kErrorMode), 0;
  SetError(kErrorNone);
  return 3;
}

int TMpegLibrary::GetPlayerMode() {
  std::lock_guard lock(mutex);
  SetError(initialized ? kErrorNone : kErrorMode);
  // The mode is returned in any case; before Init only the error code differs.
  return mode;
}

int TMpegLibrary::GetCurrentPos() {
  std::lock_guard lock(mutex);
  if (!opened) return SetError(kErrorMode), 0;
  SetError(kErrorNone);
  if (!output || info.sampleRate == 0) return 0;
  // The output counts from its own start, so the start frame is added: from 1000 ms at 44100 Hz,
  // 22050 frames played gives 1500. The output is kept after the end, so the position stays there
  // until a stop.
  return int((startFrame + output->PlayedFrames()) * 1000 / info.sampleRate);
}

int TMpegLibrary::GetLength() {
  std::lock_guard lock(mutex);
  if (!opened) return SetError(kErrorMode), 0;
  SetError(kErrorNone);
  return info.sampleRate ? int(info.samples * 1000 / info.sampleRate) : 0;
}

void TMpegLibrary::ResetPlayerMode() {
  std::lock_guard lock(mutex);
  if (!opened || Playing()) return SetError(kErrorMode);
  StopLocked();
  SetError(kErrorNone);
}

// Jumps by stopping and starting a new run at the position, which decodes from the beginning and
// drops what comes before. The end position is kept, and Restart still goes back to the start
// given to Play.
void TMpegLibrary::Seek(int positionMs) {
  std::lock_guard lock(mutex);
  if (!opened || !Playing()) return SetError(kErrorMode);
  if (nonSeekable) return SetError(kErrorNotSeekable);
  bool paused = mode == kModePaused;
  StopLocked();
  if (!StartLocked(positionMs, lastEndMs)) return;
  if (paused) {
    output->Pause(true);
    mode = kModePaused;
  }
  SetError(kErrorNone);
}

DWORD WINAPI TMpegLibrary::ThreadEntry(void* self) {
  // An exception leaving a thread function would end the whole process, so it becomes an error
  // code.
  try {
    static_cast<TMpegLibrary*>(self)->Run();
  } catch (...) {
    static_cast<TMpegLibrary*>(self)->SetError(kErrorInternal);
  }
  return 0;
}

// Decodes from the start, drops what lies before the start position, stops at the end position,
// and marks the end once the output has played everything.
void TMpegLibrary::Run() {
  std::unique_ptr<mp3::TInput> input = OpenInput();
  if (!input) {
    SetError(kErrorInput);
    mode = kModeEnded;
    // The flag is set on this failure too, so a caller waiting for the end does not wait for ever.
    if (endFlag) std::atomic_ref<bool>(*endFlag).store(true);
    return;
  }
  mp3::TDecoder decoder(*input);
  auto block = std::make_unique<mp3::TPcmBlock>();
  std::vector<int16_t> pcm;
  int64_t position = 0;
  const int channels = info.channels;
  while (decoder.Decode(*block)) {
    if (WaitForSingleObject(stopEvent.Get(), 0) == WAIT_OBJECT_0) return;
    ConvertChannels(*block, channels, pcm);
    // With startFrame 44100 and blocks of 1152, the block at 43776 has first = 324 and writes 828
    // frames. For earlier blocks first reaches the block's end, so nothing is written.
    int64_t first = std::max<int64_t>(startFrame - position, 0);
    int64_t last = block->count;
    // With endFrame 88200, the block at 87552 is cut to its first 648 frames.
    if (endFrame >= 0) last = std::min<int64_t>(last, endFrame - position);
    position += block->count;
    if (first < last && !output->Write(pcm.data() + first * channels, size_t(last - first))) {
      // Write also returns false when stopped, which is no error; Failed tells the two apart.
      if (output->Failed()) SetError(kErrorOutput);
      break;
    }
    if (endFrame >= 0 && position >= endFrame) break;
  }
  // A stopped run leaves here without touching the mode or the flag; StopLocked sets the mode
  // after the wait.
  if (WaitForSingleObject(stopEvent.Get(), 0) == WAIT_OBJECT_0 || !output->Drain()) return;
  // The mode comes before the flag, so whoever sees the flag set also finds the mode ended.
  mode = kModeEnded;
  if (endFlag) std::atomic_ref<bool>(*endFlag).store(true);
}

}  // namespace mpegdll
