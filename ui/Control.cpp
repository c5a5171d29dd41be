#include "Control.h"

#include <commctrl.h>

#include <algorithm>
#include <stdexcept>

#include "ErrorHook.h"
#include "Skin.h"
#include "Theme.h"
#include "Window.h"

namespace {

constexpr int kBoxSize = 13;      // check box and radio button mark
constexpr int kBoxTextGap = 4;
constexpr int kDropListHeight = 160;  // height of a drop-down list's open list

bool IsButtonKind(TControlKind kind) {
  return kind == TControlKind::Button || kind == TControlKind::CheckBox || kind == TControlKind::RadioButton;
}

// Kinds whose whole face the subclass paints; the class's own drawing never shows.
bool IsSelfPainted(TControlKind kind) {
  switch (kind) {
    case TControlKind::Button:
    case TControlKind::CheckBox:
    case TControlKind::RadioButton:
    case TControlKind::ProgressBar:
    case TControlKind::Label:
    case TControlKind::Swatch:
    case TControlKind::ImagePanel:
      return true;
    default:
      return false;
  }
}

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

struct TKindInfo {
  TControlKind kind;
  const char* className;
  DWORD style;
  DWORD exStyle;
  SIZE defaultSize;
};

constexpr TKindInfo kKinds[] = {
    {TControlKind::Button, "Button", BS_PUSHBUTTON | WS_TABSTOP | WS_GROUP, 0, {75, 25}},
    {TControlKind::CheckBox, "Button", BS_AUTOCHECKBOX | WS_TABSTOP | WS_GROUP, 0, {0, 17}},
    {TControlKind::RadioButton, "Button", BS_AUTORADIOBUTTON, 0, {0, 17}},
    {TControlKind::Edit, "Edit", WS_BORDER | ES_AUTOHSCROLL | WS_TABSTOP | WS_GROUP, 0, {121, 21}},
    {TControlKind::ComboBox, "ComboBox",
     CBS_DROPDOWNLIST | CBS_OWNERDRAWFIXED | CBS_HASSTRINGS | WS_VSCROLL | WS_TABSTOP | WS_GROUP, 0, {145, 21}},
    {TControlKind::ListView, WC_LISTVIEWA, LVS_REPORT | LVS_SHOWSELALWAYS | LVS_SINGLESEL | WS_TABSTOP | WS_GROUP,
     WS_EX_CLIENTEDGE, {121, 97}},
    {TControlKind::TrackBar, TRACKBAR_CLASSA, TBS_HORZ | TBS_AUTOTICKS | TBS_BOTTOM | TBS_FIXEDLENGTH | WS_TABSTOP | WS_GROUP, 0,
     {150, 21}},
    {TControlKind::ProgressBar, PROGRESS_CLASSA, 0, 0, {150, 16}},
    {TControlKind::Label, "Static", SS_LEFT | SS_NOTIFY | WS_GROUP, 0, {0, 0}},
    {TControlKind::Swatch, "Static", SS_LEFT | WS_GROUP, 0, {49, 19}},
    {TControlKind::ImagePanel, "Static", SS_LEFT | WS_CLIPCHILDREN | WS_GROUP, 0, {185, 41}},
};

const TKindInfo* FindKind(TControlKind kind) {
  for (const auto& info : kKinds)
    if (info.kind == kind) return &info;
  return nullptr;
}

SIZE MeasureText(HWND hwnd, HFONT font, const std::string& text) {
  HDC dc = GetDC(hwnd);
  RECT r{0, 0, 0, 0};
  {
    TSelectObject sf(dc, font);
    DrawTextA(dc, text.empty() ? " " : text.c_str(), -1, &r, DT_CALCRECT | DT_SINGLELINE);
  }
  ReleaseDC(hwnd, dc);
  return {r.right - r.left, r.bottom - r.top};
}

}  // namespace

const char* ControlClassName(TControlKind kind) {
  const TKindInfo* info = FindKind(kind);
  return info ? info->className : nullptr;
}

bool ControlIsWindow(TControlKind kind) { return FindKind(kind) != nullptr; }

SIZE ControlDefaultSize(TControlKind kind) {
  const TKindInfo* info = FindKind(kind);
  return info ? info->defaultSize : SIZE{0, 0};
}

TControl::~TControl() {
  if (hwnd) {
    RemoveWindowSubclass(hwnd, &TControl::SubclassProc, 0);
    DestroyWindow(hwnd);
  }
}

// Width or height 0 in a table means "as the kind's default"; labels, check boxes and radio
// buttons then size themselves to their caption.
void TControl::Create(TControlKind newKind, HWND parent, int id, const std::string& caption, RECT bounds,
                      unsigned newFlags) {
  const TKindInfo* info = FindKind(newKind);
  if (!info) return;
  kind = newKind;
  flags = newFlags;
  bold = flags & cfBold;
  DWORD style = WS_CHILD | info->style;
  if (!(flags & cfHidden)) style |= WS_VISIBLE;
  if (flags & cfDisabled) style |= WS_DISABLED;
  if (kind == TControlKind::Button && (flags & cfDefault)) style |= BS_DEFPUSHBUTTON;
  if (kind == TControlKind::RadioButton && (flags & cfGroup)) style |= WS_GROUP | WS_TABSTOP;
  bool isCombo = kind == TControlKind::ComboBox;
  std::string windowText = isCombo ? std::string() : caption;
  int width = bounds.right - bounds.left, height = bounds.bottom - bounds.top;
  if (height == 0) height = info->defaultSize.cy;
  if (width == 0) width = info->defaultSize.cx;
  hwnd = CreateWindowExA(info->exStyle, info->className, windowText.c_str(), style, bounds.left, bounds.top,
                         width, isCombo ? height + kDropListHeight : height, parent,
                         reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), GetModuleHandleA(nullptr), nullptr);
  if (!hwnd) throw std::runtime_error("The control \"" + caption + "\" could not be created.");
  SetWindowSubclass(hwnd, &TControl::SubclassProc, 0, reinterpret_cast<DWORD_PTR>(this));
  ApplyFont();
  if (kind == TControlKind::Label || kind == TControlKind::CheckBox || kind == TControlKind::RadioButton) {
    if (bounds.right == bounds.left || (kind == TControlKind::Label && bounds.bottom == bounds.top)) {
      SIZE text = MeasureText(hwnd, static_cast<HFONT>(font.Get()), caption);
      int extra = kind == TControlKind::Label ? 0 : kBoxSize + kBoxTextGap + 2;
      int h = kind == TControlKind::Label ? text.cy : height;
      SetWindowPos(hwnd, nullptr, 0, 0, text.cx + extra, h, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    }
  }
  if (isCombo) {
    size_t start = 0;
    while (start < caption.size()) {
      size_t end = caption.find('\n', start);
      if (end == std::string::npos) end = caption.size();
      std::string item = caption.substr(start, end - start);
      SendMessageA(hwnd, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(item.c_str()));
      start = end + 1;
    }
  }
  if (flags & cfChecked) SendMessageA(hwnd, BM_SETCHECK, BST_CHECKED, 0);
  // A short thumb leaves room below it for the ticks within the designed height.
  if (kind == TControlKind::TrackBar) SendMessageA(hwnd, TBM_SETTHUMBLENGTH, std::max(height / 2 + 2, 8), 0);
  if (kind == TControlKind::ListView)
    SendMessageA(hwnd, LVM_SETEXTENDEDLISTVIEWSTYLE, LVS_EX_FULLROWSELECT, LVS_EX_FULLROWSELECT);
}

void TControl::ApplyFont() {
  font.Reset(ThemeCreateFont(Theme().ControlFont, bold, underline));
  SendMessageA(hwnd, WM_SETFONT, reinterpret_cast<WPARAM>(font.Get()), TRUE);
}

std::string TControl::Text() const { return HwndGetText(hwnd); }
void TControl::SetText(const std::string& text) {
  HwndSetText(hwnd, text);
  InvalidateRect(hwnd, nullptr, FALSE);
}
bool TControl::Enabled() const { return IsWindowEnabled(hwnd); }
void TControl::SetEnabled(bool enabled) {
  EnableWindow(hwnd, enabled);
  InvalidateRect(hwnd, nullptr, FALSE);
}
bool TControl::Visible() const { return IsWindowVisible(hwnd); }
void TControl::SetVisible(bool visible) { ShowWindow(hwnd, visible ? SW_SHOW : SW_HIDE); }
void TControl::SetFocus() { ::SetFocus(hwnd); }

void TControl::SetFontStyle(bool newBold, bool newUnderline) {
  bold = newBold;
  underline = newUnderline;
  ApplyFont();
  InvalidateRect(hwnd, nullptr, FALSE);
}

// A click as the user makes it: buttons through their own message, labels through OnClick.
void TControl::Click() {
  if (IsButtonKind(kind))
    SendMessageA(hwnd, BM_CLICK, 0, 0);
  else if (OnClick)
    OnClick();
}

bool TControl::Checked() const { return SendMessageA(hwnd, BM_GETCHECK, 0, 0) == BST_CHECKED; }
void TControl::SetChecked(bool checked) { SendMessageA(hwnd, BM_SETCHECK, checked ? BST_CHECKED : BST_UNCHECKED, 0); }
int TControl::ItemIndex() const { return static_cast<int>(SendMessageA(hwnd, CB_GETCURSEL, 0, 0)); }
void TControl::SetItemIndex(int index) { SendMessageA(hwnd, CB_SETCURSEL, index, 0); }
int TControl::ItemCount() const {
  if (kind == TControlKind::ListView) return static_cast<int>(SendMessageA(hwnd, LVM_GETITEMCOUNT, 0, 0));
  return static_cast<int>(SendMessageA(hwnd, CB_GETCOUNT, 0, 0));
}

int TControl::Position() const {
  if (kind == TControlKind::TrackBar) return static_cast<int>(SendMessageA(hwnd, TBM_GETPOS, 0, 0));
  return static_cast<int>(SendMessageA(hwnd, PBM_GETPOS, 0, 0));
}

void TControl::SetPosition(int position) {
  if (kind == TControlKind::TrackBar)
    SendMessageA(hwnd, TBM_SETPOS, TRUE, position);
  else
    SendMessageA(hwnd, PBM_SETPOS, position, 0);
}

void TControl::SetRange(int minimum, int maximum) {
  if (kind == TControlKind::TrackBar) {
    SendMessageA(hwnd, TBM_SETRANGEMIN, FALSE, minimum);
    SendMessageA(hwnd, TBM_SETRANGEMAX, TRUE, maximum);
  } else {
    SendMessageA(hwnd, PBM_SETRANGE32, minimum, maximum);
  }
}

void TControl::SetTrackSteps(int lineSize, int pageSize, int tickFrequency) {
  SendMessageA(hwnd, TBM_SETLINESIZE, 0, lineSize);
  SendMessageA(hwnd, TBM_SETPAGESIZE, 0, pageSize);
  SendMessageA(hwnd, TBM_SETTICFREQ, tickFrequency, 0);
}

void TControl::AddColumn(const std::string& caption, int width) {
  LVCOLUMNA column{};
  column.mask = LVCF_TEXT | LVCF_WIDTH;
  column.pszText = const_cast<char*>(caption.c_str());
  column.cx = width;
  int count = Header_GetItemCount(ListView_GetHeader(hwnd));
  SendMessageA(hwnd, LVM_INSERTCOLUMNA, count, reinterpret_cast<LPARAM>(&column));
}

int TControl::AddItem(const std::string& text) {
  LVITEMA item{};
  item.mask = LVIF_TEXT;
  item.iItem = ItemCount();
  item.pszText = const_cast<char*>(text.c_str());
  return static_cast<int>(SendMessageA(hwnd, LVM_INSERTITEMA, 0, reinterpret_cast<LPARAM>(&item)));
}

void TControl::SetItemText(int item, int subItem, const std::string& text) {
  LVITEMA lv{};
  lv.iSubItem = subItem;
  lv.pszText = const_cast<char*>(text.c_str());
  SendMessageA(hwnd, LVM_SETITEMTEXTA, item, reinterpret_cast<LPARAM>(&lv));
}

std::string TControl::ItemText(int item, int subItem) const {
  char buffer[1024] = "";
  LVITEMA lv{};
  lv.iSubItem = subItem;
  lv.pszText = buffer;
  lv.cchTextMax = sizeof buffer;
  LRESULT length = SendMessageA(hwnd, LVM_GETITEMTEXTA, item, reinterpret_cast<LPARAM>(&lv));
  return std::string(buffer, static_cast<size_t>(std::max<LRESULT>(length, 0)));
}

void TControl::DeleteItem(int item) { SendMessageA(hwnd, LVM_DELETEITEM, item, 0); }
void TControl::Clear() {
  if (kind == TControlKind::ListView)
    SendMessageA(hwnd, LVM_DELETEALLITEMS, 0, 0);
  else if (kind == TControlKind::ComboBox)
    SendMessageA(hwnd, CB_RESETCONTENT, 0, 0);
}

int TControl::SelectedIndex() const {
  return static_cast<int>(SendMessageA(hwnd, LVM_GETNEXTITEM, static_cast<WPARAM>(-1), LVNI_SELECTED));
}

void TControl::SetSelectedIndex(int item) {
  LVITEMA lv{};
  lv.stateMask = LVIS_SELECTED | LVIS_FOCUSED;
  SendMessageA(hwnd, LVM_SETITEMSTATE, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>(&lv));
  if (item < 0) return;
  lv.state = LVIS_SELECTED | LVIS_FOCUSED;
  SendMessageA(hwnd, LVM_SETITEMSTATE, item, reinterpret_cast<LPARAM>(&lv));
  SendMessageA(hwnd, LVM_ENSUREVISIBLE, item, FALSE);
}

void TControl::SetPicture(HBITMAP bitmap, bool tiled) {
  picture.Reset(bitmap);
  pictureTiled = tiled;
  InvalidateRect(hwnd, nullptr, FALSE);
}

void TControl::SetColor(COLORREF value) {
  color = value;
  InvalidateRect(hwnd, nullptr, FALSE);
}

void TControl::HandleCommand(WORD code) {
  switch (kind) {
    case TControlKind::Button:
    case TControlKind::CheckBox:
    case TControlKind::RadioButton:
      if (code == BN_CLICKED && OnClick) OnClick();
      break;
    case TControlKind::Label:
      if (code == STN_CLICKED && OnClick) OnClick();
      break;
    case TControlKind::Edit:
      if (code == EN_CHANGE && OnChange) OnChange();
      break;
    case TControlKind::ComboBox:
      if (code == CBN_SELCHANGE && OnChange) OnChange();
      break;
    default:
      break;
  }
}

void TControl::HandleScroll() {
  if (kind == TControlKind::TrackBar && OnChange) OnChange();
}

// Track bars and list views are drawn through custom draw: the class keeps its layout and
// hit testing, we only paint the parts in the theme's colours.
bool TControl::HandleNotify(NMHDR* header, LRESULT& result) {
  if (header->code != static_cast<UINT>(NM_CUSTOMDRAW)) return false;
  auto* cd = reinterpret_cast<NMCUSTOMDRAW*>(header);
  const TTheme& t = Theme();
  if (cd->dwDrawStage == CDDS_PREPAINT) {
    result = CDRF_NOTIFYITEMDRAW;
    return true;
  }
  if (kind == TControlKind::TrackBar && cd->dwDrawStage == CDDS_ITEMPREPAINT) {
    bool enabled = IsWindowEnabled(hwnd);
    if (cd->dwItemSpec == TBCD_CHANNEL) {
      SkinTrackChannel(cd->hdc, cd->rc, enabled);
      result = CDRF_SKIPDEFAULT;
      return true;
    }
    if (cd->dwItemSpec == TBCD_THUMB) {
      SkinFill(cd->hdc, cd->rc, t.Face);
      SkinTrackThumb(cd->hdc, cd->rc, cd->uItemState & CDIS_HOT, enabled);
      result = CDRF_SKIPDEFAULT;
      return true;
    }
    result = CDRF_DODEFAULT;
    return true;
  }
  if (kind == TControlKind::ListView && cd->dwDrawStage == CDDS_ITEMPREPAINT) {
    auto* lcd = reinterpret_cast<NMLVCUSTOMDRAW*>(cd);
    bool selected = SendMessageA(hwnd, LVM_GETITEMSTATE, cd->dwItemSpec, LVIS_SELECTED) & LVIS_SELECTED;
    if (selected) {
      lcd->clrText = t.SelectionText;
      lcd->clrTextBk = t.Selection;
      cd->uItemState &= ~(CDIS_SELECTED | CDIS_FOCUS);
    }
    result = CDRF_DODEFAULT;
    return true;
  }
  return false;
}

HBRUSH TControl::HandleCtlColor(HDC dc) {
  const TTheme& t = Theme();
  static HBRUSH faceBrush = nullptr;
  static HBRUSH fieldBrush = nullptr;
  static COLORREF faceColor = 0, fieldColor = 0;
  // Brushes live for the program's life; they are rebuilt only when the theme changed.
  if (!faceBrush || faceColor != t.Face) {
    if (faceBrush) DeleteObject(faceBrush);
    faceBrush = CreateSolidBrush(t.Face);
    faceColor = t.Face;
  }
  if (!fieldBrush || fieldColor != t.Field) {
    if (fieldBrush) DeleteObject(fieldBrush);
    fieldBrush = CreateSolidBrush(t.Field);
    fieldColor = t.Field;
  }
  SetTextColor(dc, IsWindowEnabled(hwnd) ? t.Text : t.DisabledText);
  if (kind == TControlKind::Edit || kind == TControlKind::ListView) {
    SetBkColor(dc, t.Field);
    return fieldBrush;
  }
  SetBkColor(dc, t.Face);
  return faceBrush;
}

// Items of drop-down lists: the selected one in the selection colour with white text.
void TControl::DrawItem(const DRAWITEMSTRUCT& item) {
  const TTheme& t = Theme();
  bool selected = item.itemState & ODS_SELECTED;
  bool enabled = !(item.itemState & ODS_DISABLED);
  if (!enabled) selected = false;
  SkinFill(item.hDC, item.rcItem, selected ? t.Selection : t.Field);
  if (item.itemID == static_cast<UINT>(-1)) return;
  char text[256] = "";
  LRESULT length = SendMessageA(hwnd, CB_GETLBTEXTLEN, item.itemID, 0);
  if (length >= 0 && length < static_cast<LRESULT>(sizeof text))
    SendMessageA(hwnd, CB_GETLBTEXT, item.itemID, reinterpret_cast<LPARAM>(text));
  RECT r = item.rcItem;
  r.left += 3;
  TSelectObject sf(item.hDC, font.Get());
  SkinText(item.hDC, text, r, !enabled ? t.DisabledText : (selected ? t.SelectionText : t.Text),
           DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX);
}

LRESULT CALLBACK TControl::SubclassProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam, UINT_PTR,
                                        DWORD_PTR refData) {
  auto* self = reinterpret_cast<TControl*>(refData);
  if (msg == WM_NCDESTROY) {
    RemoveWindowSubclass(hwnd, &TControl::SubclassProc, 0);
    self->hwnd = nullptr;
    return DefSubclassProc(hwnd, msg, wParam, lParam);
  }
  try {
    return self->HandleSubclassMessage(msg, wParam, lParam);
  } catch (...) {
    // Exceptions never cross the window procedure; the error box shows them.
    ReportCurrentException();
    return DefSubclassProc(hwnd, msg, wParam, lParam);
  }
}

LRESULT TControl::HandleSubclassMessage(UINT msg, WPARAM wParam, LPARAM lParam) {
  HWND self = hwnd;
  switch (msg) {
    case WM_PAINT:
      if (IsSelfPainted(kind)) {
        PAINTSTRUCT ps;
        HDC dc = BeginPaint(self, &ps);
        Paint(dc);
        EndPaint(self, &ps);
        return 0;
      }
      if (kind == TControlKind::ComboBox) {
        // The class paints its field (through our item drawing); the frame and the drop-down
        // button are painted over it in the theme's colours.
        LRESULT r = DefSubclassProc(self, msg, wParam, lParam);
        HDC dc = GetDC(self);
        Paint(dc);
        ReleaseDC(self, dc);
        return r;
      }
      break;
    case WM_ERASEBKGND:
      if (IsSelfPainted(kind)) return 1;
      break;
    case WM_NCPAINT:
      if (kind == TControlKind::Edit || kind == TControlKind::ListView) {
        LRESULT r = DefSubclassProc(self, msg, wParam, lParam);
        HDC dc = GetWindowDC(self);
        RECT w;
        GetWindowRect(self, &w);
        RECT frame{0, 0, w.right - w.left, w.bottom - w.top};
        const TTheme& t = Theme();
        SkinFrame(dc, frame, IsWindowEnabled(self) ? t.Border : t.DisabledBorder,
                  kind == TControlKind::ListView ? 2 : 1);
        ReleaseDC(self, dc);
        return r;
      }
      break;
    case WM_SETCURSOR:
      if (flags & cfLink) {
        SetCursor(LoadCursor(nullptr, IDC_HAND));
        return TRUE;
      }
      break;
    case WM_MOUSEMOVE:
      if (!hot) {
        hot = true;
        TRACKMOUSEEVENT tme{};
        tme.cbSize = sizeof tme;
        tme.dwFlags = TME_LEAVE;
        tme.hwndTrack = self;
        TrackMouseEvent(&tme);
        if (IsSelfPainted(kind)) InvalidateRect(self, nullptr, FALSE);
        if (OnMouseEnter) OnMouseEnter();
      }
      break;
    case WM_MOUSELEAVE:
      hot = false;
      if (IsSelfPainted(kind)) InvalidateRect(self, nullptr, FALSE);
      if (OnMouseLeave) OnMouseLeave();
      break;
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
      // A panel hands its children's notifications on to the form that owns the controls.
      if (kind == TControlKind::ImagePanel) return SendMessageA(GetAncestor(self, GA_ROOT), msg, wParam, lParam);
      break;
    default:
      break;
  }
  LRESULT result = DefSubclassProc(self, msg, wParam, lParam);
  if (hwnd && IsSelfPainted(kind) && (ButtonRedrawsAfter(msg) || (msg == WM_MOUSEMOVE && GetCapture() == self)))
    RedrawWindow(self, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
  if (hwnd && kind == TControlKind::ComboBox &&
      (msg == WM_SETFOCUS || msg == WM_KILLFOCUS || msg == WM_ENABLE || msg == CB_SETCURSEL || msg == WM_LBUTTONUP))
    RedrawWindow(self, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
  return result;
}

// The face of the self-painted kinds, and the frame and button of drop-down lists.
void TControl::Paint(HDC target) {
  const TTheme& t = Theme();
  RECT client;
  GetClientRect(hwnd, &client);
  bool enabled = IsWindowEnabled(hwnd);
  if (kind == TControlKind::ComboBox) {
    COMBOBOXINFO info{};
    info.cbSize = sizeof info;
    if (!GetComboBoxInfo(hwnd, &info)) return;
    SkinFrame(target, client, enabled ? t.Border : t.DisabledBorder);
    SkinFrame(target, {client.left + 1, client.top + 1, client.right - 1, client.bottom - 1}, t.Field);
    RECT button{info.rcButton.left, client.top + 1, client.right - 1, client.bottom - 1};
    SkinDropButton(target, button, info.stateButton & STATE_SYSTEM_PRESSED, enabled);
    return;
  }
  TBufferedPaint buffer(target, client);
  HDC dc = buffer.Dc();
  TSelectObject sf(dc, font.Get());
  COLORREF back = (flags & cfWhite) ? t.Field : t.Face;
  SkinFill(dc, client, back);
  std::string caption = Text();
  LRESULT state = IsButtonKind(kind) ? SendMessageA(hwnd, BM_GETSTATE, 0, 0) : 0;
  bool focused = GetFocus() == hwnd;
  TButtonLook look{(state & BST_PUSHED) != 0, hot, focused,
                   (GetWindowLongA(hwnd, GWL_STYLE) & 0x0F) == BS_DEFPUSHBUTTON, enabled};
  COLORREF textColor = enabled ? t.Text : t.DisabledText;
  switch (kind) {
    case TControlKind::Button: {
      SkinPushButton(dc, client, look);
      RECT r = client;
      if (look.pressed) OffsetRect(&r, 1, 1);
      SkinText(dc, caption, r, textColor, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
      break;
    }
    case TControlKind::CheckBox:
    case TControlKind::RadioButton: {
      int top = (client.bottom - kBoxSize) / 2;
      RECT box{0, top, kBoxSize, top + kBoxSize};
      bool checked = (state & BST_CHECKED) != 0;
      if (kind == TControlKind::CheckBox)
        SkinCheckBox(dc, box, checked, look);
      else
        SkinRadioButton(dc, box, checked, look);
      RECT r{kBoxSize + kBoxTextGap, 0, client.right, client.bottom};
      SkinText(dc, caption, r, textColor, DT_LEFT | DT_VCENTER | DT_SINGLELINE);
      if (focused && SendMessageA(hwnd, WM_QUERYUISTATE, 0, 0) & UISF_HIDEFOCUS) break;
      if (focused) {
        RECT textRect = r;
        DrawTextA(dc, caption.c_str(), -1, &textRect, DT_CALCRECT | DT_SINGLELINE);
        int h = textRect.bottom - textRect.top;
        textRect.top = (client.bottom - h) / 2 - 1;
        textRect.bottom = textRect.top + h + 2;
        textRect.left -= 1;
        textRect.right += 1;
        DrawFocusRect(dc, &textRect);
      }
      break;
    }
    case TControlKind::ProgressBar: {
      int low = static_cast<int>(SendMessageA(hwnd, PBM_GETRANGE, TRUE, 0));
      int high = static_cast<int>(SendMessageA(hwnd, PBM_GETRANGE, FALSE, 0));
      int pos = static_cast<int>(SendMessageA(hwnd, PBM_GETPOS, 0, 0));
      int span = high > low ? high - low : 1;
      int percent = std::clamp((pos - low) * 100 / span, 0, 100);
      SkinFill(dc, client, t.Field);
      RECT inner{client.left + 1, client.top + 1, client.right - 1, client.bottom - 1};
      RECT bar = inner;
      bar.right = inner.left + (inner.right - inner.left) * percent / 100;
      SkinFill(dc, bar, t.Selection);
      SkinFrame(dc, client, t.Border);
      // The caption is white over the bar and dark beside it.
      std::string label = std::to_string(percent) + "%";
      HRGN clip = CreateRectRgnIndirect(&bar);
      SelectClipRgn(dc, clip);
      SkinText(dc, label, client, t.SelectionText, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
      SetRectRgn(clip, bar.right, inner.top, inner.right, inner.bottom);
      SelectClipRgn(dc, clip);
      SkinText(dc, label, client, t.Text, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
      SelectClipRgn(dc, nullptr);
      DeleteObject(clip);
      break;
    }
    case TControlKind::Label:
      SkinText(dc, caption, client, !enabled ? t.DisabledText : ((flags & cfLink) ? t.Link : t.Text),
               DT_LEFT | DT_TOP | DT_WORDBREAK);
      break;
    case TControlKind::Swatch:
      SkinRoundRect(dc, client, 8, RGB(0, 0, 0), color);
      break;
    case TControlKind::ImagePanel:
      if (picture) {
        BITMAP info{};
        GetObjectA(picture.Get(), sizeof info, &info);
        HDC source = CreateCompatibleDC(dc);
        HGDIOBJ old = SelectObject(source, picture.Get());
        int stepX = pictureTiled && info.bmWidth > 0 ? info.bmWidth : client.right + 1;
        int stepY = pictureTiled && info.bmHeight > 0 ? info.bmHeight : client.bottom + 1;
        for (int y = 0; y < client.bottom; y += stepY)
          for (int x = 0; x < client.right; x += stepX) BitBlt(dc, x, y, info.bmWidth, info.bmHeight, source, 0, 0, SRCCOPY);
        SelectObject(source, old);
        DeleteDC(source);
      }
      break;
    default:
      break;
  }
}
