// End-to-end at the pixel densities users set (the system's LogPixels, which each program reads
// when it starts): the saver draws its movie at the monitor's physical pixels, and the windows
// scale their designed 96-DPI layout, fonts and frames.
#include <gtest/gtest.h>
#include <windows.h>

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "LogPixels.h"
#include "QuilloraProcess.h"
#include "SaverScreen.h"

namespace {

constexpr TRgba kRed{255, 0, 0, 255};
constexpr TRgba kBlue{0, 0, 255, 255};
constexpr COLORREF kScreenRed = RGB(255, 0, 0), kScreenGreen = RGB(0, 255, 0);

constexpr DWORD kDensities[] = {96, 144, 192};

// A movie as large as the primary monitor, red with a blue line one pixel wide at x = 301.
TColourMovie ThinLineMovie() {
  TColourMovie movie{Frames(kRed, 6), 1280, 1024};
  movie.lineX = 301;
  movie.lineColour = kBlue;
  return movie;
}

// The engine draws the movie at the monitor's physical pixels: the thin line is the same one
// crisp pixel at every density, where a picture drawn at 96 DPI and stretched would blur it.
TEST(Density, TheMovieIsDrawnAtPhysicalPixels) {
  std::vector<COLORREF> at96;
  for (DWORD dpi : kDensities) {
    SCOPED_TRACE(std::to_string(dpi) + " DPI");
    TLogPixels density(dpi);
    TInstalledSaver saver({{"MovieSize", "2"}}, {{"line.swf", ThinLineMovie()}});
    ASSERT_TRUE(saver.Start());
    ASSERT_TRUE(WaitForPixel(640, 512, kScreenRed));
    std::vector<COLORREF> line;
    for (int x = 298; x <= 304; ++x) line.push_back(ScreenPixel(x, 512));
    if (at96.empty()) {
      at96 = line;
      EXPECT_EQ(line, (std::vector<COLORREF>{kScreenRed, kScreenRed, kScreenRed, RGB(0, 0, 255), kScreenRed, kScreenRed,
                                              kScreenRed}));
    }
    EXPECT_EQ(line, at96);
    EndWithEscape(saver);
  }
}

// "Original Size" is the movie's size at 96 DPI, drawn at the density's physical pixels and
// centred on the primary monitor.
TEST(Density, OriginalSizeIsWorkedOutInPhysicalPixels) {
  for (DWORD dpi : kDensities) {
    SCOPED_TRACE(std::to_string(dpi) + " DPI");
    TLogPixels density(dpi);
    TInstalledSaver saver({{"MovieSize", "0"}}, {{"a.swf", {Frames(kRed, 6), 550, 400}}});
    ASSERT_TRUE(saver.Start());
    int width = MulDiv(550, int(dpi), 96), height = MulDiv(400, int(dpi), 96);
    int left = (1280 - width) / 2, top = (1024 - height) / 2;
    EXPECT_TRUE(WaitForPixel(left + 2, top + 2, kScreenRed));
    EXPECT_TRUE(WaitForPixel(left + width - 3, top + height - 3, kScreenRed));
    EXPECT_EQ(ScreenPixel(left - 2, top + height / 2), kScreenGreen);
    EXPECT_EQ(ScreenPixel(left + width + 1, top + height / 2), kScreenGreen);
    EndWithEscape(saver);
  }
}

struct TLayout {
  SIZE window;
  std::vector<TControlInfo> controls;
};

TLayout LayoutOf(HWND w) {
  RECT r;
  GetWindowRect(w, &r);
  return {{r.right - r.left, r.bottom - r.top}, ListControls(w)};
}

// The layout at the density is the 96-DPI one scaled: the window exactly, each control's place
// to a pixel or two of rounding and its size to the text's measure; every control lies inside
// the window, so nothing is cut off.
void ExpectScaled(const TLayout& at96, const TLayout& scaled, UINT dpi) {
  EXPECT_EQ(scaled.window.cx, MulDiv(at96.window.cx, int(dpi), 96));
  EXPECT_EQ(scaled.window.cy, MulDiv(at96.window.cy, int(dpi), 96));
  ASSERT_EQ(scaled.controls.size(), at96.controls.size());
  const auto closeTo = [dpi](long actual, long designed, long slack) {
    return std::abs(actual - MulDiv(int(designed), int(dpi), 96)) <= slack;
  };
  for (size_t i = 0; i < at96.controls.size(); ++i) {
    const TControlInfo &a = at96.controls[i], &b = scaled.controls[i];
    SCOPED_TRACE(b.className + " \"" + b.text + "\"");
    if (!b.visible) continue;
    const RECT &r96 = a.bounds, &r = b.bounds;
    long width96 = r96.right - r96.left, height96 = r96.bottom - r96.top;
    EXPECT_TRUE(closeTo(r.left, r96.left, 2) && closeTo(r.top, r96.top, 2)) << r.left << "," << r.top;
    EXPECT_TRUE(closeTo(r.right - r.left, width96, 2 + width96 / 8)) << r.right - r.left << " for " << width96;
    // A list's header takes the height of its font (scaled) and the system's frame (not).
    if (b.className != "SysHeader32")
      EXPECT_TRUE(closeTo(r.bottom - r.top, height96, 2 + height96 / 8)) << r.bottom - r.top << " for " << height96;
    EXPECT_GE(r.left, 0);
    EXPECT_GE(r.top, 0);
    EXPECT_LE(r.right, scaled.window.cx);
    EXPECT_LE(r.bottom, scaled.window.cy);
  }
}

constexpr char kConfigCaption[] = "Quillora Config";

TLayout ConfigDialogLayout(UINT dpiMessage = 0) {
  TInstalledSaver saver({}, {{"a.swf", {Frames(kRed, 6)}}});
  saver.copy.Start({"/c"});
  HWND w = WaitForTopWindow(kConfigCaption, saver.copy.ProcessId());
  if (!w) return {};
  // A move to a monitor of another density, as the system tells it.
  if (dpiMessage) SendMessageA(w, WM_DPICHANGED, MAKEWPARAM(dpiMessage, dpiMessage), 0);
  TLayout layout = LayoutOf(w);
  PostMessageA(w, WM_CLOSE, 0, 0);
  EXPECT_TRUE(saver.copy.WaitForExit());
  return layout;
}

// The window's layout when the program starts at 144 and 192 DPI, against the one at 96.
TLayout ExpectScaledAtEveryDensity(const std::function<TLayout()>& layoutOfAStart) {
  TLayout at96 = layoutOfAStart();
  EXPECT_FALSE(at96.controls.empty());
  for (DWORD dpi : {144, 192}) {
    SCOPED_TRACE(std::to_string(dpi) + " DPI");
    TLogPixels density(dpi);
    ExpectScaled(at96, layoutOfAStart(), dpi);
  }
  return at96;
}

TEST(Density, TheConfigurationDialogScalesItsLayout) {
  TLayout at96 = ExpectScaledAtEveryDensity([] { return ConfigDialogLayout(); });
  SCOPED_TRACE("moved to a monitor of 192 DPI");
  ExpectScaled(at96, ConfigDialogLayout(192), 192);
}

TLayout MainWindowLayout() {
  TQuilloraProcess quillora(TestName());
  if (!quillora.Start()) return {};
  TLayout layout = LayoutOf(quillora.window);
  EXPECT_TRUE(quillora.Exit());
  return layout;
}

TEST(Density, TheMainWindowScalesItsLayout) { ExpectScaledAtEveryDensity(MainWindowLayout); }

}  // namespace
