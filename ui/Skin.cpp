/*
 * Draws the themed look with plain GDI: fills, frames, arrows and marks, and the buttons, boxes
 * and bars built from them. Straight-edged shapes go through SkinFill, and the larger parts are
 * layered in a fixed order, face first, then border, then ring or mark. Colours come from Theme()
 * and pens and brushes from its cache, so the drawing functions delete none of them.
 * TBufferedPaint redirects drawing to a memory bitmap: the caller draws on Dc(), and the
 * destructor copies the result to the target.
 */
#include "Skin.h"

#include <algorithm>
#include <vector>

#include "Dpi.h"
#include "Handle.h"
#include "Theme.h"

namespace {

// Moves each colour part num/den of the way from a to b in whole numbers: from 200 to 100 at 1/4
// gives 200 + (-100) * 1 / 4 = 175. A num of 0 gives exactly a and num equal to den exactly b; den
// must not be 0.
COLORREF Mix(COLORREF a, COLORREF b, int num, int den) {
  auto mix = [&](int ca, int cb) { return ca + (cb - ca) * num / den; };
  return RGB(mix(GetRValue(a), GetRValue(b)), mix(GetGValue(a), GetGValue(b)), mix(GetBValue(a), GetBValue(b)));
}

}  // namespace

// An opaque text output with no text paints just the rectangle in the background colour, so no
// brush is needed. The DC keeps that background colour afterwards.
void SkinFill(HDC dc, const RECT& r, COLORREF color) {
  SetBkColor(dc, color);
  ExtTextOutA(dc, 0, 0, ETO_OPAQUE, &r, nullptr, 0, nullptr);
}

void SkinFillGradient(HDC dc, const RECT& r, COLORREF top, COLORREF bottom) {
  int height = r.bottom - r.top;
  for (int y = 0; y < height; ++y) {
    RECT line{r.left, r.top + y, r.right, r.top + y + 1};
    // Dividing by height - 1 makes the last row exactly the bottom colour. A single row divides by
    // 1 instead of 0 and gets the top colour.
    SkinFill(dc, line, Mix(top, bottom, y, height > 1 ? height - 1 : 1));
  }
}

// Each pass draws a one-pixel ring one pixel further in, so a wider frame grows inwards and stays
// within r. Width 2 on a 10 by 10 rectangle covers the rings from 0 to 10 and from 1 to 9.
void SkinFrame(HDC dc, const RECT& r, COLORREF color, int width) {
  for (int i = 0; i < width; ++i) {
    RECT f{r.left + i, r.top + i, r.right - i, r.bottom - i};
    SkinFill(dc, {f.left, f.top, f.right, f.top + 1}, color);
    SkinFill(dc, {f.left, f.bottom - 1, f.right, f.bottom}, color);
    SkinFill(dc, {f.left, f.top, f.left + 1, f.bottom}, color);
    SkinFill(dc, {f.right - 1, f.top, f.right, f.bottom}, color);
  }
}

// RoundRect takes the width and height of the corner ellipse, so a radius argument of 8 gives
// corners that curve over 4 pixels.
void SkinRoundRect(HDC dc, const RECT& r, int radius, COLORREF pen, COLORREF brush, int line) {
  TSelectObject sp(dc, ThemePen(pen, line));
  TSelectObject sb(dc, ThemeBrush(brush));
  RoundRect(dc, r.left, r.top, r.right, r.bottom, radius, radius);
}

void SkinEllipse(HDC dc, const RECT& r, COLORREF pen, COLORREF brush, int line) {
  TSelectObject sp(dc, ThemePen(pen, line));
  TSelectObject sb(dc, ThemeBrush(brush));
  Ellipse(dc, r.left, r.top, r.right, r.bottom);
}

// A solid triangle of four designed rows (or columns), pointing its way, centred in r; each
// designed pixel is a block of the density's size.
void SkinArrow(HDC dc, const RECT& r, TArrowDirection direction, COLORREF color, UINT dpi) {
  const auto s = [dpi](int designed) { return ScaleToDpi(designed, dpi); };
  int cx = (r.left + r.right) / 2, cy = (r.top + r.bottom) / 2;
  for (int row = 0; row < 4; ++row) {
    // Row 0 runs from -3 to 4, seven designed pixels wide, and row 3 from 0 to 1, the single pixel
    // of the tip.
    int a = s(-3 + row), b = s(4 - row);  // the row's extent across the arrow
    // Both edges of a row are scaled, not its thickness: the far edge of one row is the same
    // scaled number as the near edge of the next, so rounding leaves no gap or overlap. Up and
    // Left count the rows the other way, which puts the tip at the opposite end.
    switch (direction) {
      case TArrowDirection::Down: SkinFill(dc, {cx + a, cy + s(-2 + row), cx + b, cy + s(-1 + row)}, color); break;
      case TArrowDirection::Up: SkinFill(dc, {cx + a, cy + s(1 - row), cx + b, cy + s(2 - row)}, color); break;
      case TArrowDirection::Right: SkinFill(dc, {cx + s(-2 + row), cy + a, cx + s(-1 + row), cy + b}, color); break;
      case TArrowDirection::Left: SkinFill(dc, {cx + s(1 - row), cy + a, cx + s(2 - row), cy + b}, color); break;
    }
  }
}

void SkinCheckMark(HDC dc, const RECT& box, COLORREF color, UINT dpi) {
  const auto s = [dpi](int designed) { return ScaleToDpi(designed, dpi); };
  // Seven columns, each three designed pixels high, form the mark. dy runs 0, 1, 2, 1, 0, -1, -2,
  // so the mark spans 3 to 10 both across and down, which is centred in a box of 13 designed
  // pixels.
  for (int i = 0; i < 7; ++i) {
    int dy = i < 3 ? i : 4 - i;  // down three pixels, then up four
    SkinFill(dc, {box.left + s(3 + i), box.top + s(5 + dy), box.left + s(4 + i), box.top + s(8 + dy)}, color);
  }
}

// The text is drawn in the font the caller has selected into the DC. The transparent mode keeps
// the background colour left by SkinFill from showing behind the letters. The rectangle is a copy,
// so a format that changes it does not reach the caller.
void SkinText(HDC dc, const std::string& text, RECT r, COLORREF color, UINT format) {
  SetBkMode(dc, TRANSPARENT);
  SetTextColor(dc, color);
  DrawTextA(dc, text.c_str(), static_cast<int>(text.size()), &r, format);
}

void SkinPushButton(HDC dc, const RECT& r, const TButtonLook& look, UINT dpi) {
  const TTheme& t = Theme();
  int line = ScaleToDpi(1, dpi);
  RECT inner{r.left + line, r.top + line, r.right - line, r.bottom - line};
  // A pressed button swaps the two ends of the gradient, which makes it look sunken; a disabled
  // one is flat whatever its other flags say.
  if (!look.enabled)
    SkinFill(dc, inner, t.Face);
  else if (look.pressed)
    SkinFillGradient(dc, inner, t.ButtonBottom, t.ButtonTop);
  else
    SkinFillGradient(dc, inner, t.ButtonTop, t.ButtonBottom);
  COLORREF border = look.enabled ? t.Border : t.DisabledBorder;
  {
    TSelectObject sp(dc, ThemePen(border, line));
    // The outline is drawn after the face, so it needs the hollow brush: a filled RoundRect would
    // cover the gradient.
    TSelectObject sb(dc, GetStockObject(NULL_BRUSH));
    int corner = ScaleToDpi(5, dpi);
    RoundRect(dc, r.left, r.top, r.right, r.bottom, corner, corner);
  }
  if (look.enabled && (look.hot || look.focused || look.isDefault)) {
    // The inner ring marks the button Enter would press (focused or default) or the hot one.
    COLORREF ring = look.hot ? t.ButtonHot : Mix(t.Border, t.Selection, 1, 2);
    // The ring lies on the outermost line of the inner rectangle, directly inside the border.
    // Being hot takes precedence over focus and default for its colour.
    SkinFrame(dc, inner, ring, line);
  }
}

void SkinCheckBox(HDC dc, const RECT& box, bool checked, const TButtonLook& look, UINT dpi) {
  const TTheme& t = Theme();
  int line = ScaleToDpi(1, dpi);
  SkinFrame(dc, box, look.enabled ? t.Border : t.DisabledBorder, line);
  RECT inner{box.left + line, box.top + line, box.right - line, box.bottom - line};
  if (look.pressed)
    SkinFill(dc, inner, t.DropButton);
  else if (look.enabled)
    SkinFillGradient(dc, inner, t.ButtonBottom, t.Field);
  else
    SkinFill(dc, inner, t.Face);
  // The hot ring shares the inner rectangle with the fill, so it has to follow it.
  if (look.hot && look.enabled) SkinFrame(dc, inner, t.ButtonHot, line);
  // The mark's offsets count from the outer box, border included, so box is passed here and not
  // inner.
  if (checked) SkinCheckMark(dc, box, look.enabled ? t.CheckMark : t.DisabledText, dpi);
}

void SkinRadioButton(HDC dc, const RECT& box, bool checked, const TButtonLook& look, UINT dpi) {
  const TTheme& t = Theme();
  int line = ScaleToDpi(1, dpi);
  COLORREF fill = look.pressed ? t.DropButton : (look.enabled ? t.Field : t.Face);
  // The outline itself takes the hot colour here, where the check box draws a second ring inside
  // its border.
  SkinEllipse(dc, box, look.hot && look.enabled ? t.ButtonHot : (look.enabled ? t.Border : t.DisabledBorder), fill,
              line);
  if (checked) {
    RECT dot = box;
    // Negative amounts shrink the rectangle on all four sides: at 96 DPI a box of 13 pixels leaves
    // a dot of 5.
    InflateRect(&dot, -ScaleToDpi(4, dpi), -ScaleToDpi(4, dpi));
    COLORREF c = look.enabled ? t.CheckMark : t.DisabledText;
    SkinEllipse(dc, dot, c, c, line);
  }
}

void SkinDropButton(HDC dc, const RECT& r, bool pressed, bool enabled, UINT dpi) {
  const TTheme& t = Theme();
  SkinFill(dc, r, pressed ? t.ButtonBottom : t.DropButton);
  SkinArrow(dc, r, TArrowDirection::Down, enabled ? RGB(0, 0, 0) : t.DisabledText, dpi);
}

void SkinTrackChannel(HDC dc, const RECT& r, bool enabled, UINT dpi) {
  const TTheme& t = Theme();
  SkinFill(dc, r, enabled ? t.Field : t.Face);
  SkinFrame(dc, r, enabled ? t.Border : t.DisabledBorder, ScaleToDpi(1, dpi));
}

void SkinTrackThumb(HDC dc, const RECT& r, bool hot, bool enabled, UINT dpi) {
  const TTheme& t = Theme();
  COLORREF fill = !enabled ? t.Face : (hot ? t.ButtonBottom : t.DropButton);
  SkinRoundRect(dc, r, ScaleToDpi(4, dpi), enabled ? t.Border : t.DisabledBorder, fill, ScaleToDpi(1, dpi));
}

// Without memory for the buffer, painting goes straight to the target.
TBufferedPaint::TBufferedPaint(HDC target, const RECT& r)
    : target(target), rect(r), memory(CreateCompatibleDC(target)),
      bitmap(CreateCompatibleBitmap(target, r.right - r.left, r.bottom - r.top)) {
  // An empty selected is the sign that there is no buffer: Dc() then returns the target, and the
  // destructor has nothing to copy.
  if (!memory || !bitmap) return;
  selected.emplace(memory.Get(), bitmap.Get());
  // Shifts the origin so that callers draw in the target's own coordinates. With r starting at
  // (10, 20), a pixel drawn at (10, 20) lands at (0, 0) of the bitmap, which is only as large as
  // r.
  SetWindowOrgEx(memory.Get(), r.left, r.top, nullptr);
}

TBufferedPaint::~TBufferedPaint() {
  if (!selected) return;
  // The source position is rect.left, rect.top as well, because the memory DC's origin was shifted
  // by the constructor.
  BitBlt(target, rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top, memory.Get(), rect.left,
         rect.top, SRCCOPY);
  // The bitmap has to leave the DC before it is deleted, as GDI does not delete a bitmap that is
  // still selected.
  selected.reset();
}

void SkinFlatButton(HDC dc, const RECT& r, const TButtonLook& look, UINT dpi) {
  const TTheme& t = Theme();
  // In the idle or disabled state nothing is drawn, so the caller must have painted the background
  // already.
  if (!look.enabled || !(look.hot || look.pressed)) return;
  SkinFill(dc, r, look.pressed ? t.ButtonBottom : t.DropButton);
  SkinFrame(dc, r, t.Border, ScaleToDpi(1, dpi));
}

void SkinPicture(HDC dc, HBITMAP picture, int x, int y) {
  BITMAP info{};
  // GetObjectA also returns 0 for a handle that is no longer valid, and then nothing is drawn.
  if (!picture || !GetObjectA(picture, sizeof info, &info)) return;
  TMemoryDC source(CreateCompatibleDC(dc));
  TSelectObject sp(source.Get(), picture);
  if (info.bmBitsPixel != 32) {
    BitBlt(dc, x, y, info.bmWidth, info.bmHeight, source.Get(), 0, 0, SRCCOPY);
    return;
  }
  // The constant alpha of 255 leaves the blending to the alpha of each pixel.
  BLENDFUNCTION blend{AC_SRC_OVER, 0, 255, AC_SRC_ALPHA};
  AlphaBlend(dc, x, y, info.bmWidth, info.bmHeight, source.Get(), 0, 0, info.bmWidth, info.bmHeight, blend);
}

// Each premultiplied pixel becomes its luminance moved half-way to full light; as the colour
// parts never exceed alpha, neither does the grey.
HBITMAP SkinGreyPicture(HBITMAP picture) {
  BITMAP info{};
  if (!picture || !GetObjectA(picture, sizeof info, &info) || info.bmBitsPixel != 32) return nullptr;
  BITMAPINFO format{};
  format.bmiHeader.biSize = sizeof format.bmiHeader;
  format.bmiHeader.biWidth = info.bmWidth;
  // A negative height asks for rows from the top down. The same header serves for reading and for
  // the new bitmap, so the rows can be copied across unchanged.
  format.bmiHeader.biHeight = -info.bmHeight;
  format.bmiHeader.biPlanes = 1;
  format.bmiHeader.biBitCount = 32;
  format.bmiHeader.biCompression = BI_RGB;
  // Rows of 32-bit pixels need no padding, so the size is simply width times height times 4.
  std::vector<BYTE> pixels(static_cast<size_t>(info.bmWidth) * info.bmHeight * 4);
  TMemoryDC dc(CreateCompatibleDC(nullptr));
  if (!GetDIBits(dc.Get(), picture, 0, info.bmHeight, pixels.data(), &format, DIB_RGB_COLORS)) return nullptr;
  for (size_t i = 0; i < pixels.size(); i += 4) {
    int alpha = pixels[i + 3];
    // The bytes lie in the order blue, green, red, alpha. The weights 29, 150 and 77 add up to
    // 256, so the shift by 8 brings the sum back to the range of one byte.
    int luminance = (pixels[i] * 29 + pixels[i + 1] * 150 + pixels[i + 2] * 77) >> 8;
    // With alpha 200 and luminance 100 the grey is 100 + 100 / 2 = 150. A fully transparent pixel
    // stays 0.
    auto grey = static_cast<BYTE>(luminance + (alpha - luminance) / 2);
    pixels[i] = pixels[i + 1] = pixels[i + 2] = grey;
  }
  void* bits = nullptr;
  HBITMAP copy = CreateDIBSection(dc.Get(), &format, DIB_RGB_COLORS, &bits, nullptr, 0);
  if (copy) std::copy(pixels.begin(), pixels.end(), static_cast<BYTE*>(bits));
  // The new bitmap belongs to the caller, who must delete it.
  return copy;
}

void SkinScrollBar(HDC dc, const RECT& bar, const SCROLLBARINFO& info, bool vertical, UINT dpi) {
  const TTheme& t = Theme();
  // Element 0 of rgstate describes the scroll bar as a whole; the later ones describe its parts.
  bool enabled = !(info.rgstate[0] & STATE_SYSTEM_UNAVAILABLE);
  SkinFill(dc, bar, t.Face);
  // The parts along the bar, from its start: a part from a to b becomes a rectangle.
  auto part = [&](int a, int b) {
    return vertical ? RECT{bar.left, bar.top + a, bar.right, bar.top + b} : RECT{bar.left + a, bar.top, bar.left + b, bar.bottom};
  };
  int length = vertical ? bar.bottom - bar.top : bar.right - bar.left;
  // On a very short bar the two arrow boxes share the length instead of overlapping: with a length
  // of 20 and buttons of 17, each gets 10.
  int button = std::min(static_cast<int>(info.dxyLineButton), length / 2);
  COLORREF edge = enabled ? t.Border : t.DisabledBorder, arrow = enabled ? t.Text : t.DisabledText;
  auto box = [&](const RECT& r) {
    SkinFill(dc, r, t.DropButton);
    SkinFrame(dc, r, edge, ScaleToDpi(1, dpi));
  };
  RECT first = part(0, button), last = part(length - button, length);
  box(first);
  box(last);
  SkinArrow(dc, first, vertical ? TArrowDirection::Up : TArrowDirection::Left, arrow, dpi);
  SkinArrow(dc, last, vertical ? TArrowDirection::Down : TArrowDirection::Right, arrow, dpi);
  // A disabled bar shows no thumb, nor does one whose thumb has no extent.
  if (enabled && info.xyThumbBottom > info.xyThumbTop) box(part(info.xyThumbTop, info.xyThumbBottom));
}
