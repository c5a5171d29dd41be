#include "ShockwaveFlash.h"

#include <windowsx.h>

#include "FrameClock.h"
#include "GdiFontSource.h"
#include "GdiScope.h"
#include "MovieAudio.h"
#include "SwfRenderer.h"

#include <algorithm>
#include <cmath>
#include <exception>
#include <stdexcept>

namespace {

enum TMenuCommand : UINT { kCmdPlay = 1, kCmdRewind, kCmdQualityLow, kCmdQualityMedium, kCmdQualityHigh };

struct TMenuItem {
  UINT command;  // 0: separator
  const char* text;
};

constexpr TMenuItem kMenu[] = {
  {kCmdPlay, "Play"},
  {kCmdRewind, "Rewind"},
  {0, nullptr},
  {kCmdQualityLow, "Low Quality"},
  {kCmdQualityMedium, "Medium Quality"},
  {kCmdQualityHigh, "High Quality"},
};

// Quality numbers of the control: 0 low, 1 high, 2 medium.
constexpr int kQualityOfCommand[] = {0, 2, 1};

double NowMs() {
  static LARGE_INTEGER frequency = [] {
    LARGE_INTEGER f;
    QueryPerformanceFrequency(&f);
    return f;
  }();
  LARGE_INTEGER now;
  QueryPerformanceCounter(&now);
  return double(now.QuadPart) * 1000.0 / double(frequency.QuadPart);
}

}  // namespace

struct TShockwaveFlash::TEngine {
  std::shared_ptr<TSwfPlayer> player;
  TSwfRenderer renderer;
  TBgraImage image;
  TSwfMatrix stage;  // stage twips to the window's pixels, as last drawn
  TFrameClock clock;
  std::unique_ptr<TMovieAudio> audio;  // after the player: the sound stops before the movie goes
  TSoundCueTracker cues;
  // Tells the sound the frames the movie's timelines entered and what its scripts asked.
  void PostSoundCues() {
    std::vector<TSoundRequest> requests = player->TakeSoundRequests();
    if (!audio || !audio->Running()) return;
    std::vector<TSoundCue> entered;
    cues.Collect(*player, entered);
    audio->Post(entered, requests);
  }
};

TShockwaveFlash::TShockwaveFlash(HWND parent, int left, int top, int width, int height) : engine_(std::make_unique<TEngine>()) {
  SetDeviceFontSource(GdiFontSource());  // movies' device text in the system's fonts
  CreateHandle(0, "", WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS, {left, top, left + width, top + height}, parent);
  frameTimer_.OnTimer = [this] { OnTimer(); };
  Render();
}

// The window goes first, so no message reaches the engine while it is being freed.
TShockwaveFlash::~TShockwaveFlash() { DestroyHandle(); }

bool TShockwaveFlash::HandleMessage(TMessage& m) {
  switch (m.msg) {
    case WM_ERASEBKGND:
      m.result = 1;  // the buffer covers every pixel
      return true;
    case WM_PAINT:
      Paint();
      return true;
    case WM_SIZE:
      Render();
      return true;
    case WM_CONTEXTMENU:
      ShowMenu(GET_X_LPARAM(m.lParam), GET_Y_LPARAM(m.lParam));
      return true;
  }
  if (!engine_->player) return false;
  TSwfPlayer& player = *engine_->player;
  switch (m.msg) {
    case WM_MOUSEMOVE:
      PointerAt(m.lParam);
      TrackPointerLeaving();
      break;
    case WM_MOUSELEAVE:
      trackingLeave_ = false;
      if (GetCapture() == Handle()) return true;  // a press in progress follows the pointer anywhere
      player.MouseLeave();
      break;
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK:  // a quick second press is a press for the movie
      SetCapture(Handle());  // the release reaches the movie wherever it happens
      PointerAt(m.lParam);
      player.MouseButton(true);
      break;
    case WM_LBUTTONUP:
      PointerAt(m.lParam);
      player.MouseButton(false);
      if (GetCapture() == Handle()) ReleaseCapture();
      TrackPointerLeaving();  // a release outside the window is heard leaving at once
      break;
    case WM_CAPTURECHANGED:
      player.MouseButton(false);  // the press ends when another window takes the mouse
      break;
    case WM_MOUSEWHEEL: {
      // In lines, as many per notch as the system scrolls; turns of a fine wheel add up.
      UINT linesPerNotch = 3;
      if (!SystemParametersInfoA(SPI_GETWHEELSCROLLLINES, 0, &linesPerNotch, 0) || linesPerNotch == WHEEL_PAGESCROLL)
        linesPerNotch = 3;
      wheelTurned_ += GET_WHEEL_DELTA_WPARAM(m.wParam) * int(linesPerNotch);
      int lines = wheelTurned_ / WHEEL_DELTA;
      wheelTurned_ -= lines * WHEEL_DELTA;
      if (lines) player.MouseWheel(lines);
      break;
    }
    case WM_KEYDOWN:
    case WM_KEYUP: {
      BYTE keys[256] = {};
      WORD ascii = 0;
      if (m.msg == WM_KEYUP) {
        player.KeyUp(int(m.wParam));
      } else {
        GetKeyboardState(keys);
        if (ToAscii(UINT(m.wParam), (UINT(m.lParam) >> 16) & 0xFF, keys, &ascii, 0) != 1) ascii = 0;
        player.KeyDown(int(m.wParam), ascii & 0xFF);
      }
      break;
    }
    case WM_GETDLGCODE:
      m.result = DLGC_WANTARROWS | DLGC_WANTCHARS;  // arrows and letters for the movie, Tab and Enter for the dialog
      return true;
    case WM_SETCURSOR:
      if (LOWORD(m.lParam) != HTCLIENT) return false;
      ShowPointerCursor();
      m.result = TRUE;
      return true;
    default:
      return false;
  }
  MovieTookInput();
  return true;
}

// The pointer's place in the window, in the stage's twips; the cursor follows what it is over.
void TShockwaveFlash::PointerAt(LPARAM position) {
  TSwfMatrix toStage;
  if (!engine_->stage.Invert(toStage)) return;
  double x = GET_X_LPARAM(position), y = GET_Y_LPARAM(position);
  engine_->player->MouseMove(toStage.MapX(x, y), toStage.MapY(x, y));
  ShowPointerCursor();
}

// Asks once per stay in the window to hear the pointer leave it, so what it was over rolls out.
void TShockwaveFlash::TrackPointerLeaving() {
  if (trackingLeave_) return;
  TRACKMOUSEEVENT track{sizeof track, TME_LEAVE, Handle(), 0};
  trackingLeave_ = TrackMouseEvent(&track) != FALSE;
}

// The hand over the movie's buttons, the arrow elsewhere.
void TShockwaveFlash::ShowPointerCursor() {
  SetCursor(LoadCursorA(nullptr, engine_->player->PointerOnTarget() ? IDC_HAND : IDC_ARROW));
}

// Input may have changed the movie (a button's state, a script's jump): its sounds start at
// once, and it is drawn at the next tick of its clock, never here. Input comes before timers in
// the message queue, so drawing for each input message (or for each paint it asks for) would
// keep the queue busy for as long as the input lasts, and no timer of the thread, the host's
// included, would ever fire. A clock already running is left alone: input never holds back the
// next frame either.
void TShockwaveFlash::MovieTookInput() {
  engine_->PostSoundCues();
  redrawDue_ = true;
  if (!frameTimer_.Enabled()) UpdateClock();
}

// Setting a movie replaces the current one and starts it; a file that cannot be read leaves
// no movie: TotalFrames is 0 and only the background shows.
void TShockwaveFlash::SetMovie(const std::string& fileName) {
  movie_ = fileName;
  engine_->audio.reset();
  engine_->player.reset();
  try {
    TSwfData data = ReadSwfFile(fileName);
    engine_->player = std::make_shared<TSwfPlayer>(std::make_shared<TSwfMovie>(DecodeMovie(data)));
    engine_->clock.Start(engine_->player->Movie().header.frameRate, NowMs());
    engine_->audio = std::make_unique<TMovieAudio>(engine_->player->Movie().sounds);
    engine_->cues = {};
    engine_->PostSoundCues();
  } catch (const std::exception&) {
    engine_->audio.reset();
    engine_->player.reset();
  }
  zoom_ = 1;
  Render();
  UpdateClock();
}

int64_t TShockwaveFlash::SoundFramesPlayed() const { return engine_->audio ? engine_->audio->PlayedFrames() : 0; }

void TShockwaveFlash::SetScaleMode(int mode) {
  scaleMode_ = std::clamp(mode, 0, 2);
  Render();
}

void TShockwaveFlash::SetQuality(int quality) {
  quality_ = std::clamp(quality, 0, 2);
  Render();
}

void TShockwaveFlash::SetBackgroundColor(int32_t flashColor) {
  backgroundColor_ = flashColor;
  Render();
}

// The loaded movie's frame in pixels (compressed movies too); empty when none is loaded.
RECT TShockwaveFlash::MovieFrameRect() const {
  if (!engine_->player) return {};
  const TSwfRect& r = engine_->player->Movie().header.frameRect;
  return {r.xMin / 20, r.yMin / 20, r.xMax / 20, r.yMax / 20};
}

int TShockwaveFlash::TotalFrames() const {
  return engine_->player ? engine_->player->TotalFrames() : 0;
}

int TShockwaveFlash::FrameNum() const {
  return engine_->player ? engine_->player->CurrentFrame() : 0;
}

bool TShockwaveFlash::Playing() const {
  return engine_->player && engine_->player->Playing();
}

void TShockwaveFlash::Play() {
  if (!engine_->player) return;
  engine_->player->Play();
  UpdateClock();
}

void TShockwaveFlash::Stop() {
  if (!engine_->player) return;
  engine_->player->Stop();
  if (engine_->audio) engine_->audio->StopSounds();
  UpdateClock();
}

void TShockwaveFlash::Rewind() {
  if (!engine_->player) return;
  engine_->player->GotoFrame(0);
  engine_->player->Stop();
  if (engine_->audio) engine_->audio->StopSounds();
  Render();
  UpdateClock();
}

// 100 (or 0) shows the movie as the scale mode fits it; 50 shows it twice as large, 200 half.
void TShockwaveFlash::Zoom(int percent) {
  if (percent == 100 || percent <= 0) zoom_ = 1;
  else zoom_ = std::clamp(zoom_ * 100.0 / percent, 0.05, 20.0);
  Render();
}

// Draws the current frame into the off-screen buffer at the window's size, then asks for a paint
// of what was drawn.
void TShockwaveFlash::Render(bool onlyChanges) {
  if (!Handle()) return;
  redrawDue_ = false;
  RECT client{};
  GetClientRect(Handle(), &client);
  TRenderOptions o;
  o.width = std::max<int>(1, client.right - client.left);
  o.height = std::max<int>(1, client.bottom - client.top);
  o.scaleMode = TScaleMode(scaleMode_);
  o.quality = quality_;
  o.zoom = zoom_;
  if (backgroundColor_ >= 0)
    o.background = TRgba{uint8_t(backgroundColor_ >> 16), uint8_t(backgroundColor_ >> 8), uint8_t(backgroundColor_), 255};
  TBgraImage& image = engine_->image;
  if (engine_->player) {
    engine_->stage = StageMatrix(engine_->player->Movie().header.frameRect, o);
    if (onlyChanges) {
      for (const TPixelRect& r : engine_->renderer.RenderChanges(*engine_->player, o, image)) {
        RECT changed{r.x0, r.y0, r.x1, r.y1};
        InvalidateRect(Handle(), &changed, FALSE);
      }
      return;
    }
    engine_->renderer.Render(*engine_->player, o, image);
  } else {
    TRgba bg = o.background.value_or(TRgba{255, 255, 255, 255});
    image.width = o.width;
    image.height = o.height;
    image.pixels.assign(size_t(o.width) * size_t(o.height), 0xFF000000u | uint32_t(bg.r) << 16 | uint32_t(bg.g) << 8 | bg.b);
  }
  InvalidateRect(Handle(), nullptr, FALSE);
}

void TShockwaveFlash::Paint() {
  TPaintDc paint(Handle());
  HDC dc = paint.Get();
  const TBgraImage& image = engine_->image;
  // Only the rows and columns to repaint are handed over: the rows as an image of their own.
  const RECT& dirty = paint.Dirty();
  int x0 = std::clamp<int>(dirty.left, 0, image.width), x1 = std::clamp<int>(dirty.right, x0, image.width);
  int y0 = std::clamp<int>(dirty.top, 0, image.height), y1 = std::clamp<int>(dirty.bottom, y0, image.height);
  if (dc && x0 < x1 && y0 < y1) {
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof info.bmiHeader;
    info.bmiHeader.biWidth = image.width;
    info.bmiHeader.biHeight = -(y1 - y0);  // top-down rows
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    SetDIBitsToDevice(dc, x0, y0, DWORD(x1 - x0), DWORD(y1 - y0), x0, 0, 0, UINT(y1 - y0),
                      image.pixels.data() + size_t(y0) * size_t(image.width), &info, DIB_RGB_COLORS);
  }
}

// Runs the frames that are due, draws once, and sets the timer for the next due frame.
void TShockwaveFlash::OnTimer() {
  if (!engine_->player) {
    UpdateClock();
    return;
  }
  double now = NowMs();
  int due = engine_->player->Animating() ? engine_->clock.FramesDue(now) : 0;
  // A movie with stream sound keeps its frames to the sound: frames it is behind are run
  // without being drawn.
  std::optional<double> heard = engine_->audio && engine_->player->Playing() ? engine_->audio->StreamSeconds() : std::nullopt;
  if (due > 0 && heard)
    due = std::max(due, FramesBehindSound(*heard, engine_->player->Movie().header.frameRate, engine_->player->CurrentFrame()));
  for (int i = 0; i < due; ++i) {
    engine_->player->Tick();
    engine_->PostSoundCues();
  }
  if (due > 0 || redrawDue_) Render(true);
  frameTimer_.SetEnabled(false);
  UpdateClock();
}

// The timer runs only while some timeline can move or input waits to be drawn, so a stopped
// movie costs no CPU.
void TShockwaveFlash::UpdateClock() {
  bool wanted = Handle() && engine_->player && (engine_->player->Animating() || redrawDue_);
  if (!wanted) {
    frameTimer_.SetEnabled(false);
    return;
  }
  double now = NowMs();
  if (!frameTimer_.Enabled() && engine_->clock.MsUntilNext(now) > engine_->clock.IntervalMs())
    engine_->clock.Start(engine_->player->Movie().header.frameRate, now);
  UINT wait = UINT(std::max(1.0, std::ceil(engine_->clock.MsUntilNext(now))));
  frameTimer_.SetInterval(wait);
  frameTimer_.SetEnabled(true);
}

void TShockwaveFlash::ShowMenu(int x, int y) {
  HMENU menu = CreatePopupMenu();
  if (!menu) return;
  for (const TMenuItem& item : kMenu) {
    if (!item.command) {
      AppendMenuA(menu, MF_SEPARATOR, 0, nullptr);
      continue;
    }
    UINT flags = MF_STRING;
    bool isQuality = item.command >= kCmdQualityLow;
    if (!isQuality && !engine_->player) flags |= MF_GRAYED;
    if (item.command == kCmdPlay && Playing()) flags |= MF_CHECKED;
    if (isQuality && kQualityOfCommand[item.command - kCmdQualityLow] == quality_) flags |= MF_CHECKED;
    AppendMenuA(menu, flags, item.command, item.text);
  }
  if (x == -1 && y == -1) {  // from the keyboard: open at the control's corner
    POINT corner{0, 0};
    ClientToScreen(Handle(), &corner);
    x = corner.x;
    y = corner.y;
  }
  UINT chosen = UINT(TrackPopupMenu(menu, TPM_RETURNCMD | TPM_RIGHTBUTTON, x, y, 0, Handle(), nullptr));
  DestroyMenu(menu);
  switch (chosen) {
    case kCmdPlay:
      if (Playing()) Stop();
      else Play();
      break;
    case kCmdRewind:
      Rewind();
      break;
    case kCmdQualityLow:
    case kCmdQualityMedium:
    case kCmdQualityHigh:
      SetQuality(kQualityOfCommand[chosen - kCmdQualityLow]);
      break;
  }
}
