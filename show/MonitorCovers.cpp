/*
 * Keeps popup windows over the secondary monitors: Cover collects the monitors' rectangles,
 * destroys the earlier windows and makes new ones, which paint their colour whenever Windows asks
 * for the background.
 */
#include "MonitorCovers.h"

#include "Skin.h"

class TMonitorCovers::TCover : public TWindow {
public:
  TCover(HWND owner, RECT bounds, COLORREF color, std::optional<BYTE> alpha) : color(color) {
    CreateHandle(WS_EX_TOPMOST | WS_EX_TOOLWINDOW | WS_EX_NOACTIVATE | (alpha ? WS_EX_LAYERED : 0), "", WS_POPUP,
                 bounds, owner);
    // A layered window stays invisible until its attributes are set, so this call must accompany
    // WS_EX_LAYERED above.
    if (alpha) SetLayeredWindowAttributes(Handle(), 0, *alpha, LWA_ALPHA);
    ShowWindow(Handle(), SW_SHOWNOACTIVATE);
  }
  ~TCover() override { DestroyHandle(); }

private:
  bool HandleMessage(TMessage& m) override {
    if (m.msg != WM_ERASEBKGND) return false;
    RECT r;
    GetClientRect(Handle(), &r);
    SkinFill(reinterpret_cast<HDC>(m.wParam), r, color);
    m.result = 1;
    return true;
  }
  COLORREF color;
};

TMonitorCovers::TMonitorCovers(HWND coversOwner, COLORREF coverColor, std::optional<BYTE> coverAlpha)
    : owner(coversOwner), color(coverColor), alpha(coverAlpha) {}

// Defaulted here, where TCover is complete, because unique_ptr needs the full type to delete a
// cover.
TMonitorCovers::~TMonitorCovers() = default;

namespace {

BOOL CALLBACK CollectSecondary(HMONITOR monitor, HDC, LPRECT, LPARAM list) {
  MONITORINFO info{sizeof info};
  // A monitor whose details cannot be read stays uncovered, and the enumeration goes on to the
  // next.
  if (GetMonitorInfoA(monitor, &info) && !(info.dwFlags & MONITORINFOF_PRIMARY))
    reinterpret_cast<std::vector<RECT>*>(list)->push_back(info.rcMonitor);
  return TRUE;
}

}  // namespace

void TMonitorCovers::Cover() {
  std::vector<RECT> monitors;
  EnumDisplayMonitors(nullptr, nullptr, &CollectSecondary, reinterpret_cast<LPARAM>(&monitors));
  covers.clear();
  for (const RECT& r : monitors) covers.push_back(std::make_unique<TCover>(owner, r, color, alpha));
}
