#pragma once
#include <windows.h>

// Pixel density in dots per inch; the designed layouts are those of 96 (100 %).
constexpr UINT kDesignDpi = 96;
UINT WindowDpi(HWND window);
inline int ScaleToDpi(int designed, UINT dpi) { return MulDiv(designed, int(dpi), int(kDesignDpi)); }
