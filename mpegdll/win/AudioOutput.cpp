/*
 * Plays or stores decoded PCM behind one interface, with a wave device and a raw file as the two
 * targets. The device version copies samples into a ring of buffers, queues each one when full and
 * waits for the oldest to come back before refilling it. The file version writes straight through
 * and uses an event to hold the writer while paused. Both watch the caller's stop event, so a
 * blocked writer returns false once it is set. The factory functions return null when the target
 * cannot be opened.
 */
#include "AudioOutput.h"

#include "Handle.h"

#include <mmsystem.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstring>
#include <vector>

namespace mpegdll {
namespace {

// Four buffers of 4608 frames hold about 418 ms at 44100 Hz, which is how far the writer can run
// ahead of the device.
constexpr int kWaveBuffers = 4;
constexpr size_t kWaveBufferFrames = 4608;

class TWaveOutput final : public TAudioOutput {
public:
  TWaveOutput(int channels, HANDLE stopEvent) : channels(channels), stopEvent(stopEvent) {}

  bool Open(int sampleRate) {
    // Auto-reset: the device signals it when a buffer is done, and one wait consumes the signal.
    doneEvent.Reset(CreateEventA(nullptr, FALSE, FALSE, nullptr));
    if (!doneEvent) return false;
    WAVEFORMATEX format{};
    format.wFormatTag = WAVE_FORMAT_PCM;
    format.nChannels = WORD(channels);
    format.nSamplesPerSec = DWORD(sampleRate);
    format.wBitsPerSample = 16;
    format.nBlockAlign = WORD(channels * 2);
    format.nAvgBytesPerSec = format.nSamplesPerSec * format.nBlockAlign;
    // On failure the handle is nulled so that the destructor does not reset or close a device that
    // was never opened.
    if (waveOutOpen(&wave, WAVE_MAPPER, &format, DWORD_PTR(doneEvent.Get()), 0, CALLBACK_EVENT) != MMSYSERR_NOERROR) {
      wave = nullptr;
      return false;
    }
    for (int i = 0; i < kWaveBuffers; ++i) {
      data[i].resize(kWaveBufferFrames * size_t(channels));
      headers[i] = WAVEHDR{};
      headers[i].lpData = reinterpret_cast<LPSTR>(data[i].data());
      headers[i].dwBufferLength = DWORD(data[i].size() * sizeof(int16_t));
      if (waveOutPrepareHeader(wave, &headers[i], sizeof(WAVEHDR)) != MMSYSERR_NOERROR) return false;
      // Recorded one by one, so a failure halfway leaves the destructor to unprepare just the
      // headers that were prepared.
      prepared[i] = true;
    }
    return true;
  }

  ~TWaveOutput() override {
    if (!wave) return;
    // The reset makes the device give back every queued buffer. It has to come first, because a
    // header still in the queue cannot be unprepared and the device cannot be closed.
    waveOutReset(wave);
    for (int i = 0; i < kWaveBuffers; ++i)
      if (prepared[i]) waveOutUnprepareHeader(wave, &headers[i], sizeof(WAVEHDR));
    waveOutClose(wave);
  }

  bool Write(const int16_t* samples, size_t frames) override {
    while (frames > 0) {
      // The wait comes before the copy, since the device may still be reading this buffer from the
      // previous round.
      if (!WaitFree(current)) return false;
      size_t n = std::min(frames, kWaveBufferFrames - filled);
      std::memcpy(data[current].data() + filled * size_t(channels), samples, n * size_t(channels) * sizeof(int16_t));
      filled += n;
      samples += n * size_t(channels);
      frames -= n;
      if (filled == kWaveBufferFrames && !Submit()) return false;
    }
    return true;
  }

  bool Drain() override {
    // Sends the partly filled last buffer too; without this the end of the stream, up to 4607
    // frames, would not be heard.
    if (filled > 0 && (!WaitFree(current) || !Submit())) return false;
    for (int i = 0; i < kWaveBuffers; ++i)
      if (!WaitFree(i)) return false;
    return true;
  }

  // The device's position may still move for a moment after waveOutPause (Wine's mixer reports
  // it in periods), so a paused output reports the position it had when paused.
  void Pause(bool paused) override {
    if (paused) {
      // The device is halted before its position is read, so the stored value is that of the
      // pause.
      waveOutPause(wave);
      pausedFrames = DevicePosition();
    } else {
      pausedFrames = kNotPaused;
      waveOutRestart(wave);
    }
  }

  int64_t PlayedFrames() const override {
    // Read once into a local, so that a resume on another thread cannot slip between the test and
    // the return.
    int64_t paused = pausedFrames;
    return paused != kNotPaused ? paused : DevicePosition();
  }

  bool Failed() const override { return failed; }

private:
  static constexpr int64_t kNotPaused = -1;

  int64_t DevicePosition() const {
    MMTIME time{};
    time.wType = TIME_SAMPLES;
    // A driver that cannot count in samples answers in another unit and changes wType, so the type
    // is checked again after the call.
    if (waveOutGetPosition(wave, &time, sizeof time) != MMSYSERR_NOERROR || time.wType != TIME_SAMPLES) return 0;
    return time.u.sample;
  }

  // Waits until buffer i is back from the device (or was never queued).
  bool WaitFree(int i) {
    while (queued[i] && !(headers[i].dwFlags & WHDR_DONE)) {
      HANDLE events[2] = {stopEvent, doneEvent.Get()};
      // The stop event is first because the lowest signalled index wins. Several finished buffers
      // can merge into one signal, so the flag decides, and the 200 ms limit has it looked at
      // again even without a signal.
      if (WaitForMultipleObjects(2, events, FALSE, 200) == WAIT_OBJECT_0) return false;
    }
    queued[i] = false;
    return true;
  }

  bool Submit() {
    headers[current].dwBufferLength = DWORD(filled * size_t(channels) * sizeof(int16_t));
    // A buffer on its second round still carries the done flag from its first; left set, WaitFree
    // would take it for free too early.
    headers[current].dwFlags &= ~DWORD(WHDR_DONE);
    if (waveOutWrite(wave, &headers[current], sizeof(WAVEHDR)) != MMSYSERR_NOERROR) {
      failed = true;
      return false;
    }
    queued[current] = true;
    current = (current + 1) % kWaveBuffers;
    filled = 0;
    return true;
  }

  int channels;
  HANDLE stopEvent;
  TKernelHandle doneEvent;
  HWAVEOUT wave = nullptr;
  std::vector<int16_t> data[kWaveBuffers];
  WAVEHDR headers[kWaveBuffers] = {};
  bool prepared[kWaveBuffers] = {};
  bool queued[kWaveBuffers] = {};
  int current = 0;
  size_t filled = 0;
  bool failed = false;
  std::atomic<int64_t> pausedFrames = kNotPaused;
};

class TPcmFileOutput final : public TAudioOutput {
public:
  TPcmFileOutput(std::FILE* file, int channels, HANDLE stopEvent, HANDLE runningEvent)
      : file(file), channels(channels), stopEvent(stopEvent), running(runningEvent) {}
  ~TPcmFileOutput() override { std::fclose(file); }

  bool Write(const int16_t* samples, size_t frames) override {
    HANDLE events[2] = {stopEvent, running.Get()};
    // Blocks while paused, until resumed or stopped. With both events set the stop event wins,
    // having the lower index.
    if (WaitForMultipleObjects(2, events, FALSE, INFINITE) != WAIT_OBJECT_0 + 1) return false;
    // The file is little-endian by definition; so is every Windows machine.
    if (std::fwrite(samples, sizeof(int16_t) * size_t(channels), frames, file) != frames) {
      failed = true;
      return false;
    }
    written += int64_t(frames);
    return true;
  }

  bool Drain() override {
    // The file stays open after playback ends, so the flush is what lets a reader see the last
    // samples by then.
    if (std::fflush(file) != 0) failed = true;
    return !failed;
  }

  void Pause(bool paused) override { paused ? ResetEvent(running.Get()) : SetEvent(running.Get()); }
  int64_t PlayedFrames() const override { return written; }
  bool Failed() const override { return failed; }

private:
  std::FILE* file;
  int channels;
  HANDLE stopEvent;
  TKernelHandle running;  // set while not paused
  // Counts frames handed to the file, which stands in for a playing position.
  std::atomic<int64_t> written{0};
  bool failed = false;
};

}  // namespace

std::unique_ptr<TAudioOutput> OpenWaveOutput(int sampleRate, int channels, HANDLE stopEvent) {
  auto output = std::make_unique<TWaveOutput>(channels, stopEvent);
  if (!output->Open(sampleRate)) return nullptr;
  return output;
}

std::unique_ptr<TAudioOutput> OpenPcmFileOutput(const std::string& path, int channels, HANDLE stopEvent) {
  // Manual-reset and set from the start: output begins unpaused, and each Write passes until Pause
  // resets it.
  HANDLE running = CreateEventA(nullptr, TRUE, TRUE, nullptr);
  if (!running) return nullptr;
  // An existing file is emptied, so playing again replaces the earlier output.
  std::FILE* file = std::fopen(path.c_str(), "wb");
  if (!file) {
    CloseHandle(running);
    return nullptr;
  }
  return std::make_unique<TPcmFileOutput>(file, channels, stopEvent, running);
}

}  // namespace mpegdll
