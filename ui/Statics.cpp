/*
 * Implements the controls that mostly show something: captions, links, a colour swatch, a picture
 * panel and shapes without a window. The windowed ones are system "Static" windows that paint
 * themselves in Paint, filling the background first. Clicks reach a label as a command code and
 * end in OnClick; a link adds the keyboard way to the same handler. The panel stands between its
 * children and the owning window and passes their messages up, while the shapes draw on their
 * parent's DC within their own bounds.
 */
#include "Statics.h"

#include "GdiScope.h"
#include "Skin.h"
#include "Theme.h"

// Without SS_NOTIFY a static window sends no STN_CLICKED, and HandleCommand would have no click to
// report.
TControlClass TLabel::Class() const { return {"Static", SS_LEFT | SS_NOTIFY | WS_GROUP, 0, {0, 0}}; }

void TLabel::Created(const std::string& caption) {
  // One missing dimension is enough to have the label sized to its caption.
  if (DesignedSize().cx == 0 || DesignedSize().cy == 0) SizeToCaption(caption, 0, true);
}

void TLabel::Click() {
  if (OnClick) OnClick();
}

void TLabel::HandleCommand(WORD code) {
  if (code == STN_CLICKED && OnClick) OnClick();
}

// Paint asks for the colour through this virtual method, so a link changes its colour without
// repeating the text drawing.
COLORREF TLabel::CaptionColor() const { return TextColor(); }

void TLabel::Paint(HDC dc, const RECT& client) {
  SkinFill(dc, client, ParentFace());
  SkinText(dc, Text(), client, CaptionColor(), DT_LEFT | DT_TOP | DT_WORDBREAK);
}

TControlClass TLinkLabel::Class() const {
  TControlClass c = TLabel::Class();
  c.style |= WS_TABSTOP;
  return c;
}

COLORREF TLinkLabel::CaptionColor() const { return Enabled() ? Theme().Link : Theme().DisabledText; }

// Enter is the link's own while it has the focus, instead of the form's default command.
LRESULT TLinkLabel::HandleSubclassMessage(UINT msg, WPARAM wParam, LPARAM lParam) {
  switch (msg) {
    case WM_SETCURSOR:
      SetCursor(LoadCursorA(nullptr, IDC_HAND));
      // TRUE ends the processing of the message, so the default handling does not put the arrow
      // back.
      return TRUE;
    case WM_GETDLGCODE: {
      // The message pointer is null when the dialog code is asked for in general. Only for a
      // pending Enter does DLGC_WANTMESSAGE claim the key, which then arrives below as WM_KEYDOWN;
      // Tab and the other keys keep the label's usual answer.
      auto* key = reinterpret_cast<const MSG*>(lParam);
      bool enter = key && key->message == WM_KEYDOWN && key->wParam == VK_RETURN;
      return (enter ? DLGC_WANTMESSAGE : 0) | TLabel::HandleSubclassMessage(msg, wParam, lParam);
    }
    case WM_KEYDOWN:
      if (wParam == VK_RETURN || wParam == VK_SPACE) {
        Click();
        return 0;
      }
      break;
    // The dotted frame is part of Paint, so gaining or losing the focus needs a repaint.
    case WM_SETFOCUS:
    case WM_KILLFOCUS:
      Invalidate();
      break;
  }
  return TLabel::HandleSubclassMessage(msg, wParam, lParam);
}

void TLinkLabel::Paint(HDC dc, const RECT& client) {
  TLabel::Paint(dc, client);
  // Windows can hide focus cues until the keyboard is used; the window's UI state tells whether
  // they are hidden now.
  bool focusCue = GetFocus() == Handle() && !(SendMessageA(Handle(), WM_QUERYUISTATE, 0, 0) & UISF_HIDEFOCUS);
  // DrawFocusRect inverts pixels, so it must come after the label has filled its background; a
  // second call on the same pixels would erase the frame.
  if (focusCue) DrawFocusRect(dc, &client);
}

TControlClass TSwatch::Class() const { return {"Static", SS_LEFT | WS_GROUP, 0, {49, 19}}; }

void TSwatch::SetColor(COLORREF value) {
  color = value;
  Invalidate();
}

void TSwatch::Paint(HDC dc, const RECT& client) {
  // The rounded shape leaves the corners uncovered, so they get the parent's face first.
  SkinFill(dc, client, ParentFace());
  SkinRoundRect(dc, client, Scale(8), RGB(0, 0, 0), color, Scale(1));
}

TControlClass TImagePanel::Class() const { return {"Static", SS_LEFT | WS_CLIPCHILDREN | WS_GROUP, 0, {185, 41}}; }

// The panel's children fill their faces with the panel's.
void TImagePanel::Created(const std::string&) { DeclareFace(Handle(), Face()); }

COLORREF TImagePanel::Face() const { return (flags & cfWhite) ? Theme().Field : Theme().Face; }

void TImagePanel::SetPicture(HBITMAP bitmap, bool tile) {
  // The panel takes over the bitmap, so the caller must not delete it.
  picture.Reset(bitmap);
  tiled = tile;
  Invalidate();
}

// A panel hands its children's notifications on to the window that owns the controls.
LRESULT TImagePanel::HandleSubclassMessage(UINT msg, WPARAM wParam, LPARAM lParam) {
  switch (msg) {
    case WM_COMMAND:
    case WM_NOTIFY:
    case WM_DRAWITEM:
    case WM_MEASUREITEM:
    case WM_HSCROLL:
    case WM_VSCROLL:
    case WM_CTLCOLORSTATIC:
    case WM_CTLCOLOREDIT:
    case WM_CTLCOLORBTN:
    case WM_CTLCOLORLISTBOX:
      // The parent's result is returned too: for the WM_CTLCOLOR messages it is the brush the
      // child is painted with.
      return SendMessageA(GetParent(Handle()), msg, wParam, lParam);
    default:
      return TPaintedControl::HandleSubclassMessage(msg, wParam, lParam);
  }
}

void TImagePanel::Paint(HDC dc, const RECT& client) {
  SkinFill(dc, client, Face());
  if (!picture) return;
  BITMAP info{};
  GetObjectA(picture.Get(), sizeof info, &info);
  TMemoryDC source(CreateCompatibleDC(dc));
  TSelectObject sp(source.Get(), picture.Get());
  // Untiled, the step exceeds the client area, so each loop runs once. Tiled, a picture 64 wide in
  // a panel 185 wide is drawn at 0, 64 and 128. A picture size of 0 falls back to the large step,
  // as a step of 0 would loop forever.
  int stepX = tiled && info.bmWidth > 0 ? info.bmWidth : client.right + 1;
  int stepY = tiled && info.bmHeight > 0 ? info.bmHeight : client.bottom + 1;
  for (int y = 0; y < client.bottom; y += stepY)
    for (int x = 0; x < client.right; x += stepX) BitBlt(dc, x, y, info.bmWidth, info.bmHeight, source.Get(), 0, 0, SRCCOPY);
}

void TFrameShape::PaintOnParent(HDC dc) { SkinFrame(dc, Bounds(), Theme().Border, Scale(1)); }

void TLineShape::PaintOnParent(HDC dc) {
  const RECT& r = Bounds();
  SkinFill(dc, {r.left, r.top, r.right, r.top + Scale(1)}, Theme().Border);
}

void TShadowShape::PaintOnParent(HDC dc) { SkinRoundRect(dc, Bounds(), Scale(8), Theme().Shadow, Theme().Shadow, Scale(1)); }
