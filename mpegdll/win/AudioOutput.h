#pragma once
#include <windows.h>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

namespace mpegdll {

// Where decoded PCM goes. Write and Drain run on the playing thread and give up (false) once the
// stop event is set; Pause and PlayedFrames may be called from any thread.
class TAudioOutput {
public:
  virtual ~TAudioOutput() = default;
  virtual bool Write(const int16_t* samples, size_t frames) = 0;
  virtual bool Drain() = 0;
  virtual void Pause(bool paused) = 0;
  virtual int64_t PlayedFrames() const = 0;
  virtual bool Failed() const = 0;
};

// The wave mapper, fed through a ring of queued buffers so that playback has no gaps.
std::unique_ptr<TAudioOutput> OpenWaveOutput(int sampleRate, int channels, HANDLE stopEvent);
// Raw signed 16-bit little-endian PCM, interleaved, written to a new file.
std::unique_ptr<TAudioOutput> OpenPcmFileOutput(const std::string& path, int channels, HANDLE stopEvent);

}  // namespace mpegdll
