#pragma once
#include <windows.h>

#include <cstdint>
#include <memory>
#include <string>

// The movie control: a child window that plays a movie with our own engine, with the members
// the programs use of the Shockwave Flash control. Frames count from 0, as that control's did.
class TShockwaveFlash {
public:
  TShockwaveFlash(HWND parent, int left, int top, int width, int height);
  ~TShockwaveFlash();
  TShockwaveFlash(const TShockwaveFlash&) = delete;
  TShockwaveFlash& operator=(const TShockwaveFlash&) = delete;
  HWND Handle() const { return window_; }
  void SetMovie(const std::string& fileName);
  const std::string& Movie() const { return movie_; }
  void SetScaleMode(int mode);
  int ScaleMode() const { return scaleMode_; }
  void SetQuality(int quality);
  int Quality() const { return quality_; }
  void SetBackgroundColor(int32_t flashColor);
  int32_t BackgroundColor() const { return backgroundColor_; }
  int TotalFrames() const;
  int FrameNum() const;
  int CurrentFrame() const { return FrameNum(); }
  bool Playing() const;
  void Play();
  void Stop();
  void Rewind();
  void Zoom(int percent);
private:
  struct TEngine;
  static LRESULT CALLBACK WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
  LRESULT OnMessage(UINT message, WPARAM wParam, LPARAM lParam);
  void Render();
  void Paint();
  void OnTimer();
  void UpdateClock();
  void ShowMenu(int x, int y);
  HWND window_ = nullptr;
  std::unique_ptr<TEngine> engine_;
  std::string movie_;
  int scaleMode_ = 0, quality_ = 1;
  int32_t backgroundColor_ = -1;  // -1: the movie's own
  double zoom_ = 1;
  bool timerOn_ = false;
};
