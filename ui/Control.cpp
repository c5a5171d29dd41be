#include "Control.h"

#include <commctrl.h>

#include <stdexcept>

#include "ErrorHook.h"
#include "GdiScope.h"
#include "Skin.h"
#include "Theme.h"
#include "Window.h"

TControl::~TControl() {
  if (hwnd) {
    RemoveWindowSubclass(hwnd, &TControl::SubclassProc, 0);
    DestroyWindow(hwnd);
  }
}

namespace {

RECT ScaleRect(const RECT& r, UINT dpi) {
  return {ScaleToDpi(r.left, dpi), ScaleToDpi(r.top, dpi), ScaleToDpi(r.right, dpi), ScaleToDpi(r.bottom, dpi)};
}

// The themed frame over the whole border, in the border colour or the disabled one.
void PaintThemedFrame(HWND hwnd, int width) {
  TWindowDc dc(hwnd, TWindowDc::Whole);
  RECT w;
  GetWindowRect(hwnd, &w);
  const TTheme& t = Theme();
  SkinFrame(dc.Get(), {0, 0, w.right - w.left, w.bottom - w.top}, IsWindowEnabled(hwnd) ? t.Border : t.DisabledBorder,
            width);
}

}  // namespace

// Width or height 0 in a table means "as the kind's default"; kinds that size themselves to
// their caption do so in Created.
void TControl::Create(HWND parent, int id, const std::string& caption, RECT area, unsigned newFlags, UINT newDpi) {
  TControlClass info = Class();
  flags = newFlags;
  frame = info.frame;
  bold = flags & cfBold;
  dpi = newDpi;
  designedSize = {area.right - area.left, area.bottom - area.top};
  if (area.right == area.left) area.right = area.left + info.defaultSize.cx;
  if (area.bottom == area.top) area.bottom = area.top + info.defaultSize.cy;
  designed = area;
  area = ScaleRect(designed, dpi);
  bounds = area;
  if (!info.name) return;  // a shape: its parent draws it
  DWORD style = WS_CHILD | info.style | StyleOf(flags);
  if (!(flags & cfHidden)) style |= WS_VISIBLE;
  if (flags & cfDisabled) style |= WS_DISABLED;
  hwnd = CreateWindowExA(info.exStyle, info.name, WindowText(caption).c_str(), style, area.left, area.top,
                         area.right - area.left, WindowHeight(area.bottom - area.top), parent,
                         reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), GetModuleHandleA(nullptr), nullptr);
  if (!hwnd) throw std::runtime_error("The control \"" + caption + "\" could not be created.");
  SetWindowSubclass(hwnd, &TControl::SubclassProc, 0, reinterpret_cast<DWORD_PTR>(this));
  // The frame was sized by the system before the subclass could see it.
  if (frame) SetWindowPos(hwnd, nullptr, 0, 0, 0, 0, SWP_FRAMECHANGED | SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
  ApplyFont();
  Created(caption);
}

void TControl::ApplyFont() {
  font.Reset(ThemeCreateFont(Theme().ControlFont, bold, underline, dpi));
  SendMessageA(hwnd, WM_SETFONT, reinterpret_cast<WPARAM>(font.Get()), TRUE);
}

void TControl::SetDpi(UINT newDpi) {
  if (newDpi == dpi) return;
  dpi = newDpi;
  bounds = ScaleRect(designed, dpi);
  if (!hwnd) return;
  SetWindowPos(hwnd, nullptr, bounds.left, bounds.top, bounds.right - bounds.left,
               WindowHeight(bounds.bottom - bounds.top), SWP_NOZORDER | SWP_NOACTIVATE | SWP_FRAMECHANGED);
  ApplyFont();
  if (captionFit) SizeToCaption(Text(), captionFit->extraWidth, captionFit->fitHeight);
  DpiChanged();
  Invalidate();
}

// A caption-sized control keeps its designed height unless fitHeight asks for the text's.
void TControl::SizeToCaption(const std::string& caption, int extraWidth, bool fitHeight) {
  captionFit = TCaptionFit{extraWidth, fitHeight};
  extraWidth = Scale(extraWidth);
  RECT r{0, 0, 0, 0};
  {
    TWindowDc dc(hwnd);
    TSelectObject sf(dc.Get(), Font());
    DrawTextA(dc.Get(), caption.empty() ? " " : caption.c_str(), -1, &r, DT_CALCRECT | DT_SINGLELINE);
  }
  int height = fitHeight ? r.bottom : bounds.bottom - bounds.top;
  bounds.right = bounds.left + r.right + extraWidth;
  bounds.bottom = bounds.top + height;
  SetWindowPos(hwnd, nullptr, 0, 0, r.right + extraWidth, height, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
}

void TControl::Invalidate() {
  if (hwnd) InvalidateRect(hwnd, nullptr, FALSE);
}

std::string TControl::Text() const { return HwndGetText(hwnd); }
void TControl::SetText(const std::string& text) {
  HwndSetText(hwnd, text);
  Invalidate();
}
bool TControl::Enabled() const { return IsWindowEnabled(hwnd); }
void TControl::SetEnabled(bool enabled) {
  EnableWindow(hwnd, enabled);
  Invalidate();
}
bool TControl::Visible() const { return IsWindowVisible(hwnd); }
void TControl::SetVisible(bool visible) { ShowWindow(hwnd, visible ? SW_SHOW : SW_HIDE); }
void TControl::SetFocus() { ::SetFocus(hwnd); }

void TControl::SetFontStyle(bool newBold, bool newUnderline) {
  bold = newBold;
  underline = newUnderline;
  ApplyFont();
  Invalidate();
}

namespace {
constexpr char kFaceProperty[] = "QuilloraFace";
}

// Stored one above the colour, so that black is told apart from no declaration.
void TControl::DeclareFace(HWND parent, COLORREF face) {
  SetPropA(parent, kFaceProperty, reinterpret_cast<HANDLE>(static_cast<UINT_PTR>(face) + 1));
}

COLORREF TControl::ParentFace() const {
  auto declared = reinterpret_cast<UINT_PTR>(GetPropA(GetParent(hwnd), kFaceProperty));
  return declared ? static_cast<COLORREF>(declared - 1) : Theme().Face;
}

HBRUSH TControl::HandleCtlColor(HDC dc) {
  const TTheme& t = Theme();
  SetTextColor(dc, IsWindowEnabled(hwnd) ? t.Text : t.DisabledText);
  SetBkColor(dc, ParentFace());
  return ThemeBrush(ParentFace());
}

LRESULT TControl::Default(UINT msg, WPARAM wParam, LPARAM lParam) { return DefSubclassProc(hwnd, msg, wParam, lParam); }

LRESULT CALLBACK TControl::SubclassProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam, UINT_PTR,
                                        DWORD_PTR refData) {
  auto* self = reinterpret_cast<TControl*>(refData);
  if (msg == WM_NCDESTROY) {
    RemovePropA(hwnd, kFaceProperty);
    RemoveWindowSubclass(hwnd, &TControl::SubclassProc, 0);
    self->hwnd = nullptr;
    return DefSubclassProc(hwnd, msg, wParam, lParam);
  }
  try {
    return self->HandleSubclassMessage(msg, wParam, lParam);
  } catch (...) {
    ReportCurrentException();
    return DefSubclassProc(hwnd, msg, wParam, lParam);
  }
}

// The system sizes its border by its own measures, which need not follow the density: the client
// area is moved in or out on every side by what the system's border (measured at the left, where
// no scroll bar lies) misses of the themed frame's width at the density.
void TControl::FitFrame(RECT& client, const RECT& window) const {
  int missing = Scale(frame) - (client.left - window.left);
  client.left += missing;
  client.top += missing;
  client.right -= missing;
  client.bottom -= missing;
}

// Every kind reports the mouse coming and going; a kind with a themed frame sizes and draws it.
LRESULT TControl::HandleSubclassMessage(UINT msg, WPARAM wParam, LPARAM lParam) {
  if (frame && msg == WM_NCCALCSIZE) {
    RECT* client = wParam ? &reinterpret_cast<NCCALCSIZE_PARAMS*>(lParam)->rgrc[0] : reinterpret_cast<RECT*>(lParam);
    RECT window = *client;
    LRESULT result = Default(msg, wParam, lParam);
    FitFrame(*client, window);
    return result;
  }
  if (frame && msg == WM_NCPAINT) {
    LRESULT result = Default(msg, wParam, lParam);
    PaintThemedFrame(hwnd, Scale(frame));
    return result;
  }
  if (msg == WM_MOUSEMOVE && !hot) {
    hot = true;
    TRACKMOUSEEVENT tme{};
    tme.cbSize = sizeof tme;
    tme.dwFlags = TME_LEAVE;
    tme.hwndTrack = hwnd;
    TrackMouseEvent(&tme);
    if (OnMouseEnter) OnMouseEnter();
  } else if (msg == WM_MOUSELEAVE) {
    hot = false;
    if (OnMouseLeave) OnMouseLeave();
  }
  return Default(msg, wParam, lParam);
}

COLORREF TPaintedControl::TextColor() const { return Enabled() ? Theme().Text : Theme().DisabledText; }

LRESULT TPaintedControl::HandleSubclassMessage(UINT msg, WPARAM wParam, LPARAM lParam) {
  switch (msg) {
    case WM_PAINT: {
      TPaintDc paint(Handle());
      RECT client;
      GetClientRect(Handle(), &client);
      TBufferedPaint buffer(paint.Get(), client);
      TSelectObject sf(buffer.Dc(), Font());
      Paint(buffer.Dc(), client);
      return 0;
    }
    case WM_ERASEBKGND:
      return 1;
    case WM_MOUSEMOVE:
      if (!hot) Invalidate();
      break;
    case WM_MOUSELEAVE:
      Invalidate();
      break;
    default:
      break;
  }
  return TControl::HandleSubclassMessage(msg, wParam, lParam);
}
