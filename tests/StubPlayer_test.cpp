// End-to-end: the saver laid out as the installer leaves it (the saver program with its marker
// and its description in a system folder, movies, music and the MPEG library in an install
// folder), run full screen and in a host window, watched on the screen's pixels.
#include <gtest/gtest.h>
#include <windows.h>
#include <psapi.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "SaverScreen.h"

namespace {

constexpr TRgba kRed{255, 0, 0, 255};
constexpr TRgba kBlue{0, 0, 255, 255};
constexpr COLORREF kScreenRed = RGB(255, 0, 0), kScreenBlue = RGB(0, 0, 255), kScreenGreen = RGB(0, 255, 0);

struct TDisplaySetup : ::testing::Environment {
  void SetUp() override { UseUnmanagedWindows(); }
};
const auto* const kDisplaySetup = ::testing::AddGlobalTestEnvironment(new TDisplaySetup);

int ScreenWidth() { return GetSystemMetrics(SM_CXSCREEN); }
int ScreenHeight() { return GetSystemMetrics(SM_CYSCREEN); }

TEST(Player, FullScreenTopMostOriginalSizeOnTheBackground) {
  for (bool compressed : {false, true}) {
    SCOPED_TRACE(compressed ? "compressed" : "uncompressed");
    TInstalledSaver saver({{"MovieSize", "0"}}, {{"a.swf", {Frames(kRed, 6), 550, 400, compressed}}});
    HWND w = saver.Start();
    ASSERT_TRUE(w);
    RECT r;
    GetWindowRect(w, &r);
    EXPECT_EQ(r.left, 0);
    EXPECT_EQ(r.top, 0);
    EXPECT_EQ(r.right, ScreenWidth());
    EXPECT_EQ(r.bottom, ScreenHeight());
    EXPECT_TRUE(GetWindowLongPtrA(w, GWL_EXSTYLE) & WS_EX_TOPMOST);
    // The movie's own frame centred on the screen, the background colour around it.
    int left = (ScreenWidth() - 550) / 2, top = (ScreenHeight() - 400) / 2;
    EXPECT_TRUE(WaitForPixel(left + 2, top + 2, kScreenRed));
    EXPECT_TRUE(WaitForPixel(left + 547, top + 397, kScreenRed));
    EXPECT_EQ(ScreenPixel(left - 2, top + 200), kScreenGreen);
    EXPECT_EQ(ScreenPixel(left + 552, top + 200), kScreenGreen);
    EXPECT_EQ(ScreenPixel(5, 5), kScreenGreen);
    EndWithEscape(saver);
  }
}

TEST(Player, TwoMoviesAlternateAndAHaltedMovieRestarts) {
  TInstalledSaver saver({}, {{"red.swf", {Frames(kRed, 8)}}, {"blue.swf", {Frames(kBlue, 8)}}});
  ASSERT_TRUE(saver.Start());
  const int x = ScreenWidth() / 2, y = ScreenHeight() / 2;
  for (COLORREF colour : {kScreenRed, kScreenBlue, kScreenRed, kScreenBlue}) EXPECT_TRUE(WaitForPixel(x, y, colour));
  EndWithEscape(saver);

  TColourMovie stops{Frames(kBlue, 10)};
  for (int i = 0; i <= 3; ++i) stops.frames[i] = kRed;
  stops.stopOnFrame = 3;
  TInstalledSaver halted({}, {{"stops.swf", stops}});
  ASSERT_TRUE(halted.Start());
  EXPECT_TRUE(WaitForPixel(x, y, kScreenRed));
  EXPECT_TRUE(WaitForPixel(x, y, kScreenBlue));  // set playing again by the slow timer
  EXPECT_TRUE(WaitForPixel(x, y, kScreenRed));   // and at its end loaded afresh
  EndWithEscape(halted);
}

TEST(Player, ExitConditions) {
  const auto key = [] { SendKeys({'A'}); };
  const auto systemKeys = [] { SendKeys({VK_MENU, VK_F4}), SendKeys({VK_F10}), SendKeys({VK_MENU}); };
  SetCursorPos(ScreenWidth() / 2, ScreenHeight() / 2);
  const TExitCase cases[] = {
      {"click", {{"ExitMouseClick", "1"}}, ClickMouse, true},
      {"click, off", {{"ExitKeyPress", "1"}, {"ExitMouseMove", "1"}}, ClickMouse, false},
      {"key", {{"ExitKeyPress", "1"}}, key, true},
      {"key, off", {{"ExitMouseClick", "1"}}, key, false},
      {"mouse move", {{"ExitMouseMove", "1"}}, MoveMouseAndBack, true},
      {"mouse move, off", {{"ExitMouseClick", "1"}, {"ExitKeyPress", "1"}}, MoveMouseAndBack, false},
      {"system keys", {{"ExitMouseClick", "1"}, {"ExitKeyPress", "1"}}, systemKeys, false},
  };
  for (const TExitCase& c : cases) ExpectExitCase(c, {Frames(kRed, 6)}, [] { return true; });
}

// The installed saver program lives apart from its install folder; the MPEG library is taken
// from the folder of the movies by its full path.
TEST(Player, MpegLibraryFromTheInstallFolderAndTransparency) {
  TInstalledSaver saver({{"EnableTransparent", "1"}, {"TransparentValue", "20"}}, {{"a.swf", {Frames(kRed, 6)}}});
  HWND w = saver.Start();
  ASSERT_TRUE(w);
  BYTE alpha = 0;
  DWORD flags = 0;
  EXPECT_TRUE(GetLayeredWindowAttributes(w, nullptr, &alpha, &flags));
  EXPECT_EQ(alpha, 200);
  std::string loaded;
  EXPECT_TRUE(WaitUntil([&] {
    TKernelHandle process(OpenProcess(PROCESS_QUERY_INFORMATION | PROCESS_VM_READ, FALSE, saver.copy.ProcessId()));
    HMODULE modules[512];
    DWORD bytes = 0;
    if (!process || !EnumProcessModules(process.Get(), modules, sizeof modules, &bytes)) return false;
    for (DWORD i = 0; i < bytes / sizeof(HMODULE); ++i) {
      char name[MAX_PATH] = "";
      GetModuleFileNameExA(process.Get(), modules[i], name, sizeof name);
      if (_stricmp(name + std::max<size_t>(strlen(name), 11) - 11, "mpegdll.dll") == 0) loaded = name;
    }
    return !loaded.empty();
  }));
  EXPECT_TRUE(_stricmp(loaded.c_str(), (saver.installFolder + "mpegdll.dll").c_str()) == 0) << loaded;
  EndWithEscape(saver);
}

TEST(Player, PreviewFillsItsHostFollowsItAndEndsWithIt) {
  HWND host = CreateWindowExA(0, "Static", "host", WS_POPUP | WS_VISIBLE, 40, 40, 320, 240, nullptr, nullptr,
                              GetModuleHandleA(nullptr), nullptr);
  ASSERT_TRUE(host);
  TInstalledSaver saver({{"MovieSize", "0"}}, {{"a.swf", {Frames(kRed, 6)}}});
  saver.copy.Start({"/p", std::to_string(reinterpret_cast<intptr_t>(host))});
  HWND child = nullptr;
  ASSERT_TRUE(WaitUntil([&] { return (child = FindWindowExA(host, nullptr, "QuilloraWindow", nullptr)) != nullptr; }));
  HWND movie = nullptr;
  ASSERT_TRUE(WaitUntil([&] { return (movie = FindWindowExA(child, nullptr, "QuilloraWindow", nullptr)) != nullptr; }));
  // The movie fills the host's client area, whatever its size, and follows it. (A child window
  // of another process is not drawn on Wine's virtual screen, so the place is read from the
  // window, not from pixels.)
  const auto fills = [&](int width, int height) {
    return WaitUntil([&] {
      RECT c{}, m{};
      GetClientRect(child, &c);
      GetWindowRect(movie, &m);
      MapWindowPoints(nullptr, child, reinterpret_cast<POINT*>(&m), 2);
      return c.right == width && c.bottom == height && m.left == 0 && m.top == 0 && m.right == width && m.bottom == height;
    });
  };
  EXPECT_TRUE(fills(320, 240));
  SetWindowPos(host, nullptr, 0, 0, 500, 375, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
  EXPECT_TRUE(fills(500, 375));
  // Never armed: input does not end it.
  SetCursorPos(40 + 100, 40 + 100);
  EXPECT_TRUE(IgnoresFor(saver, ClickMouse, 1200));
  DestroyWindow(host);
  EXPECT_TRUE(saver.copy.WaitForExit());
}

}  // namespace
