#pragma once
#include <windows.h>

#include <cstdint>
#include <memory>
#include <string>

#include "Timer.h"
#include "Window.h"

// The movie control: a child window that plays a movie with our own engine, with the members
// the programs use of the Shockwave Flash control. Frames count from 0, as that control's did.
// The pointer, the wheel and the keys that reach the window go to the movie (its buttons, its
// mouse and key events); a host keeps input from the movie by filtering it out before it is
// dispatched.
class TShockwaveFlash : private TWindow {
public:
  TShockwaveFlash(HWND parent, int left, int top, int width, int height);
  ~TShockwaveFlash() override;
  using TWindow::Handle;
  void SetMovie(const std::string& fileName);
  const std::string& Movie() const { return movie_; }
  void SetScaleMode(int mode);
  int ScaleMode() const { return scaleMode_; }
  void SetQuality(int quality);
  int Quality() const { return quality_; }
  void SetBackgroundColor(int32_t flashColor);
  int32_t BackgroundColor() const { return backgroundColor_; }
  RECT MovieFrameRect() const;
  int TotalFrames() const;
  int FrameNum() const;
  int CurrentFrame() const { return FrameNum(); }
  bool Playing() const;
  void Play();
  void Stop();
  void Rewind();
  void Zoom(int percent);
  // Samples per channel of the movie's own sound the sound device has played; 0 while the movie
  // has none to play (no sound, or a muted copy).
  int64_t SoundFramesPlayed() const;
private:
  struct TEngine;
  bool HandleMessage(TMessage& m) override;
  // `onlyChanges`: the movie went on from the frame last drawn, and only what changed is drawn
  // and repainted.
  void Render(bool onlyChanges = false);
  void Paint();
  void OnTimer();
  void UpdateClock();
  void ShowMenu(int x, int y);
  void PointerAt(LPARAM position);
  void TrackPointerLeaving();
  void ShowPointerCursor();
  void MovieTookInput();
  std::unique_ptr<TEngine> engine_;
  TTimer frameTimer_;
  std::string movie_;
  int scaleMode_ = 0, quality_ = 1;
  int32_t backgroundColor_ = -1;  // -1: the movie's own
  double zoom_ = 1;
  bool trackingLeave_ = false;  // the window asked to hear the pointer leave
  bool redrawDue_ = false;  // input changed the movie since it was last drawn
  int wheelTurned_ = 0;  // wheel turns not yet heard as whole lines, in WHEEL_DELTA units per line
};
