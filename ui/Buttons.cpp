/*
 * Puts the theme's look on the system's button class, which goes on handling input, check state
 * and click notifications. Painting starts from Look, a snapshot read from the live window, then
 * fills the parent's face colour and draws on top of it. Messages reach the painted base first;
 * where the class may have drawn over the face, a redraw follows at once. Check boxes and radio
 * buttons share one Paint and differ in their mark.
 */
#include "Buttons.h"

#include "Skin.h"
#include "Theme.h"

namespace {

constexpr int kBoxSize = 13;  // check box and radio button mark
constexpr int kBoxTextGap = 4;

// Messages after which a button's own procedure may have drawn its classic face directly.
bool ButtonRedrawsAfter(UINT msg) {
  switch (msg) {
    case BM_SETCHECK:
    case BM_SETSTATE:
    case BM_SETSTYLE:
    case BM_CLICK:
    case WM_SETFOCUS:
    case WM_KILLFOCUS:
    case WM_ENABLE:
    case WM_SETTEXT:
    case WM_LBUTTONDOWN:
    case WM_LBUTTONUP:
    case WM_LBUTTONDBLCLK:
    case WM_KEYDOWN:
    case WM_KEYUP:
    case WM_CAPTURECHANGED:
    case WM_UPDATEUISTATE:
      return true;
    default:
      return false;
  }
}

}  // namespace

// A click as the user makes it, through the button's own message.
void TButtonControl::Click() { SendMessageA(Handle(), BM_CLICK, 0, 0); }

void TButtonControl::HandleCommand(WORD code) {
  if (code == BN_CLICKED && OnClick) OnClick();
}

LRESULT TButtonControl::HandleSubclassMessage(UINT msg, WPARAM wParam, LPARAM lParam) {
  HWND self = Handle();
  LRESULT result = TPaintedControl::HandleSubclassMessage(msg, wParam, lParam);
  // Handling the message may have destroyed the window, and Handle() is then null. Moves count
  // only while the button has the capture, when dragging in and out changes its pushed state.
  // RDW_UPDATENOW repaints before returning, so a classic face doesn't stay until the next paint
  // message.
  if (Handle() && (ButtonRedrawsAfter(msg) || (msg == WM_MOUSEMOVE && GetCapture() == self)))
    RedrawWindow(self, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
  return result;
}

TButtonLook TButtonControl::Look() const {
  LRESULT state = SendMessageA(Handle(), BM_GETSTATE, 0, 0);
  return {(state & BST_PUSHED) != 0, hot, GetFocus() == Handle(),
          (GetWindowLongA(Handle(), GWL_STYLE) & 0x0F) == BS_DEFPUSHBUTTON, Enabled()};
}

TControlClass TButton::Class() const { return {"Button", BS_PUSHBUTTON | WS_TABSTOP | WS_GROUP, 0, {75, 25}}; }

DWORD TButton::StyleOf(unsigned f) const { return (f & cfDefault) ? BS_DEFPUSHBUTTON : 0; }

void TButton::Paint(HDC dc, const RECT& client) {
  TButtonLook look = Look();
  SkinFill(dc, client, ParentFace());
  SkinPushButton(dc, client, look, Dpi());
  RECT r = client;
  if (look.pressed) OffsetRect(&r, Scale(1), Scale(1));
  SkinText(dc, Text(), r, TextColor(), DT_CENTER | DT_VCENTER | DT_SINGLELINE);
}

bool TCheckControl::Checked() const { return SendMessageA(Handle(), BM_GETCHECK, 0, 0) == BST_CHECKED; }
void TCheckControl::SetChecked(bool checked) {
  // BM_SETCHECK sends no BN_CLICKED, so OnClick is not raised; Click() does raise it.
  SendMessageA(Handle(), BM_SETCHECK, checked ? BST_CHECKED : BST_UNCHECKED, 0);
}

void TCheckControl::Created(const std::string& caption) {
  // The extra width is 13 + 4 + 2 = 19 designed pixels, passed unscaled because SizeToCaption
  // scales it. It has to match the offsets in Paint, or the caption is cut off.
  if (DesignedSize().cx == 0) SizeToCaption(caption, kBoxSize + kBoxTextGap + 2, false);
  if (flags & cfChecked) SetChecked(true);
}

void TCheckControl::Paint(HDC dc, const RECT& client) {
  TButtonLook look = Look();
  SkinFill(dc, client, ParentFace());
  int box = Scale(kBoxSize);
  // Centres the mark: in a height of 17 a box of 13 runs from 2 to 15.
  int top = (client.bottom - box) / 2;
  PaintMark(dc, {0, top, box, top + box}, Checked(), look);
  std::string caption = Text();
  RECT r{box + Scale(kBoxTextGap), 0, client.right, client.bottom};
  SkinText(dc, caption, r, TextColor(), DT_LEFT | DT_VCENTER | DT_SINGLELINE);
  if (!look.focused || (SendMessageA(Handle(), WM_QUERYUISTATE, 0, 0) & UISF_HIDEFOCUS)) return;
  RECT textRect = r;
  // DT_CALCRECT only measures and leaves the top where it was, so the focus rectangle is centred
  // by hand: a text 13 high in a client of 17 gets 1 to 16, one pixel beyond the text on each
  // side.
  DrawTextA(dc, caption.c_str(), -1, &textRect, DT_CALCRECT | DT_SINGLELINE);
  int h = textRect.bottom - textRect.top;
  textRect.top = (client.bottom - h) / 2 - 1;
  textRect.bottom = textRect.top + h + 2;
  textRect.left -= 1;
  textRect.right += 1;
  DrawFocusRect(dc, &textRect);
}

TControlClass TCheckBox::Class() const { return {"Button", BS_AUTOCHECKBOX | WS_TABSTOP | WS_GROUP, 0, {0, 17}}; }

void TCheckBox::PaintMark(HDC dc, const RECT& box, bool checked, const TButtonLook& look) {
  SkinCheckBox(dc, box, checked, look, Dpi());
}

TControlClass TRadioButton::Class() const { return {"Button", BS_AUTORADIOBUTTON, 0, {0, 17}}; }

// WS_GROUP starts a new group, which the radio buttons created after it join until the next
// control with that style. Without cfGroup on the first one, it would join the group before it.
DWORD TRadioButton::StyleOf(unsigned f) const { return (f & cfGroup) ? WS_GROUP | WS_TABSTOP : 0; }

void TRadioButton::PaintMark(HDC dc, const RECT& box, bool checked, const TButtonLook& look) {
  SkinRadioButton(dc, box, checked, look, Dpi());
}

TControlClass TSpeedButton::Class() const { return {"Button", BS_PUSHBUTTON | WS_TABSTOP | WS_GROUP, 0, {23, 22}}; }

void TSpeedButton::SetPicture(HBITMAP bitmap) {
  picture.Reset(bitmap);
  // The grey copy is made once here, so Paint only has to choose between the two.
  greyPicture.Reset(SkinGreyPicture(bitmap));
  Invalidate();
}

void TSpeedButton::Paint(HDC dc, const RECT& client) {
  TButtonLook look = Look();
  SkinFill(dc, client, ParentFace());
  SkinFlatButton(dc, client, look, Dpi());
  bool focusCue = look.focused && !(SendMessageA(Handle(), WM_QUERYUISTATE, 0, 0) & UISF_HIDEFOCUS);
  if (focusCue && look.enabled && !(look.hot || look.pressed)) SkinFrame(dc, client, Theme().Border, Scale(1));
  auto* shown = static_cast<HBITMAP>(look.enabled ? picture.Get() : greyPicture.Get());
  BITMAP info{};
  // With no picture set, the button stays a bare face.
  if (!shown || !GetObjectA(shown, sizeof info, &info)) return;
  int offset = look.pressed ? Scale(1) : 0;
  // Centred at its own size: a picture 16 wide in a client of 23 starts at 3, or at 4 while
  // pressed at 96 DPI.
  SkinPicture(dc, shown, (client.right - info.bmWidth) / 2 + offset, (client.bottom - info.bmHeight) / 2 + offset);
}
