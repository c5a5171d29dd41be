#pragma once
#include <windows.h>

// Paints a window's standard scroll bars again in the flat look whenever the window's own
// procedure may have drawn them: after a message that draws the frame or scrolls, and after
// any message that changed a bar's range, position or state; drawn at the window's density.
class TFlatScrollBars {
public:
  void AfterMessage(HWND hwnd, UINT msg, UINT dpi);

private:
  void Paint(HWND hwnd, UINT dpi);
  SCROLLBARINFO bars[2]{};  // vertical, horizontal, as last painted
};
