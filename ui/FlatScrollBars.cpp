/*
 * Redraws a window's vertical and horizontal scroll bars over what its own procedure drew.
 * AfterMessage has to run once that procedure has handled a message: it reads both bars afresh,
 * compares them with the stored state, and calls Paint when something differs or the message draws
 * bars by default. Paint works from the stored state, so the refresh comes first.
 */
#include "FlatScrollBars.h"

#include <cstdio>
#include <cstring>

#include "GdiScope.h"
#include "Skin.h"
#include "Theme.h"

namespace {

constexpr LONG kBarObjects[2] = {OBJID_VSCROLL, OBJID_HSCROLL};

SCROLLBARINFO BarInfo(HWND hwnd, LONG object) {
  SCROLLBARINFO info{};
  info.cbSize = sizeof info;
  // A bar that cannot be queried counts as invisible, so Paint passes over it.
  if (!GetScrollBarInfo(hwnd, object, &info)) info.rgstate[0] = STATE_SYSTEM_INVISIBLE;
  return info;
}

bool Shown(const SCROLLBARINFO& info) { return !(info.rgstate[0] & (STATE_SYSTEM_INVISIBLE | STATE_SYSTEM_OFFSCREEN)); }

// Messages whose default handling draws the scroll bars even when nothing about them changed.
bool DrawsScrollBars(UINT msg) {
  switch (msg) {
    case WM_NCPAINT:
    case WM_PAINT:
    case WM_NCACTIVATE:
    case WM_NCMOUSEMOVE:
    case WM_NCMOUSELEAVE:
    case WM_NCLBUTTONDOWN:
    case WM_NCLBUTTONDBLCLK:
    case WM_NCLBUTTONUP:
    case WM_VSCROLL:
    case WM_HSCROLL:
    case WM_ENABLE:
    case WM_SETREDRAW:
    case WM_CAPTURECHANGED:
      return true;
    default:
      return false;
  }
}

}  // namespace

void TFlatScrollBars::AfterMessage(HWND hwnd, UINT msg, UINT dpi) {
  // The message just handled may have destroyed the window.
  if (!IsWindow(hwnd)) return;
  bool changed = false;
  for (int i = 0; i < 2; ++i) {
    SCROLLBARINFO now = BarInfo(hwnd, kBarObjects[i]);
    changed = changed || std::memcmp(&now, &bars[i], sizeof now) != 0;
    bars[i] = now;
  }
  if (changed || DrawsScrollBars(msg)) Paint(hwnd, dpi);
}

void TFlatScrollBars::Paint(HWND hwnd, UINT dpi) {
  if (!IsWindowVisible(hwnd) || (!Shown(bars[0]) && !Shown(bars[1]))) return;
  RECT window;
  GetWindowRect(hwnd, &window);
  TWindowDc dc(hwnd, TWindowDc::Whole);
  RECT rects[2];
  for (int i = 0; i < 2; ++i) {
    rects[i] = bars[i].rcScrollBar;
    // The bar rectangles come in screen coordinates, while the drawing counts from the window's
    // corner.
    OffsetRect(&rects[i], -window.left, -window.top);
    if (Shown(bars[i])) SkinScrollBar(dc.Get(), rects[i], bars[i], i == 0, dpi);
  }
  // The corner where both bars meet.
  if (Shown(bars[0]) && Shown(bars[1])) SkinFill(dc.Get(), {rects[0].left, rects[1].top, rects[0].right, rects[1].bottom}, Theme().Face);
}
