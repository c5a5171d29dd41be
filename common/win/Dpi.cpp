#include "Dpi.h"

// The density of the monitor the window is on. Systems before Windows 10 (1607) have one
// density for all monitors, which the screen reports.
UINT WindowDpi(HWND window) {
  using TGetDpiForWindow = UINT(WINAPI*)(HWND);
  static const auto getDpiForWindow =
      reinterpret_cast<TGetDpiForWindow>(reinterpret_cast<void*>(GetProcAddress(GetModuleHandleA("user32.dll"), "GetDpiForWindow")));
  UINT dpi = getDpiForWindow && window ? getDpiForWindow(window) : 0;
  if (dpi) return dpi;
  HDC screen = GetDC(nullptr);
  dpi = UINT(GetDeviceCaps(screen, LOGPIXELSX));
  ReleaseDC(nullptr, screen);
  return dpi ? dpi : kDesignDpi;
}
