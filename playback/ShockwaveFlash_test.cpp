#include "ShockwaveFlash.h"

#include "MovieProbe.h"
#include "SwfTestBuilder_p.h"
#include "TestFiles.h"
#include "UiDriver.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <optional>
#include <string>

namespace {

// Dispatches messages until the condition holds or the time is up (a bounded poll).
bool PumpUntil(const std::function<bool()>& done, DWORD timeoutMs) {
  DWORD start = GetTickCount();
  while (!done()) {
    if (GetTickCount() - start > timeoutMs) return false;
    MsgWaitForMultipleObjects(0, nullptr, FALSE, 10, QS_ALLINPUT);
    MSG msg;
    while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
      TranslateMessage(&msg);
      DispatchMessageA(&msg);
    }
  }
  return true;
}

class TTestHost {
public:
  TTestHost(int width, int height) {
    WNDCLASSEXA wc{};
    wc.cbSize = sizeof wc;
    wc.lpfnWndProc = DefWindowProcA;
    wc.hInstance = GetModuleHandleA(nullptr);
    wc.lpszClassName = "QuilloraMovieTestHost";
    RegisterClassExA(&wc);
    RECT r{0, 0, width, height};
    AdjustWindowRect(&r, WS_OVERLAPPEDWINDOW, FALSE);
    window = CreateWindowExA(0, wc.lpszClassName, "movie control test", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0,
                             r.right - r.left, r.bottom - r.top, nullptr, nullptr, wc.hInstance, nullptr);
  }
  ~TTestHost() { DestroyWindow(window); }
  HWND window = nullptr;
};

// The colour on screen, read back after the control has painted.
COLORREF ScreenPixel(HWND control, int x, int y) {
  RedrawWindow(control, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
  HDC dc = GetDC(control);
  COLORREF c = GetPixel(dc, x, y);
  ReleaseDC(control, dc);
  return c;
}

std::string WriteMovie(const std::string& name, const std::vector<uint8_t>& bytes) {
  static const std::string folder = FreshTestFolder("movie_control") + "\\";
  std::string path = folder + name;
  std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
  return path;
}

// A 20 x 20 pixel movie of three frames at 25 fps, a red square filling its stage.
std::string ThreeFrameMovie() {
  std::vector<uint8_t> tags = Join({DefineShape3(1, {TRgba{255, 0, 0, 255}}, {Box(0, 0, 400, 400)}), PlaceObject2(Placed(1, 1)),
                                    ShowFrame(), ShowFrame(), ShowFrame(), End()});
  std::vector<uint8_t> movie = Movie(tags);
  movie[8 + 11] = 0;
  movie[8 + 12] = 25;
  return WriteMovie("three-frames.swf", movie);
}

constexpr TRgba kRed{255, 0, 0, 255}, kGreen{0, 255, 0, 255}, kBlue{0, 0, 255, 255}, kYellow{255, 255, 0, 255};

// _root.onMouseWheel = function (lines) { _root.y._x += lines * 10; }; Mouse.addListener(_root);
std::vector<uint8_t> WheelMovesClipY() {
  const std::vector<uint8_t> root = Join({Push({Str("_root")}), kGetVariable}), y = Join({root, Push({Str("y")}), Op(0x4E)});
  const std::vector<uint8_t> body =
      Join({y, Push({Str("_x")}), y, Push({Str("_x")}), Op(0x4E), Push({Str("lines")}), kGetVariable, Push({Num(10)}), Op(0x0C), kAdd2, Op(0x4F)});
  TBitWriter head;
  head.U8(0);  // no name
  head.U16(1);
  head.Str("lines");
  head.U16(uint16_t(body.size()));
  return Join({root, Push({Str("onMouseWheel")}), Long(0x9B, head.bytes), body, Op(0x4F), root,
               Push({Num(1), Str("Mouse")}), kGetVariable, Push({Str("addListener")}), Op(0x52), Op(0x17)});
}

// A 100 x 100 pixel movie that stops on its first frame, with a button over (20, 20)..(60, 60):
// red up, green over, blue down. The key "g" takes it to its second frame, where clip "y" is
// yellow all over. The wheel moves that clip sideways by ten pixels a line.
std::string ButtonMovie() {
  const uint16_t keyG = uint16_t('g' << 9);
  const std::vector<uint8_t> toSecondFrame = Long(0x81, {1, 0});
  TTestPlace button = Placed(1, 10);
  button.hasMatrix = true;
  button.tx = button.ty = 400;
  TTestPlace yellow = Placed(2, 5);
  yellow.name = "y";
  std::vector<uint8_t> tags = Join({DefineShape3(1, {kRed}, {Box(0, 0, 800, 800)}), DefineShape3(2, {kGreen}, {Box(0, 0, 800, 800)}),
                                    DefineShape3(3, {kBlue}, {Box(0, 0, 800, 800)}), DefineShape3(4, {kYellow}, {Box(0, 0, 2000, 2000)}),
                                    DefineButton2(10, {{0x01, 1, 1}, {0x02, 2, 1}, {0x04, 3, 1}, {0x08, 1, 2}}, {{keyG, toSecondFrame}}),
                                    PlaceObject2(button), DoAction(Join({Op(0x07), WheelMovesClipY()})), ShowFrame(),
                                    DefineSprite(5, 1, Join({PlaceObject2(Placed(1, 4)), ShowFrame()})), PlaceObject2(yellow), ShowFrame(), End()});
  return WriteMovie("button.swf", Movie(tags, 100, 100));
}

// A movie of two frames at 25 fps whose first frame starts a sound: a second of 44.1 kHz mono.
std::vector<uint8_t> MovieWithSound() {
  TBitWriter sound;
  sound.U16(1);
  sound.U8(0x3E);  // uncompressed little-endian, 44.1 kHz, 16-bit, mono
  sound.U32(44100);
  for (int i = 0; i < 44100; ++i) sound.U16(uint16_t(i % 200 * 40));
  std::vector<uint8_t> movie = Movie(Join({Tag(14, sound.bytes, true), Tag(15, {1, 0, 0}), ShowFrame(), ShowFrame(), End()}));
  movie[8 + 11] = 0;
  movie[8 + 12] = 25;
  return movie;
}

bool ShowsHandCursor() {
  CURSORINFO info{};
  info.cbSize = sizeof info;
  return GetCursorInfo(&info) && info.hCursor == LoadCursorA(nullptr, IDC_HAND);
}

}  // namespace

TEST(ShockwaveFlash, AMovieThatCannotLoadShowsOnlyTheBackground) {
  TTestHost host(40, 20);
  TShockwaveFlash control(host.window, 0, 0, 40, 20);
  control.SetBackgroundColor(0x336699);  // red in the high byte
  control.SetMovie(WriteMovie("not-a-movie.swf", {'n', 'o', 'p', 'e'}));
  EXPECT_EQ(control.TotalFrames(), 0);
  EXPECT_EQ(control.FrameNum(), 0);
  control.Play();
  EXPECT_FALSE(control.Playing());
  EXPECT_EQ(ScreenPixel(control.Handle(), 5, 5), RGB(0x33, 0x66, 0x99));
}

TEST(ShockwaveFlash, PlaysAtItsRateStopsAndCountsFramesFromZero) {
  TTestHost host(40, 20);
  TShockwaveFlash control(host.window, 0, 0, 40, 20);
  control.SetMovie(ThreeFrameMovie());
  EXPECT_EQ(control.TotalFrames(), 3);
  EXPECT_EQ(control.CurrentFrame(), 0);
  EXPECT_TRUE(control.Playing());
  EXPECT_TRUE(PumpUntil([&] { return control.FrameNum() == 2; }, 5000));
  EXPECT_TRUE(PumpUntil([&] { return control.FrameNum() == 0; }, 5000));  // loops
  control.Stop();
  int stoppedAt = control.FrameNum();
  PumpUntil([] { return false; }, 200);  // five frame intervals
  EXPECT_EQ(control.FrameNum(), stoppedAt);
  control.Play();
  EXPECT_TRUE(PumpUntil([&] { return control.FrameNum() != stoppedAt; }, 5000));
  control.Rewind();
  EXPECT_EQ(control.FrameNum(), 0);
  EXPECT_FALSE(control.Playing());
}

// A frame repaints what changed in it: as the red box moves on, the screen shows it at its new
// place and the background where it was, read without asking the window to repaint.
TEST(ShockwaveFlash, RepaintsWhatChangedFromFrameToFrame) {
  TTestHost host(40, 20);
  TShockwaveFlash control(host.window, 0, 0, 40, 20);
  control.SetBackgroundColor(0xFFFFFF);
  std::vector<uint8_t> movie = Movie(Join({DefineShape3(1, {kRed}, {Box(0, 0, 200, 400)}), PlaceObject2(Placed(1, 1)), ShowFrame(),
                                           PlaceObject2(MoveTo(1, 400, 0)), ShowFrame(), PlaceObject2(MoveTo(1, 600, 0)), ShowFrame(),
                                           End()}),
                                     40, 20);
  movie[8 + 11] = 0;
  movie[8 + 12] = 25;
  control.SetMovie(WriteMovie("moving-box.swf", movie));
  auto shown = [&](int x) {
    UpdateWindow(control.Handle());
    HDC dc = GetDC(control.Handle());
    COLORREF c = GetPixel(dc, x, 10);
    ReleaseDC(control.Handle(), dc);
    return c;
  };
  const COLORREF red = RGB(255, 0, 0), white = RGB(255, 255, 255);
  struct TFrame {
    int frame;
    std::vector<std::pair<int, COLORREF>> pixels;  // x in the middle row
  } frames[] = {
    {1, {{5, white}, {25, red}, {35, white}}},
    {2, {{5, white}, {25, white}, {35, red}}},
  };
  for (const TFrame& f : frames) {
    SCOPED_TRACE(f.frame);
    ASSERT_TRUE(PumpUntil([&] { return control.FrameNum() == f.frame; }, 5000));
    control.Stop();
    EXPECT_TRUE(PumpUntil([&] {
      return std::all_of(f.pixels.begin(), f.pixels.end(), [&](auto& p) { return shown(p.first) == p.second; });
    }, 5000));
    control.Play();
  }
}

// The 20 x 20 stage in a 40 x 20 control: "show all" leaves margins in the background colour,
// "exact fit" stretches over them; the window is re-rendered when it changes size.
TEST(ShockwaveFlash, ScaleModesBackgroundAndResize) {
  TTestHost host(40, 20);
  TShockwaveFlash control(host.window, 0, 0, 40, 20);
  control.SetBackgroundColor(0x00FF00);
  control.SetMovie(ThreeFrameMovie());
  control.Stop();
  EXPECT_EQ(ScreenPixel(control.Handle(), 2, 10), RGB(0, 255, 0));
  EXPECT_EQ(ScreenPixel(control.Handle(), 20, 10), RGB(255, 0, 0));
  control.SetScaleMode(2);
  EXPECT_EQ(ScreenPixel(control.Handle(), 2, 10), RGB(255, 0, 0));
  control.SetScaleMode(0);
  control.Zoom(50);  // twice as large: the square now reaches the margin
  EXPECT_EQ(ScreenPixel(control.Handle(), 2, 10), RGB(255, 0, 0));
  control.Zoom(100);
  EXPECT_EQ(ScreenPixel(control.Handle(), 2, 10), RGB(0, 255, 0));
  MoveWindow(control.Handle(), 0, 0, 20, 20, TRUE);
  EXPECT_EQ(ScreenPixel(control.Handle(), 2, 10), RGB(255, 0, 0));
}

namespace {

// Picks the second entry of an open popup menu from the keyboard, as a user would.
void CALLBACK ChooseRewind(HWND, UINT, UINT_PTR timer, DWORD) {
  if (!FindWindowA("#32768", nullptr)) return;
  KillTimer(nullptr, timer);
  for (BYTE key : {BYTE(VK_DOWN), BYTE(VK_DOWN), BYTE(VK_RETURN)}) {
    keybd_event(key, 0, 0, 0);
    keybd_event(key, 0, KEYEVENTF_KEYUP, 0);
  }
}

}  // namespace

// A right click opens the control's own menu; its "Rewind" goes back to frame 0 and stops.
TEST(ShockwaveFlash, ContextMenuRewinds) {
  TTestHost host(40, 20);
  TShockwaveFlash control(host.window, 0, 0, 40, 20);
  control.SetMovie(ThreeFrameMovie());
  ASSERT_TRUE(PumpUntil([&] { return control.FrameNum() == 1; }, 5000));
  control.Stop();
  SetForegroundWindow(host.window);
  SetTimer(nullptr, 0, 50, ChooseRewind);
  PostMessageA(control.Handle(), WM_CONTEXTMENU, WPARAM(control.Handle()), MAKELPARAM(10, 10));
  EXPECT_TRUE(PumpUntil([&] { return control.FrameNum() == 0; }, 10000));
  EXPECT_FALSE(control.Playing());  // "Play" would have started it instead
}

// The pointer and the keys that reach the control reach the movie: its button rolls over, is
// pressed and released under the real mouse, the hand shows over it, and its key condition runs.
TEST(ShockwaveFlash, TheMovieSeesThePointerAndTheKeys) {
  TTestHost host(100, 100);
  TShockwaveFlash control(host.window, 0, 0, 100, 100);
  control.SetBackgroundColor(0xFFFFFF);
  control.SetMovie(ButtonMovie());
  SetForegroundWindow(host.window);
  SetFocus(control.Handle());
  struct TStep {
    const char* what;
    POINT pointer;
    DWORD button;
    COLORREF shown;
    std::optional<bool> hand;  // none: the cursor is another window's business
  } steps[] = {
    {"beside the button", {5, 5}, 0, RGB(255, 0, 0), false},
    {"over it", {40, 40}, 0, RGB(0, 255, 0), true},
    {"pressed", {40, 40}, MOUSEEVENTF_LEFTDOWN, RGB(0, 0, 255), true},
    {"released", {40, 40}, MOUSEEVENTF_LEFTUP, RGB(0, 255, 0), true},
    {"pressed again", {40, 40}, MOUSEEVENTF_LEFTDOWN, RGB(0, 0, 255), true},
    {"dragged off", {90, 90}, 0, RGB(0, 255, 0), false},
    {"released off it", {90, 90}, MOUSEEVENTF_LEFTUP, RGB(255, 0, 0), false},
    {"over it once more", {40, 40}, 0, RGB(0, 255, 0), true},
    {"out of the window", {150, 150}, 0, RGB(255, 0, 0), std::nullopt},
  };
  for (const TStep& step : steps) {
    SCOPED_TRACE(step.what);
    MoveMouseTo(control.Handle(), step.pointer);
    if (step.button) SendMouse(step.button);
    EXPECT_TRUE(PumpUntil([&] { return ScreenPixel(control.Handle(), 40, 40) == step.shown; }, 5000));
    if (step.hand) {
      EXPECT_TRUE(PumpUntil([&] { return ShowsHandCursor() == *step.hand; }, 5000));
    }
  }
  EXPECT_EQ(ScreenPixel(control.Handle(), 5, 5), RGB(255, 255, 255));  // still the first frame
  SendKeys({'G'});
  EXPECT_TRUE(PumpUntil([&] { return ScreenPixel(control.Handle(), 5, 5) == RGB(255, 255, 0); }, 5000));
  EXPECT_EQ(control.FrameNum(), 1);
  // A notch away from the user is three lines, towards the user minus three: the yellow clip
  // moves by 30 pixels a notch. Turns of a fine wheel add up to whole lines.
  const COLORREF white = RGB(255, 255, 255), yellow = RGB(255, 255, 0);
  struct TTurn {
    std::vector<short> deltas;
    int x;  // where the clip is now
    std::vector<std::pair<int, COLORREF>> shown;  // at these x in the top row
  } turns[] = {
    {{WHEEL_DELTA}, 30, {{27, white}, {33, yellow}}},
    {{-WHEEL_DELTA, -WHEEL_DELTA}, -30, {{67, yellow}, {73, white}}},
    {{WHEEL_DELTA / 2, WHEEL_DELTA / 2}, 0, {{3, yellow}, {97, yellow}}},
  };
  for (const TTurn& turn : turns) {
    SCOPED_TRACE(turn.x);
    for (short delta : turn.deltas) PostMessageA(control.Handle(), WM_MOUSEWHEEL, MAKEWPARAM(0, delta), MAKELPARAM(40, 40));
    EXPECT_TRUE(PumpUntil([&] {
      return std::all_of(turn.shown.begin(), turn.shown.end(), [&](auto& p) { return ScreenPixel(control.Handle(), p.first, 5) == p.second; });
    }, 5000));
  }
}

// The control plays a movie's sound on the sound device (Wine's ALSA null device here) while its
// frames go on; a muted copy of the same movie, or a movie without sound, plays none.
TEST(ShockwaveFlash, PlaysTheMoviesSoundBesideItsFrames) {
  TTestHost host(20, 20);
  TShockwaveFlash control(host.window, 0, 0, 20, 20);
  const std::vector<uint8_t> movie = MovieWithSound();
  control.SetMovie(WriteMovie("with sound.swf", movie));
  int framesSeen = 0;
  EXPECT_TRUE(PumpUntil([&] {
    framesSeen += control.FrameNum() == 1;
    return control.SoundFramesPlayed() >= 4410 && framesSeen > 0;
  }, 30000)) << "the device played " << control.SoundFramesPlayed() << " samples";
  const std::string muted = WriteMovie("with sound, muted.swf", movie);
  MuteMovie(muted);
  for (const std::string& silent : {muted, ThreeFrameMovie()}) {
    SCOPED_TRACE(silent);
    control.SetMovie(silent);
    int loops = 0;
    ASSERT_TRUE(PumpUntil([&] { loops += control.FrameNum() == 1; return loops >= 3 && control.FrameNum() == 0; }, 10000));
    EXPECT_EQ(control.SoundFramesPlayed(), 0);
  }
}
