#pragma once
// What the saver's tests read from the screen and the input that ends the saver.
#include <functional>
#include <utility>

#include "InstalledSaver.h"

inline COLORREF ScreenPixel(int x, int y) {
  HDC screen = GetDC(nullptr);
  COLORREF colour = GetPixel(screen, x, y);
  ReleaseDC(nullptr, screen);
  return colour;
}

inline bool WaitForPixel(int x, int y, COLORREF colour, DWORD timeoutMs = kDefaultWaitMs) {
  return WaitUntil([&] { return ScreenPixel(x, y) == colour; }, timeoutMs);
}

// Input as a hand gives it, at most once per 20 ms. A wait's poll can return at once (the test's
// own queue is woken by the input it sends), and input repeated at every such return floods the
// saver's queue far faster than any mouse.
class THandPace {
public:
  explicit THandPace(std::function<void()> input) : input(std::move(input)) {}
  void operator()() {
    if (GetTickCount() - last < kGapMs) return;
    input();
    last = GetTickCount();
  }

private:
  static constexpr DWORD kGapMs = 20;
  std::function<void()> input;
  DWORD last = GetTickCount() - kGapMs;
};

// Repeats the input until the saver ends (it is armed half a second after showing).
inline bool EndsOn(TInstalledSaver& saver, const std::function<void()>& input) {
  THandPace paced(input);
  return WaitUntil([&] {
    paced();
    return !saver.copy.Running();
  });
}

// The input, repeated for well over the arming time, does not end the saver.
inline bool IgnoresFor(TInstalledSaver& saver, const std::function<void()>& input, DWORD ms = 1500) {
  THandPace paced(input);
  return !WaitUntil(
      [&] {
        paced();
        return !saver.copy.Running();
      },
      ms);
}

inline void EndWithEscape(TInstalledSaver& saver) {
  EXPECT_TRUE(EndsOn(saver, [] { SendKeys({VK_ESCAPE}); }));
  EXPECT_TRUE(saver.copy.WaitForExit());
}

inline void ClickMouse() { SendMouse(MOUSEEVENTF_LEFTDOWN), SendMouse(MOUSEEVENTF_LEFTUP); }
inline void MoveMouseAndBack() { SendMouse(MOUSEEVENTF_MOVE, 2, 1), SendMouse(MOUSEEVENTF_MOVE, -2, -1); }

// Input and whether it ends a saver of these settings.
struct TExitCase {
  const char* name;
  TSettingsLines settings;
  std::function<void()> input;
  bool ends;
};

// Runs a saver of the case's settings playing the movie; once it shows, the input ends it, or it
// ignores the input and Escape ends it.
inline void ExpectExitCase(const TExitCase& c, const TColourMovie& movie, const std::function<bool()>& shows) {
  SCOPED_TRACE(c.name);
  TInstalledSaver saver(c.settings, {{"a.swf", movie}});
  ASSERT_TRUE(saver.Start());
  ASSERT_TRUE(shows());
  if (c.ends) {
    EXPECT_TRUE(EndsOn(saver, c.input));
  } else {
    EXPECT_TRUE(IgnoresFor(saver, c.input));
    EndWithEscape(saver);  // Escape always ends the saver
  }
}
