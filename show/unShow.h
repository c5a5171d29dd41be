#pragma once
// The show: movies one after another in the movie control, music behind them, and the exit
// conditions, inside a window that a thin form owns (the saver's player window and the authoring
// program's preview).
#include <windows.h>

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "MPEGPlay.h"
#include "MediaPlayer.h"
#include "MonitorCovers.h"
#include "ShockwaveFlash.h"
#include "Timer.h"
#include "Window.h"

struct TShowSettings {
  int MovieSize = 0;
  int MovieQuality = 0;
  bool ExitMouseMove = false;
  bool ExitMouseClick = true;
  bool ExitKeyPress = true;
  bool ShowCursor = false;
  uint32_t MovieBackgroundColor = 0x00FFFFFF;
  bool EnableTransparent = false;
  int32_t TransparentValue = 20;
};

// Any record with the settings' field names (the saver's description, the authoring settings).
template <typename TFields>
TShowSettings ShowSettingsOf(const TFields& f) {
  return {f.MovieSize,      f.MovieQuality,         f.ExitMouseMove,     f.ExitMouseClick,  f.ExitKeyPress,
          f.ShowCursor,     f.MovieBackgroundColor, f.EnableTransparent, f.TransparentValue};
}

// Where the saver and the preview differ.
struct TShowOptions {
  UINT playTickMs = 500;
  bool previewMode = false;         // inside a host's window, which the movie fills: no cursor, music or exit
  bool removeFailingMusic = true;   // false: a failing track is tried again when its turn comes
  bool dropInput = true;            // drop mouse moves and right buttons before they reach the movie
  bool systemNotices = true;        // tell the system that a screen saver runs
  std::string mpegLibraryFolder;    // folder of "mpegdll.dll"; empty: the system folder
};

enum class TMusicKind { None, MediaPlayer, MPEGPlayer };

class TShow {
public:
  TShow(HWND form, const TShowSettings& settings, const TShowOptions& options);
  ~TShow();
  TShow(const TShow&) = delete;
  TShow& operator=(const TShow&) = delete;

  void Start();
  void FormResize();
  // The form's background and size, for the form to pass on: true when handled.
  bool FormMessage(TMessage& m);
  COLORREF FormColor() const { return formColor; }
  bool Armed() const;

  std::vector<std::string> MovieList;
  std::vector<std::string> MusicList;
  // Input asks the show to end; the form closes itself.
  std::function<void()> OnExit;

  int MovieIndex = 0;
  int MusicIndex = -1;
  TMusicKind MusicKind = TMusicKind::None;
  int LastFrame = -2;
  int LastSlowFrame = -2;

  TShockwaveFlash swfPlayer;
  TMediaPlayer mpMusic;
  TMPEGPlayer Mp3Player;
  TTimer tmPlay, tmSlow;
  TMonitorCovers covers;

private:
  void tmPlayTimer();
  void tmSlowTimer();
  bool aeStopMessage(MSG& msg);
  void LayoutMovie();
  void PlayNextMovie();
  void ShowMovie();
  void PlayNextMusic();
  bool MusicPlaying();
  bool EveryMovieFails() const;
  void Exit();
  void FollowMonitors();
  void FocusStep();
  void InstallMouseHook();
  void RemoveMouseHook();
  static LRESULT CALLBACK MouseHookProc(int code, WPARAM wParam, LPARAM lParam);

  HWND form;
  HWND btActive = nullptr;
  TShowSettings settings;
  TShowOptions options;
  COLORREF formColor;
  std::optional<DWORD> shownAt;  // tick count when the saver showed; the exit conditions count from it
  bool cursorHidden = false;
  bool filled = false;  // the control fills the form
  bool exiting = false;
  size_t failedInARow = 0;
  int filterId = 0;
};
