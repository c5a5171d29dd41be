#include "ShockwaveFlash.h"

#include <windowsx.h>

#include "FrameClock.h"
#include "SwfRenderer.h"

#include <algorithm>
#include <cmath>
#include <exception>
#include <stdexcept>

namespace {

constexpr char kClassName[] = "QuilloraMovieControl";
constexpr UINT_PTR kFrameTimer = 1;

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

void RegisterControlClass(WNDPROC procedure) {
  WNDCLASSEXA wc{};
  HINSTANCE instance = GetModuleHandleA(nullptr);
  if (GetClassInfoExA(instance, kClassName, &wc)) return;
  wc.cbSize = sizeof wc;
  wc.lpfnWndProc = procedure;
  wc.hInstance = instance;
  wc.hCursor = LoadCursorA(nullptr, IDC_ARROW);
  wc.lpszClassName = kClassName;
  if (!RegisterClassExA(&wc)) throw std::runtime_error("The movie control cannot be registered");
}

}  // namespace

struct TShockwaveFlash::TEngine {
  std::shared_ptr<TSwfPlayer> player;
  TSwfRenderer renderer;
  TBgraImage image;
  TFrameClock clock;
};

TShockwaveFlash::TShockwaveFlash(HWND parent, int left, int top, int width, int height) : engine_(std::make_unique<TEngine>()) {
  RegisterControlClass(&TShockwaveFlash::WindowProc);
  if (!CreateWindowExA(0, kClassName, "", WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS, left, top, width, height, parent, nullptr,
                       GetModuleHandleA(nullptr), this))
    throw std::runtime_error("The movie control cannot be created");
  Render();
}

TShockwaveFlash::~TShockwaveFlash() {
  if (window_) {
    KillTimer(window_, kFrameTimer);
    DestroyWindow(window_);
  }
}

// The object is bound to its window at WM_NCCREATE. Nothing escapes into the system's
// dispatch: an error while drawing leaves the old picture.
LRESULT CALLBACK TShockwaveFlash::WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_NCCREATE) {
    auto* created = reinterpret_cast<TShockwaveFlash*>(reinterpret_cast<CREATESTRUCTA*>(lParam)->lpCreateParams);
    created->window_ = window;
    SetWindowLongPtrA(window, GWLP_USERDATA, LONG_PTR(created));
  }
  auto* self = reinterpret_cast<TShockwaveFlash*>(GetWindowLongPtrA(window, GWLP_USERDATA));
  if (!self) return DefWindowProcA(window, message, wParam, lParam);
  try {
    return self->OnMessage(message, wParam, lParam);
  } catch (const std::exception&) {
    return DefWindowProcA(window, message, wParam, lParam);
  }
}

LRESULT TShockwaveFlash::OnMessage(UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_ERASEBKGND:
      return 1;  // the buffer covers every pixel
    case WM_PAINT:
      Paint();
      return 0;
    case WM_SIZE:
      Render();
      return 0;
    case WM_TIMER:
      if (wParam == kFrameTimer) OnTimer();
      return 0;
    case WM_CONTEXTMENU:
      ShowMenu(GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam));
      return 0;
    case WM_NCDESTROY: {
      HWND window = window_;
      SetWindowLongPtrA(window, GWLP_USERDATA, 0);
      window_ = nullptr;
      timerOn_ = false;
      return DefWindowProcA(window, message, wParam, lParam);
    }
  }
  return DefWindowProcA(window_, message, wParam, lParam);
}

// Setting a movie replaces the current one and starts it; a file that cannot be read leaves
// no movie: TotalFrames is 0 and only the background shows.
void TShockwaveFlash::SetMovie(const std::string& fileName) {
  movie_ = fileName;
  engine_->player.reset();
  try {
    engine_->player = std::make_shared<TSwfPlayer>(std::make_shared<TSwfMovie>(LoadMovie(fileName)));
    engine_->clock.Start(engine_->player->Movie().header.frameRate, NowMs());
  } catch (const std::exception&) {
    engine_->player.reset();
  }
  zoom_ = 1;
  Render();
  UpdateClock();
}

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
  UpdateClock();
}

void TShockwaveFlash::Rewind() {
  if (!engine_->player) return;
  engine_->player->GotoFrame(0);
  engine_->player->Stop();
  Render();
  UpdateClock();
}

// 100 (or 0) shows the movie as the scale mode fits it; 50 shows it twice as large, 200 half.
void TShockwaveFlash::Zoom(int percent) {
  if (percent == 100 || percent <= 0) zoom_ = 1;
  else zoom_ = std::clamp(zoom_ * 100.0 / percent, 0.05, 20.0);
  Render();
}

// Draws the current frame into the off-screen buffer at the window's size, then asks for a paint.
void TShockwaveFlash::Render() {
  if (!window_) return;
  RECT client{};
  GetClientRect(window_, &client);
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
    engine_->renderer.Render(*engine_->player, o, image);
  } else {
    TRgba bg = o.background.value_or(TRgba{255, 255, 255, 255});
    image.width = o.width;
    image.height = o.height;
    image.pixels.assign(size_t(o.width) * size_t(o.height), 0xFF000000u | uint32_t(bg.r) << 16 | uint32_t(bg.g) << 8 | bg.b);
  }
  InvalidateRect(window_, nullptr, FALSE);
}

void TShockwaveFlash::Paint() {
  PAINTSTRUCT ps;
  HDC dc = BeginPaint(window_, &ps);
  const TBgraImage& image = engine_->image;
  if (dc && image.width > 0) {
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof info.bmiHeader;
    info.bmiHeader.biWidth = image.width;
    info.bmiHeader.biHeight = -image.height;  // top-down rows
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    SetDIBitsToDevice(dc, 0, 0, DWORD(image.width), DWORD(image.height), 0, 0, 0, UINT(image.height), image.pixels.data(), &info,
                      DIB_RGB_COLORS);
  }
  EndPaint(window_, &ps);
}

// Runs the frames that are due, draws once, and sets the timer for the next due frame.
void TShockwaveFlash::OnTimer() {
  if (!engine_->player) {
    UpdateClock();
    return;
  }
  double now = NowMs();
  int due = engine_->clock.FramesDue(now);
  for (int i = 0; i < due; ++i) engine_->player->Tick();
  if (due > 0) Render();
  timerOn_ = false;
  UpdateClock();
}

// The timer runs only while some timeline can move, so a stopped movie costs no CPU.
void TShockwaveFlash::UpdateClock() {
  bool wanted = window_ && engine_->player && engine_->player->Animating();
  if (!wanted) {
    if (timerOn_) KillTimer(window_, kFrameTimer);
    timerOn_ = false;
    return;
  }
  double now = NowMs();
  if (!timerOn_ && engine_->clock.MsUntilNext(now) > engine_->clock.IntervalMs())
    engine_->clock.Start(engine_->player->Movie().header.frameRate, now);
  UINT wait = UINT(std::max(1.0, std::ceil(engine_->clock.MsUntilNext(now))));
  SetTimer(window_, kFrameTimer, wait, nullptr);
  timerOn_ = true;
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
    ClientToScreen(window_, &corner);
    x = corner.x;
    y = corner.y;
  }
  UINT chosen = UINT(TrackPopupMenu(menu, TPM_RETURNCMD | TPM_RIGHTBUTTON, x, y, 0, window_, nullptr));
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
