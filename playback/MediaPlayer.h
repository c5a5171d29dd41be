#pragma once
// TMediaPlayer: the system media player (Windows MCI) for music that is not MPEG audio (".wav",
// ".mid"). Nothing here waits for playback to end: a MIDI file without a MIDI device may stay
// "playing" for ever.
#include <windows.h>

#include <stdexcept>
#include <string>

// An MCI failure, with MCI's own text and code.
class TMediaPlayerError : public std::runtime_error {
public:
  TMediaPlayerError(const std::string& text, unsigned code) : std::runtime_error(text), Code(code) {}
  unsigned Code;
  // The sound or MIDI device failed, not the file.
  bool DeviceFailed() const;
};

enum class TMPModes { mpNotReady, mpStopped, mpPlaying, mpRecording, mpSeeking, mpPaused, mpOpen };

class TMediaPlayer {
public:
  TMediaPlayer() = default;
  ~TMediaPlayer();
  TMediaPlayer(const TMediaPlayer&) = delete;
  TMediaPlayer& operator=(const TMediaPlayer&) = delete;

  std::string FileName;
  void Open();
  void Play();
  void Stop();
  void Close();
  bool IsOpen() const { return device != 0; }
  TMPModes Mode() const;
  std::string ModeText() const;
  int Position() const;
  int Length() const;

private:
  DWORD_PTR Status(DWORD item) const;
  UINT device = 0;
};
