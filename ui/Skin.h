#pragma once
#include <windows.h>

#include <optional>
#include <string>

#include "GdiScope.h"
#include "Handle.h"

// Drawing primitives of the themed look; every themed control and the skinned frame use them.
// Lines are as wide as the caller says (a designed one-pixel line scaled to the density); the
// parts take the density of the window they are drawn in and scale their designed lines,
// corners and marks to it.
void SkinFill(HDC dc, const RECT& r, COLORREF color);
void SkinFillGradient(HDC dc, const RECT& r, COLORREF top, COLORREF bottom);
void SkinFrame(HDC dc, const RECT& r, COLORREF color, int width);
void SkinRoundRect(HDC dc, const RECT& r, int radius, COLORREF pen, COLORREF brush, int line);
void SkinEllipse(HDC dc, const RECT& r, COLORREF pen, COLORREF brush, int line);
enum class TArrowDirection { Up, Down, Left, Right };
void SkinArrow(HDC dc, const RECT& r, TArrowDirection direction, COLORREF color, UINT dpi);
void SkinCheckMark(HDC dc, const RECT& box, COLORREF color, UINT dpi);
void SkinText(HDC dc, const std::string& text, RECT r, COLORREF color, UINT format);

struct TButtonLook {
  bool pressed, hot, focused, isDefault, enabled;
};
void SkinPushButton(HDC dc, const RECT& r, const TButtonLook& look, UINT dpi);
void SkinCheckBox(HDC dc, const RECT& box, bool checked, const TButtonLook& look, UINT dpi);
void SkinRadioButton(HDC dc, const RECT& box, bool checked, const TButtonLook& look, UINT dpi);
void SkinDropButton(HDC dc, const RECT& r, bool pressed, bool enabled, UINT dpi);
void SkinTrackChannel(HDC dc, const RECT& r, bool enabled, UINT dpi);
void SkinTrackThumb(HDC dc, const RECT& r, bool hot, bool enabled, UINT dpi);
// A flat button: no frame until the mouse is over it or it is pressed.
void SkinFlatButton(HDC dc, const RECT& r, const TButtonLook& look, UINT dpi);
// A scroll bar in the flat look: track, arrow boxes and thumb as the bar's information gives
// them (bar in the DC's coordinates; thumb positions counted from the bar's start).
void SkinScrollBar(HDC dc, const RECT& bar, const SCROLLBARINFO& info, bool vertical, UINT dpi);
// A picture at (x, y): a 32-bit one blended by its premultiplied alpha, any other copied.
void SkinPicture(HDC dc, HBITMAP picture, int x, int y);
// A new picture of the same size: the picture in light grey, alpha kept; null if it has no
// 32-bit pixels.
HBITMAP SkinGreyPicture(HBITMAP picture);

// Paints into a memory bitmap and copies it to the target at the end, so themed controls
// repaint without flicker.
class TBufferedPaint {
public:
  TBufferedPaint(HDC target, const RECT& r);
  ~TBufferedPaint();
  TBufferedPaint(const TBufferedPaint&) = delete;
  TBufferedPaint& operator=(const TBufferedPaint&) = delete;
  HDC Dc() const { return selected ? memory.Get() : target; }

private:
  HDC target;
  RECT rect;
  TMemoryDC memory;
  TGdiObject bitmap;
  std::optional<TSelectObject> selected;
};
