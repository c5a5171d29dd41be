#include "unShow.h"

#include <algorithm>

#include "Application.h"
#include "Dpi.h"
#include "ErrorHook.h"
#include "MovieProbe.h"
#include "PathUtil.h"
#include "Skin.h"
#include "TextUtil.h"

namespace {

constexpr int kDesignWidth = 152, kDesignHeight = 112;
constexpr UINT kEnableExitMs = 500;
constexpr UINT kSlowMs = 3000;
constexpr int kMpegPlaying = 3;
constexpr int32_t kMinTransparentValue = 15, kMaxTransparentValue = 25;

// The mouse hook is thread-local and there is one show per thread at a time.
TShow* gHookShow = nullptr;
HHOOK gMouseHook = nullptr;
POINT gLastCursor{};

bool IsMouseInput(UINT message) {
  return message == WM_MOUSEMOVE || message == WM_RBUTTONDOWN || message == WM_RBUTTONUP;
}

bool IsButtonDown(UINT message) {
  return message == WM_LBUTTONDOWN || message == WM_RBUTTONDOWN || message == WM_MBUTTONDOWN;
}

std::optional<BYTE> WindowAlpha(const TShowSettings& settings, const TShowOptions& options) {
  // A layered child window needs a newer system than a top-level one; the small preview
  // stays opaque.
  if (!settings.EnableTransparent || options.previewMode) return std::nullopt;
  return BYTE(std::clamp(settings.TransparentValue, kMinTransparentValue, kMaxTransparentValue) * 10);
}

// The other monitors show what surrounds the movie: the background colour where the form has
// it ("Original Size"), black where the form's colour is the system's.
COLORREF CoverColor(const TShowSettings& settings) {
  return settings.MovieSize == 0 ? COLORREF(settings.MovieBackgroundColor) : RGB(0, 0, 0);
}

}  // namespace

// What the form's creation does: the control in the designed area, the timers, transparency,
// the input filter, the mouse hook and the notice that a saver runs.
TShow::TShow(HWND formWindow, const TShowSettings& showSettings, const TShowOptions& showOptions)
    : swfPlayer(formWindow, 0, 0, kDesignWidth, kDesignHeight),
      covers(formWindow, CoverColor(showSettings), WindowAlpha(showSettings, showOptions)),
      form(formWindow),
      settings(showSettings),
      options(showOptions),
      formColor(GetSysColor(COLOR_BTNFACE)) {
  // A focus target outside the client area: moving the focus through it makes the movie
  // control take the keyboard afresh.
  btActive = CreateWindowExA(0, "BUTTON", "", WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_PUSHBUTTON, -10, 72, 1, 1,
                             form, nullptr, GetModuleHandleA(nullptr), nullptr);
  tmPlay.SetInterval(options.playTickMs);
  tmPlay.OnTimer = [this] { tmPlayTimer(); };
  tmSlow.SetInterval(kSlowMs);
  tmSlow.OnTimer = [this] { tmSlowTimer(); };
  tmSlow.SetEnabled(true);

  if (std::optional<BYTE> alpha = WindowAlpha(settings, options)) {
    SetWindowLongPtrA(form, GWL_EXSTYLE, GetWindowLongPtrA(form, GWL_EXSTYLE) | WS_EX_LAYERED);
    SetLayeredWindowAttributes(form, 0, *alpha, LWA_ALPHA);
  }
  filterId = Application().AddMessageFilter([this](MSG& msg) { return aeStopMessage(msg); });
  InstallMouseHook();
  if (options.systemNotices && !options.previewMode)
    SystemParametersInfoA(SPI_SETSCREENSAVERRUNNING, TRUE, nullptr, 0);
}

TShow::~TShow() {
  RemoveMouseHook();
  Application().RemoveMessageFilter(filterId);
  // The library plays on its own threads: music must not outlive the show.
  if (MusicKind == TMusicKind::MPEGPlayer) {
    try {
      Mp3Player.Close();
    } catch (...) {
    }
  }
  if (cursorHidden) ShowCursor(TRUE);
  if (options.systemNotices && !options.previewMode)
    SystemParametersInfoA(SPI_SETSCREENSAVERRUNNING, FALSE, nullptr, 0);
}

// What showing the form does: the control's settings, the first movie, the timers, the MPEG
// library.
void TShow::Start() {
  swfPlayer.SetScaleMode(settings.MovieSize);
  swfPlayer.SetQuality(settings.MovieQuality);
  swfPlayer.SetBackgroundColor(int32_t(ColorToFlashColor(settings.MovieBackgroundColor)));
  if (!settings.ShowCursor && !options.previewMode) {
    ShowCursor(FALSE);
    cursorHidden = true;
  }
  LastFrame = -2;
  LastSlowFrame = -2;
  if (MovieList.empty()) LayoutMovie();
  else ShowMovie();
  tmPlay.SetEnabled(true);
  if (options.previewMode) return;
  covers.Cover();
  shownAt = GetTickCount();
  Mp3Player.PathToDLL = options.mpegLibraryFolder;
  try {
    Mp3Player.LoadDLL();
  } catch (...) {
    // Without the library every ".mp3" track fails when its turn comes.
  }
  FocusStep();
}

void TShow::FormResize() {
  if (filled) {
    RECT client{};
    GetClientRect(form, &client);
    MoveWindow(swfPlayer.Handle(), 0, 0, client.right, client.bottom, TRUE);
  }
  FocusStep();
}

bool TShow::FormMessage(TMessage& m) {
  switch (m.msg) {
    case WM_ERASEBKGND: {
      RECT r;
      GetClientRect(form, &r);
      SkinFill(reinterpret_cast<HDC>(m.wParam), r, formColor);
      m.result = 1;
      return true;
    }
    case WM_SIZE:
      FormResize();
      return false;
    case WM_DISPLAYCHANGE:
      if (!options.previewMode) FollowMonitors();
      return false;
    default:
      return false;
  }
}

// A monitor came, went or changed: the form covers the primary one again, the covers the others.
void TShow::FollowMonitors() {
  MoveWindow(form, 0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN), TRUE);
  LayoutMovie();
  covers.Cover();
}

// "Original Size" centres the movie's own frame on the primary screen over the background
// colour, at the monitor's density (a movie as large as it looks on a 96-DPI screen, drawn at
// the physical pixels); the other sizes, and the preview in a host's window, fill the form. A
// compressed movie's frame is read from the loaded movie, as the header probe reads only
// uncompressed files.
void TShow::LayoutMovie() {
  if (settings.MovieSize == 0 && !MovieList.empty() && !options.previewMode) {
    filled = false;
    formColor = settings.MovieBackgroundColor;
    TMovieRect rect;
    ReadMovieFrameRect(MovieList[MovieIndex], rect);
    int width = rect.Right - rect.Left, height = rect.Bottom - rect.Top;
    if (width == 0 && height == 0) {
      RECT loaded = swfPlayer.MovieFrameRect();
      width = loaded.right - loaded.left;
      height = loaded.bottom - loaded.top;
    }
    UINT dpi = WindowDpi(form);
    width = ScaleToDpi(width, dpi);
    height = ScaleToDpi(height, dpi);
    int left = (GetSystemMetrics(SM_CXSCREEN) - width) / 2, top = (GetSystemMetrics(SM_CYSCREEN) - height) / 2;
    MoveWindow(swfPlayer.Handle(), left, top, width, height, TRUE);
    InvalidateRect(form, nullptr, TRUE);
    return;
  }
  // No movie at all: the background colour over the whole form.
  if (MovieList.empty()) formColor = settings.MovieBackgroundColor;
  filled = true;
  RECT client{};
  GetClientRect(form, &client);
  MoveWindow(swfPlayer.Handle(), 0, 0, client.right, client.bottom, TRUE);
}

// Loads the movie at MovieIndex. A movie that does not load has no frames; when every movie of
// the list has failed in a row, only the slow timer tries again, so a list of bad files does
// not keep the processor busy reloading them.
void TShow::ShowMovie() {
  swfPlayer.SetMovie(MovieList[MovieIndex]);
  LayoutMovie();
  swfPlayer.Play();
  failedInARow = swfPlayer.TotalFrames() == 0 ? failedInARow + 1 : 0;
}

bool TShow::EveryMovieFails() const { return !MovieList.empty() && failedInARow >= MovieList.size(); }

void TShow::PlayNextMovie() {
  if (++MovieIndex >= int(MovieList.size())) MovieIndex = 0;
  swfPlayer.Stop();
  LastFrame = -2;
  LastSlowFrame = -2;
  ShowMovie();
  swfPlayer.Zoom(100);
  FocusStep();
}

// Movie end detection (within the last two frames, or wrapped to an earlier frame), then
// music supervision: a new track within one tick of the last one ending.
void TShow::tmPlayTimer() {
  if (!MovieList.empty() && !EveryMovieFails()) {
    if (LastFrame >= swfPlayer.TotalFrames() - 2 || swfPlayer.FrameNum() < LastFrame) PlayNextMovie();
    LastFrame = swfPlayer.FrameNum();
  }
  if (options.previewMode || MusicList.empty()) return;
  try {
    if (!MusicPlaying()) PlayNextMusic();
  } catch (...) {
    // A player that cannot tell its mode is asked again at the next tick.
  }
}

bool TShow::MusicPlaying() {
  if (MusicKind == TMusicKind::MPEGPlayer) return Mp3Player.GetPlayerMode() == kMpegPlaying;
  return mpMusic.IsOpen() && mpMusic.Mode() == TMPModes::mpPlaying;
}

// A movie halted on a frame is set playing again within two slow ticks.
void TShow::tmSlowTimer() {
  if (EveryMovieFails()) {
    PlayNextMovie();
    return;
  }
  if (swfPlayer.CurrentFrame() == LastSlowFrame) swfPlayer.Play();
  LastSlowFrame = swfPlayer.FrameNum();
}

// ".mp3" through the MPEG library, anything else through the system media player. A track
// that fails is dropped for the rest of the run, or (preview) tried again on its next turn.
void TShow::PlayNextMusic() {
  if (++MusicIndex >= int(MusicList.size())) MusicIndex = 0;
  const std::string path = MusicList[MusicIndex];
  try {
    if (SameText(ExtractFileExt(path), ".mp3")) {
      MusicKind = TMusicKind::MPEGPlayer;
      Mp3Player.SetStreamName(path);
      Mp3Player.Open();
      Mp3Player.Play();
    } else {
      MusicKind = TMusicKind::MediaPlayer;
      mpMusic.FileName = path;
      mpMusic.Open();
      mpMusic.Play();
    }
  } catch (...) {
    if (options.removeFailingMusic) MusicList.erase(MusicList.begin() + MusicIndex);
    MusicKind = TMusicKind::None;
  }
}

// Half a second after showing, read from the clock: a timer's message would wait behind input,
// and a mouse that keeps moving would keep it from ever arriving.
bool TShow::Armed() const { return shownAt && GetTickCount() - *shownAt >= kEnableExitMs; }

// Sees every message of the thread before it is dispatched; true drops it. Before arming
// nothing ends the show; Escape always does once armed.
bool TShow::aeStopMessage(MSG& msg) {
  bool dropped = options.dropInput && IsMouseInput(msg.message);
  if (!Armed()) return dropped;
  bool ends = (settings.ExitMouseClick && IsButtonDown(msg.message)) ||
              (msg.message == WM_KEYDOWN && (settings.ExitKeyPress || msg.wParam == VK_ESCAPE));
  if (ends) {
    Exit();
    return true;
  }
  return dropped;
}

void TShow::Exit() {
  if (exiting) return;
  exiting = true;
  if (OnExit) OnExit();
}

void TShow::FocusStep() {
  if (options.previewMode) return;
  SetFocus(btActive);
  SetFocus(swfPlayer.Handle());
}

void TShow::InstallMouseHook() {
  if (!settings.ExitMouseMove || options.previewMode || gMouseHook) return;
  gMouseHook = SetWindowsHookExA(WH_MOUSE, &TShow::MouseHookProc, nullptr, GetCurrentThreadId());
  if (!gMouseHook) return;
  gHookShow = this;
  GetCursorPos(&gLastCursor);
}

void TShow::RemoveMouseHook() {
  if (gHookShow != this) return;
  UnhookWindowsHookEx(gMouseHook);
  gMouseHook = nullptr;
  gHookShow = nullptr;
}

// Moves before arming only move the reference point; one pixel after it ends the show.
LRESULT CALLBACK TShow::MouseHookProc(int code, WPARAM wParam, LPARAM lParam) {
  HHOOK hook = gMouseHook;
  if (code >= 0 && gHookShow) {
    POINT p = reinterpret_cast<const MOUSEHOOKSTRUCT*>(lParam)->pt;
    bool moved = p.x != gLastCursor.x || p.y != gLastCursor.y;
    gLastCursor = p;
    if (moved && gHookShow->Armed()) {
      try {
        gHookShow->Exit();
      } catch (...) {
        ReportCurrentException();
      }
    }
  }
  return CallNextHookEx(hook, code, wParam, lParam);
}
