#include "Form.h"

#include <commctrl.h>
#include <windowsx.h>

#include "Application.h"
#include "PopupMenu.h"
#include "Skin.h"
#include "Theme.h"

namespace {

constexpr int kButtonSize = 13;
constexpr int kButtonGap = 6;
constexpr int kButtonMargin = 8;
constexpr char kFormProp[] = "QuilloraForm";

RECT CenteredBounds(int width, int height, HWND owner) {
  RECT area;
  if (owner && IsWindowVisible(owner) && !IsIconic(owner)) {
    GetWindowRect(owner, &area);
  } else {
    SystemParametersInfoA(SPI_GETWORKAREA, 0, &area, 0);
  }
  int left = area.left + ((area.right - area.left) - width) / 2;
  int top = area.top + ((area.bottom - area.top) - height) / 2;
  return {left, top, left + width, top + height};
}

}  // namespace

TForm* TForm::FromHandle(HWND hwnd) { return static_cast<TForm*>(GetPropA(hwnd, kFormProp)); }

void TForm::CreateForm(const std::string& caption, int clientWidth, int clientHeight, TFormStyle formStyle,
                       HWND owner) {
  style = formStyle;
  if (!borderColor) borderColor = Theme().BorderHidden;
  int width = clientWidth + 2 * kBorder, height = clientHeight + kTitleHeight + 2 * kBorder;
  DWORD ws = WS_POPUP | WS_CLIPCHILDREN | WS_SYSMENU;
  if (style.minimizeButton) ws |= WS_MINIMIZEBOX;
  DWORD exStyle = WS_EX_CONTROLPARENT | (owner ? 0 : WS_EX_APPWINDOW);
  CreateHandle(exStyle, caption, ws, CenteredBounds(width, height, owner), owner);
  SetPropA(Handle(), kFormProp, this);
  // The system menu keeps only what a fixed-size window can do.
  HMENU menu = GetSystemMenu(Handle(), FALSE);
  DeleteMenu(menu, SC_SIZE, MF_BYCOMMAND);
  DeleteMenu(menu, SC_MAXIMIZE, MF_BYCOMMAND);
  if (!style.minimizeButton) DeleteMenu(menu, SC_MINIMIZE, MF_BYCOMMAND);
  tooltip = CreateWindowExA(WS_EX_TOPMOST, TOOLTIPS_CLASSA, nullptr, WS_POPUP | TTS_ALWAYSTIP | TTS_NOPREFIX, 0, 0,
                            0, 0, Handle(), nullptr, GetModuleHandleA(nullptr), nullptr);
}

// A form without frame inside another program's window, filling its client area.
void TForm::CreateChildForm(const std::string& caption, HWND host) {
  framed = false;
  RECT r{};
  GetClientRect(host, &r);
  CreateHandle(WS_EX_CONTROLPARENT, caption, WS_CHILD | WS_CLIPCHILDREN, r, host);
  SetPropA(Handle(), kFormProp, this);
}

TControl& TForm::AddControl(TControlKind kind, TControl* member, int row, const char* caption, RECT bounds,
                            unsigned flags, const char* hint, HWND parent) {
  if (!member) {
    unnamed.push_back(std::make_unique<TControl>());
    member = unnamed.back().get();
  }
  int id = kFirstControlId + row;
  member->Create(kind, parent, id, caption ? caption : "", bounds, flags);
  controls[row] = member;
  if (flags & cfDefault) defaultId = id;
  if (flags & cfCancel) cancelId = id;
  if (hint && *hint && tooltip) {
    TOOLINFOA ti{};
    ti.cbSize = sizeof ti;
    ti.uFlags = TTF_IDISHWND | TTF_SUBCLASS;
    ti.hwnd = Handle();
    ti.uId = reinterpret_cast<UINT_PTR>(member->Handle());
    ti.lpszText = const_cast<char*>(hint);
    SendMessageA(tooltip, TTM_ADDTOOLA, 0, reinterpret_cast<LPARAM>(&ti));
  }
  return *member;
}

TControl* TForm::ControlFromId(int id) const {
  int row = id - kFirstControlId;
  if (row < 0 || row >= static_cast<int>(controls.size())) return nullptr;
  return controls[row];
}

TControl* TForm::ControlFromHandle(HWND child) const {
  if (!child) return nullptr;
  TControl* control = ControlFromId(GetDlgCtrlID(child));
  return control && control->Handle() == child ? control : nullptr;
}

void TForm::Show() {
  if (!HandleAllocated()) return;
  ShowWindow(Handle(), SW_SHOWNORMAL);
  if (framed) SetForegroundWindow(Handle());
  UpdateWindow(Handle());
  if (!shownOnce) {
    shownOnce = true;
    FormShow();
  }
}

void TForm::Hide() {
  if (HandleAllocated()) ShowWindow(Handle(), SW_HIDE);
}

void TForm::Close() {
  if (HandleAllocated()) SendMessageA(Handle(), WM_CLOSE, 0, 0);
}

// Runs the form as a modal window over its owner: the owner is disabled until the form is
// closed or a handler sets a modal result.
int TForm::ShowModal() {
  HWND owner = GetWindow(Handle(), GW_OWNER);
  modal = true;
  modalResult = mrNone;
  if (owner) EnableWindow(owner, FALSE);
  Show();
  Application().RunModalLoop([this] { return modalResult != mrNone || !HandleAllocated(); });
  if (owner) {
    EnableWindow(owner, TRUE);
    SetActiveWindow(owner);
  }
  Hide();
  modal = false;
  return modalResult == mrNone ? mrCancel : modalResult;
}

std::string TForm::Caption() const { return HwndGetText(Handle()); }

void TForm::SetCaption(const std::string& caption) {
  HwndSetText(Handle(), caption);
  PaintFrame();
}

void TForm::SetBorderColor(COLORREF color) {
  borderColor = color;
  if (HandleAllocated()) PaintFrame();
}

// Enter presses the focused push button, else the default one; Esc the cancel button.
void TForm::ClickButton(int id) {
  TControl* control = ControlFromId(id);
  if (control && control->Enabled() && control->Visible()) control->Click();
}

RECT TForm::TitleButtonRect(THit which) const {
  RECT window;
  GetWindowRect(Handle(), &window);
  int width = window.right - window.left;
  int top = kBorder + (kTitleHeight - kButtonSize) / 2;
  int left = kBorder + kButtonMargin;
  if (which == THit::ControlBox) {
    int right = width - kBorder - kButtonMargin;
    return style.controlBox ? RECT{right - kButtonSize, top, right, top + kButtonSize} : RECT{};
  }
  if (which == THit::Close) return style.closeButton ? RECT{left, top, left + kButtonSize, top + kButtonSize} : RECT{};
  if (style.closeButton) left += kButtonSize + kButtonGap;
  if (which == THit::Minimize && style.minimizeButton) return {left, top, left + kButtonSize, top + kButtonSize};
  return {};
}

TForm::THit TForm::HitTitleButton(POINT p) const {
  for (THit which : {THit::Close, THit::Minimize, THit::ControlBox}) {
    RECT r = TitleButtonRect(which);
    InflateRect(&r, 2, 2);
    if (PtInRect(&r, p)) return which;
  }
  return THit::None;
}

// The frame: border in the border colour, title bar as a light pinstriped gradient with the
// round title buttons and the bold caption centred.
void TForm::PaintFrame() {
  if (!HandleAllocated()) return;
  const TTheme& t = Theme();
  RECT window;
  GetWindowRect(Handle(), &window);
  RECT all{0, 0, window.right - window.left, window.bottom - window.top};
  HDC target = GetWindowDC(Handle());
  RECT title{kBorder, kBorder, all.right - kBorder, kBorder + kTitleHeight};
  {
    TBufferedPaint buffer(target, {0, 0, all.right, kBorder + kTitleHeight});
    HDC dc = buffer.Dc();
    SkinFillGradient(dc, title, t.TitleTop, t.TitleBottom);
    for (int y = title.top + 1; y < title.bottom - 1; y += 2) {
      RECT stripe{title.left, y, title.right, y + 1};
      SkinFill(dc, stripe, RGB((GetRValue(t.TitleStripe) + GetRValue(t.TitleBottom)) / 2,
                               (GetGValue(t.TitleStripe) + GetGValue(t.TitleBottom)) / 2,
                               (GetBValue(t.TitleStripe) + GetBValue(t.TitleBottom)) / 2));
    }
    SkinFill(dc, {title.left, title.bottom - 1, title.right, title.bottom}, t.MenuFrame);
    struct {
      THit which;
      COLORREF color;
    } buttons[] = {{THit::Close, t.CloseButton}, {THit::Minimize, t.MinimizeButton},
                   {THit::ControlBox, t.ControlBoxButton}};
    for (const auto& b : buttons) {
      RECT r = TitleButtonRect(b.which);
      if (IsRectEmpty(&r)) continue;
      COLORREF fill = active ? b.color : t.TitleStripe;
      bool down = pressed == b.which && pressedInside;
      SkinEllipse(dc, r, RGB(GetRValue(fill) * 3 / 4, GetGValue(fill) * 3 / 4, GetBValue(fill) * 3 / 4),
                  down ? RGB(GetRValue(fill) * 3 / 4, GetGValue(fill) * 3 / 4, GetBValue(fill) * 3 / 4) : fill);
      // A highlight dot gives the buttons their glassy look.
      RECT shine{r.left + 4, r.top + 2, r.right - 4, r.top + 5};
      if (active && !down) SkinEllipse(dc, shine, RGB(255, 255, 255), RGB(255, 255, 255));
      if (b.which == THit::ControlBox) SkinArrowDown(dc, {r.left, r.top + 2, r.right, r.bottom}, RGB(40, 40, 40));
    }
    TGdiObject titleFont(ThemeCreateFont(t.TitleFont, true, false));
    TSelectObject sf(dc, titleFont.Get());
    RECT text = title;
    text.left = TitleButtonRect(style.minimizeButton ? THit::Minimize : THit::Close).right + kButtonMargin;
    text.right -= kButtonSize + 2 * kButtonMargin;
    SkinText(dc, Caption(), text, active ? t.TitleText : t.TitleInactiveText,
             DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_END_ELLIPSIS | DT_NOPREFIX);
  }
  SkinFrame(target, all, borderColor);
  ReleaseDC(Handle(), target);
}

// Shapes of the table that are not windows: frames, lines and the swatch's shadow.
void TForm::PaintFace(HDC dc) {
  const TTheme& t = Theme();
  for (const auto& shape : shapes) {
    const RECT& r = shape.bounds;
    switch (shape.kind) {
      case TControlKind::Frame:
        SkinFrame(dc, r, t.Border);
        break;
      case TControlKind::Line:
        SkinLine(dc, r.left, r.top, r.right, r.top, t.Border);
        break;
      case TControlKind::RoundShadow:
        SkinRoundRect(dc, r, 8, t.Shadow, t.Shadow);
        break;
      default:
        break;
    }
  }
}

void TForm::RunTitleButton(THit which) {
  switch (which) {
    case THit::Close:
      PostMessageA(Handle(), WM_SYSCOMMAND, SC_CLOSE, 0);
      break;
    case THit::Minimize:
      PostMessageA(Handle(), WM_SYSCOMMAND, SC_MINIMIZE, 0);
      break;
    case THit::ControlBox: {
      RECT r = TitleButtonRect(THit::ControlBox);
      RECT window;
      GetWindowRect(Handle(), &window);
      UINT command = TrackPopupMenu(GetSystemMenu(Handle(), FALSE), TPM_RETURNCMD | TPM_RIGHTALIGN,
                                    window.left + r.right, window.top + r.bottom + 2, 0, Handle(), nullptr);
      if (command) PostMessageA(Handle(), WM_SYSCOMMAND, command, 0);
      break;
    }
    case THit::None:
      break;
  }
}

// Title buttons act on release inside them, like the system's own.
bool TForm::HandleTitleMouse(TMessage& m) {
  if (pressed == THit::None) return false;
  POINT p{GET_X_LPARAM(m.lParam), GET_Y_LPARAM(m.lParam)};
  ClientToScreen(Handle(), &p);
  RECT window;
  GetWindowRect(Handle(), &window);
  POINT wp{p.x - window.left, p.y - window.top};
  bool inside = HitTitleButton(wp) == pressed;
  if (m.msg == WM_MOUSEMOVE) {
    if (inside != pressedInside) {
      pressedInside = inside;
      PaintFrame();
    }
    return true;
  }
  THit which = pressed;
  pressed = THit::None;
  pressedInside = false;
  ReleaseCapture();
  PaintFrame();
  if (inside) RunTitleButton(which);
  return true;
}

bool TForm::HandleMessage(TMessage& m) {
  if (FormMessage(m)) return true;
  if (!framed && (m.msg == WM_NCCALCSIZE || m.msg == WM_NCPAINT || m.msg == WM_NCACTIVATE || m.msg == WM_NCHITTEST))
    return false;
  switch (m.msg) {
    case WM_NCCALCSIZE: {
      RECT* r = m.wParam ? &reinterpret_cast<NCCALCSIZE_PARAMS*>(m.lParam)->rgrc[0] : reinterpret_cast<RECT*>(m.lParam);
      if (!IsIconic(Handle())) {
        r->left += kBorder;
        r->right -= kBorder;
        r->top += kBorder + kTitleHeight;
        r->bottom -= kBorder;
      }
      m.result = 0;
      return true;
    }
    case WM_NCPAINT:
      PaintFrame();
      m.result = 0;
      return true;
    case WM_NCACTIVATE:
      active = m.wParam != 0;
      PaintFrame();
      m.result = TRUE;
      return true;
    case WM_NCHITTEST: {
      POINT p{GET_X_LPARAM(m.lParam), GET_Y_LPARAM(m.lParam)};
      RECT window, client;
      GetWindowRect(Handle(), &window);
      GetClientRect(Handle(), &client);
      MapWindowPoints(Handle(), nullptr, reinterpret_cast<POINT*>(&client), 2);
      if (PtInRect(&client, p)) {
        m.result = HTCLIENT;
        return true;
      }
      POINT wp{p.x - window.left, p.y - window.top};
      THit hit = HitTitleButton(wp);
      if (hit == THit::Close) m.result = HTCLOSE;
      else if (hit == THit::Minimize) m.result = HTMINBUTTON;
      else if (hit == THit::ControlBox) m.result = HTSYSMENU;
      else if (wp.y < kBorder + kTitleHeight) m.result = HTCAPTION;
      else m.result = HTBORDER;
      return true;
    }
    case WM_NCLBUTTONDOWN: {
      THit hit = m.wParam == HTCLOSE ? THit::Close
                 : m.wParam == HTMINBUTTON ? THit::Minimize
                 : m.wParam == HTSYSMENU ? THit::ControlBox
                 : THit::None;
      if (hit == THit::None) return false;
      if (hit == THit::ControlBox) {
        RunTitleButton(hit);
        return true;
      }
      pressed = hit;
      pressedInside = true;
      SetCapture(Handle());
      PaintFrame();
      return true;
    }
    case WM_NCLBUTTONDBLCLK:
      return true;  // a fixed-size window neither maximises nor closes on a double click
    case WM_MOUSEMOVE:
    case WM_LBUTTONUP:
      return HandleTitleMouse(m);
    case WM_CAPTURECHANGED:
      if (pressed != THit::None && reinterpret_cast<HWND>(m.lParam) != Handle()) {
        pressed = THit::None;
        pressedInside = false;
        PaintFrame();
      }
      return false;
    case WM_SETTEXT:
      m.result = DefWindowProcA(Handle(), m.msg, m.wParam, m.lParam);
      PaintFrame();
      return true;
    case WM_ERASEBKGND: {
      RECT r;
      GetClientRect(Handle(), &r);
      SkinFill(reinterpret_cast<HDC>(m.wParam), r, Theme().Face);
      m.result = 1;
      return true;
    }
    case WM_PAINT: {
      PAINTSTRUCT ps;
      HDC dc = BeginPaint(Handle(), &ps);
      PaintFace(dc);
      EndPaint(Handle(), &ps);
      return true;
    }
    case WM_CTLCOLORSTATIC:
    case WM_CTLCOLOREDIT:
    case WM_CTLCOLORBTN:
    case WM_CTLCOLORLISTBOX:
      if (TControl* control = ControlFromHandle(reinterpret_cast<HWND>(m.lParam))) {
        m.result = reinterpret_cast<LRESULT>(control->HandleCtlColor(reinterpret_cast<HDC>(m.wParam)));
        return true;
      }
      return false;
    case WM_COMMAND: {
      int id = LOWORD(m.wParam);
      if (id == IDOK || id == IDCANCEL) {
        ClickButton(id == IDOK ? defaultId : cancelId);
        return true;
      }
      if (TControl* control = ControlFromId(id)) control->HandleCommand(HIWORD(m.wParam));
      return true;
    }
    case WM_NOTIFY: {
      auto* header = reinterpret_cast<NMHDR*>(m.lParam);
      TControl* control = ControlFromHandle(header->hwndFrom);
      return control && control->HandleNotify(header, m.result);
    }
    case WM_HSCROLL:
    case WM_VSCROLL:
      if (TControl* control = ControlFromHandle(reinterpret_cast<HWND>(m.lParam))) {
        control->HandleScroll();
        return true;
      }
      return false;
    case WM_DRAWITEM: {
      auto* item = reinterpret_cast<DRAWITEMSTRUCT*>(m.lParam);
      if (TPopupMenu::Draw(*item)) {
        m.result = TRUE;
        return true;
      }
      if (TControl* control = ControlFromHandle(item->hwndItem)) {
        control->DrawItem(*item);
        m.result = TRUE;
        return true;
      }
      return false;
    }
    case WM_MEASUREITEM: {
      auto* item = reinterpret_cast<MEASUREITEMSTRUCT*>(m.lParam);
      if (TPopupMenu::Measure(*item)) {
        m.result = TRUE;
        return true;
      }
      if (item->CtlType != ODT_COMBOBOX) return false;
      item->itemHeight = 15;
      m.result = TRUE;
      return true;
    }
    case DM_GETDEFID: {
      HWND focus = GetFocus();
      TControl* focused = ControlFromHandle(focus);
      int id = focused && focused->Kind() == TControlKind::Button ? GetDlgCtrlID(focus) : defaultId;
      m.result = id ? MAKELRESULT(id, DC_HASDEFID) : 0;
      return true;
    }
    case WM_ACTIVATE:
      if (LOWORD(m.wParam) == WA_INACTIVE) {
        HWND focus = GetFocus();
        if (focus && IsChild(Handle(), focus)) savedFocus = focus;
      } else if (!IsIconic(Handle())) {
        HWND target = savedFocus && IsWindow(savedFocus) && IsWindowEnabled(savedFocus)
                          ? savedFocus
                          : GetNextDlgTabItem(Handle(), nullptr, FALSE);
        if (target) SetFocus(target);
      }
      return true;
    case WM_CLOSE:
      if (!FormCloseQuery()) return true;
      FormClose();
      if (modal) {
        if (modalResult == mrNone) modalResult = mrCancel;
      } else {
        DestroyWindow(Handle());
      }
      return true;
    case WM_DESTROY:
      RemovePropA(Handle(), kFormProp);
      if (Application().MainForm() == this) Application().MainFormDestroyed(*this);
      return false;
    default:
      return false;
  }
}

void TForm::HandleDestroyed() {
  tooltip = nullptr;  // an owned window, destroyed with its owner
}

TForm::~TForm() { DestroyHandle(); }
