// End-to-end on a display of two monitors side by side (scripts/with-two-monitors.sh, see
// tests/README.md) and at the pixel densities users set: the saver covers every monitor and ends
// by input on any of them, and everything is drawn at the monitor's physical pixels.
#include <gtest/gtest.h>
#include <windows.h>

#include <functional>
#include <string>
#include <vector>

#include "SaverScreen.h"

namespace {

constexpr TRgba kRed{255, 0, 0, 255};
constexpr TRgba kBlue{0, 0, 255, 255};
constexpr COLORREF kScreenRed = RGB(255, 0, 0), kScreenGreen = RGB(0, 255, 0), kScreenBlack = RGB(0, 0, 0);

// The test reads the windows of programs that are aware of every monitor's density, in their
// physical pixels, so it is aware of them too (one that is not would read them scaled). Wine
// makes every program per-monitor aware from the start; Windows needs asking.
template <typename TFunction>
TFunction User32(const char* name) {
  return reinterpret_cast<TFunction>(reinterpret_cast<void*>(GetProcAddress(GetModuleHandleA("user32.dll"), name)));
}

struct TDisplaySetup : ::testing::Environment {
  void SetUp() override {
    UseUnmanagedWindows();
    constexpr int kPerMonitorAware = 2;
    const auto setContext = User32<BOOL(WINAPI*)(HANDLE)>("SetProcessDpiAwarenessContext");
    const auto threadContext = User32<HANDLE(WINAPI*)()>("GetThreadDpiAwarenessContext");
    const auto awarenessOf = User32<int(WINAPI*)(HANDLE)>("GetAwarenessFromDpiAwarenessContext");
    ASSERT_TRUE(setContext && threadContext && awarenessOf);
    for (intptr_t context : {-4, -3})  // per monitor, version 2 and 1
      if (awarenessOf(threadContext()) != kPerMonitorAware) setContext(reinterpret_cast<HANDLE>(context));
    ASSERT_EQ(awarenessOf(threadContext()), kPerMonitorAware);
  }
};
const auto* const kDisplaySetup = ::testing::AddGlobalTestEnvironment(new TDisplaySetup);

std::vector<RECT> Monitors() {
  std::vector<RECT> monitors;
  EnumDisplayMonitors(
      nullptr, nullptr,
      [](HMONITOR, HDC, LPRECT r, LPARAM list) {
        reinterpret_cast<std::vector<RECT>*>(list)->push_back(*r);
        return TRUE;
      },
      reinterpret_cast<LPARAM>(&monitors));
  return monitors;
}

// The monitor beside the primary one, which is at the origin.
RECT SecondMonitor() {
  for (const RECT& r : Monitors())
    if (r.left != 0 || r.top != 0) return r;
  return {};
}

POINT Centre(const RECT& r) { return {(r.left + r.right) / 2, (r.top + r.bottom) / 2}; }

TEST(Monitors, TheDisplayHasTwoMonitorsSideBySide) {
  std::vector<RECT> monitors = Monitors();
  ASSERT_EQ(monitors.size(), 2u);
  RECT second = SecondMonitor();
  EXPECT_EQ(second.left, GetSystemMetrics(SM_CXSCREEN));
  EXPECT_EQ(second.right - second.left, 1280);
  EXPECT_EQ(GetSystemMetrics(SM_CXSCREEN), 1280);
}

// The movie on the primary monitor as designed; the other monitor in the background colour
// where the form shows it ("Original Size"), in black where the form's colour is the system's.
TEST(Monitors, TheSaverCoversEveryMonitor) {
  struct TCase {
    const char* movieSize;
    COLORREF cover;
  } cases[] = {{"0", kScreenGreen}, {"2", kScreenBlack}};
  const RECT second = SecondMonitor();
  const POINT other = Centre(second);
  for (const TCase& c : cases) {
    SCOPED_TRACE(std::string("MovieSize ") + c.movieSize);
    TInstalledSaver saver({{"MovieSize", c.movieSize}}, {{"a.swf", {Frames(kRed, 6)}}});
    HWND w = saver.Start();
    ASSERT_TRUE(w);
    RECT r;
    GetWindowRect(w, &r);
    EXPECT_EQ(r.right, 1280);
    EXPECT_EQ(r.bottom, 1024);
    EXPECT_TRUE(WaitForPixel(640, 512, kScreenRed));
    for (POINT p : {other, POINT{second.left, second.top}, POINT{second.right - 1, second.bottom - 1}})
      EXPECT_TRUE(WaitForPixel(p.x, p.y, c.cover)) << p.x << "," << p.y;
    // The monitors are looked at afresh when they change.
    DWORD_PTR answer = 0;
    EXPECT_TRUE(SendMessageTimeoutA(w, WM_DISPLAYCHANGE, 24, MAKELPARAM(1280, 1024), SMTO_BLOCK, 5000, &answer));
    EXPECT_TRUE(WaitForPixel(other.x, other.y, c.cover));
    EXPECT_TRUE(WaitForPixel(640, 512, kScreenRed));
    EndWithEscape(saver);
  }
}

// The form keeps the keyboard: a click on the other monitor does not take it, and Escape still
// ends the saver.
TEST(Monitors, InputOverTheOtherMonitorEndsTheSaverByTheSettings) {
  const TExitCase cases[] = {
      {"click", {{"ExitMouseClick", "1"}}, ClickMouse, true},
      {"click, off", {{"ExitKeyPress", "1"}}, ClickMouse, false},
      {"mouse move", {{"ExitMouseMove", "1"}}, MoveMouseAndBack, true},
      {"mouse move, off", {{"ExitMouseClick", "1"}}, MoveMouseAndBack, false},
  };
  const POINT other = Centre(SecondMonitor());
  for (const TExitCase& c : cases) {
    SetCursorPos(other.x, other.y);
    ExpectExitCase(c, {Frames(kRed, 6)}, [&] { return WaitForPixel(other.x + 100, other.y, kScreenBlack); });
  }
}

// The cursor follows the setting over every monitor: hidden where the saver hides it, shown
// where the settings keep it, over the movie as over the other monitor's cover.
TEST(Monitors, TheCursorFollowsTheSettingOverEveryMonitor) {
  const POINT points[] = {Centre(RECT{0, 0, 1280, 1024}), Centre(SecondMonitor())};
  for (bool shown : {false, true}) {
    SCOPED_TRACE(shown ? "ShowCursor 1" : "ShowCursor 0");
    TInstalledSaver saver({{"ShowCursor", shown ? "1" : "0"}}, {{"a.swf", {Frames(kRed, 6)}}});
    HWND w = saver.Start();
    ASSERT_TRUE(w);
    ASSERT_TRUE(WaitUntil([&] { return GetForegroundWindow() == w; }));
    for (POINT p : points) {
      // The pointer's real moves reach the window under it, which sets the cursor there.
      EXPECT_TRUE(WaitUntil([&] {
        SetCursorPos(p.x, p.y);
        MoveMouseAndBack();
        CURSORINFO info{};
        info.cbSize = sizeof info;
        return GetCursorInfo(&info) && info.ptScreenPos.x == p.x && info.ptScreenPos.y == p.y &&
               ((info.flags & CURSOR_SHOWING) != 0) == shown && (!shown || info.hCursor);
      })) << p.x << "," << p.y;
    }
    EndWithEscape(saver);
  }
}

// Another program taking the foreground ends the saver, whatever the exit conditions say.
TEST(Monitors, LosingTheActivationEndsTheSaver) {
  TInstalledSaver saver({}, {{"a.swf", {Frames(kRed, 6)}}});
  HWND w = saver.Start();
  ASSERT_TRUE(w);
  ASSERT_TRUE(WaitUntil([&] { return GetForegroundWindow() == w; }));
  HWND other = CreateWindowExA(WS_EX_TOPMOST, "Static", "another program", WS_POPUP | WS_VISIBLE, 100, 100, 200, 100,
                               nullptr, nullptr, GetModuleHandleA(nullptr), nullptr);
  ASSERT_TRUE(other);
  SetForegroundWindow(other);
  EXPECT_TRUE(saver.copy.WaitForExit());
  DestroyWindow(other);
}

}  // namespace
