/*
 * Implements forms with a self-drawn frame and the pages inside them. A form's window comes first,
 * then its controls and pages, since these need its handle and density. HandleMessage offers a
 * message to FormMessage, then to the frame code if the form is framed, then to the controls, and
 * last to its own cases. Sizes are kept as designed and scaled on use, so a density change starts
 * from the originals again. Closing runs through WM_CLOSE, which either ends the modal loop or
 * destroys the window.
 */
#include "Form.h"

#include <commctrl.h>
#include <windowsx.h>

#include <stdexcept>

#include "Buttons.h"
#include "Dpi.h"
#include "GdiScope.h"
#include "Skin.h"
#include "Theme.h"

namespace {

constexpr int kButtonSize = 13;
constexpr int kButtonGap = 6;
constexpr int kButtonMargin = 8;
constexpr char kFormProp[] = "QuilloraForm";

TFormHost& FormHost() {
  static TFormHost host;
  return host;
}

RECT CenteredBounds(int width, int height, HWND owner) {
  RECT area;
  // A hidden or minimised owner has no useful rectangle, so the form is then centred on the work
  // area. A width of 400 in an area from 0 to 1920 gives a left edge of 760.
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

void SetFormHost(TFormHost host) { FormHost() = std::move(host); }

// Reads the pointer that creation stores as a window property. The result is null for other
// windows, and also for a form still inside CreateHandle or past WM_DESTROY.
TForm* TForm::FromHandle(HWND hwnd) { return static_cast<TForm*>(GetPropA(hwnd, kFormProp)); }

void TForm::CreateForm(const std::string& caption, int clientWidth, int clientHeight, TFormStyle formStyle,
                       HWND owner) {
  style = formStyle;
  if (!borderColor) borderColor = Theme().BorderHidden;
  // The designed height includes the title bar, but the client area starts below it.
  // CreateControls therefore subtracts designTop from the position of controls that lie directly
  // on the form.
  designTop = kTitleHeight;
  designedSize = {clientWidth + 2 * kBorder, clientHeight + 2 * kBorder};
  DWORD ws = WS_POPUP | WS_CLIPCHILDREN | WS_SYSMENU;
  if (style.minimizeButton) ws |= WS_MINIMIZEBOX;
  DWORD exStyle = WS_EX_CONTROLPARENT | (owner ? 0 : WS_EX_APPWINDOW);
  CreateHandle(exStyle, caption, ws, CenteredBounds(designedSize.cx, designedSize.cy, owner), owner);
  SetPropA(Handle(), kFormProp, this);
  // Made at the designed size, then scaled for the monitor it came on.
  dpi = WindowDpi(Handle());
  if (dpi != kDesignDpi) {
    RECT bounds = CenteredBounds(Scale(designedSize.cx), Scale(designedSize.cy), owner);
    // SWP_FRAMECHANGED forces another WM_NCCALCSIZE, so the client area is worked out again now
    // that dpi has changed.
    SetWindowPos(Handle(), nullptr, bounds.left, bounds.top, bounds.right - bounds.left, bounds.bottom - bounds.top,
                 SWP_NOZORDER | SWP_NOACTIVATE | SWP_FRAMECHANGED);
  }
  // The system menu keeps only what a fixed-size window can do.
  HMENU menu = GetSystemMenu(Handle(), FALSE);
  DeleteMenu(menu, SC_SIZE, MF_BYCOMMAND);
  DeleteMenu(menu, SC_MAXIMIZE, MF_BYCOMMAND);
  if (!style.minimizeButton) DeleteMenu(menu, SC_MINIMIZE, MF_BYCOMMAND);
  // Has to exist before controls are added, because ControlAdded registers their hints with it.
  tooltip = CreateWindowExA(WS_EX_TOPMOST, TOOLTIPS_CLASSA, nullptr, WS_POPUP | TTS_ALWAYSTIP | TTS_NOPREFIX, 0, 0,
                            0, 0, Handle(), nullptr, GetModuleHandleA(nullptr), nullptr);
}

// A form without frame inside another program's window, filling its client area.
void TForm::CreateChildForm(const std::string& caption, HWND host) {
  RECT r{};
  GetClientRect(host, &r);
  CreateBareForm(caption, WS_EX_CONTROLPARENT, WS_CHILD | WS_CLIPCHILDREN, r, host);
}

// A form without the skinned frame: the whole window is its client area.
void TForm::CreateBareForm(const std::string& caption, DWORD exStyle, DWORD ws, RECT bounds, HWND parent) {
  // Cleared before the window is created: WM_NCCALCSIZE already arrives during creation, and the
  // frame code would otherwise cut a border and title bar out of the client area.
  framed = false;
  CreateHandle(exStyle, caption, ws, bounds, parent);
  SetPropA(Handle(), kFormProp, this);
  dpi = WindowDpi(Handle());
}

// The window keeps its place (the suggested one when the system gives it) at its designed size
// for the density; the frame, the pages and every control follow.
void TForm::SetDpi(UINT newDpi, const RECT* suggested) {
  if (newDpi == dpi) return;
  // Comes first because it stores the new density, which the Scale calls below rely on.
  ScaleControls(newDpi);
  for (TPage* page : pages) page->SetDpi(newDpi);
  if (framed) {
    RECT window;
    GetWindowRect(Handle(), &window);
    // Only the corner of the suggested rectangle is used. The size is scaled from designedSize, so
    // rounding does not add up when the form moves between monitors repeatedly.
    POINT at = suggested ? POINT{suggested->left, suggested->top} : POINT{window.left, window.top};
    SetWindowPos(Handle(), nullptr, at.x, at.y, Scale(designedSize.cx), Scale(designedSize.cy),
                 SWP_NOZORDER | SWP_NOACTIVATE | SWP_FRAMECHANGED);
  }
  FormDpiChanged();
  RedrawWindow(Handle(), nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_FRAME | RDW_ALLCHILDREN);
}

void TForm::ControlAdded(TControl& control, unsigned flags, const char* hint) {
  // A shape without a window yields ID 0 and gets no hint. If several controls carry the same
  // flag, the last one added wins.
  int id = GetDlgCtrlID(control.Handle());
  if (flags & cfDefault) defaultId = id;
  if (flags & cfCancel) cancelId = id;
  TooltipAddHint(tooltip, Handle(), control.Handle(), hint);
}

// Hidden first, then shown, with drawing held until both are done: the switch shows no
// half-drawn state.
void TForm::ShowPage(TPage& page) {
  if (activePage == &page) return;
  SendMessageA(Handle(), WM_SETREDRAW, FALSE, 0);
  for (TPage* other : pages)
    if (other != &page) ShowWindow(other->Handle(), SW_HIDE);
  ShowWindow(page.Handle(), SW_SHOW);
  activePage = &page;
  SendMessageA(Handle(), WM_SETREDRAW, TRUE, 0);
  // Whatever changed while drawing was off has not been painted, so the form and its children are
  // invalidated and redrawn at once.
  RedrawWindow(Handle(), nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN | RDW_UPDATENOW);
}

void TForm::Show() {
  if (!HandleAllocated()) return;
  ShowWindow(Handle(), SW_SHOWNORMAL);
  if (framed) SetForegroundWindow(Handle());
  UpdateWindow(Handle());
  if (!shownOnce) {
    // Set before the two calls, so a Show from inside FormShow does not run them a second time.
    shownOnce = true;
    UpdateControls();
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
  if (!FormHost().RunModalLoop) throw std::logic_error("a modal form needs the application's message loop");
  HWND owner = GetWindow(Handle(), GW_OWNER);
  modal = true;
  // Both fields are set before Show, so a handler that closes the form or sets a result while it
  // is being shown already counts, and the loop ends on its first check.
  modalResult = mrNone;
  if (owner) EnableWindow(owner, FALSE);
  Show();
  FormHost().RunModalLoop([this] { return modalResult != mrNone || !HandleAllocated(); });
  if (owner) {
    // The owner is enabled before the form is hidden. In the other order the system would find the
    // owner disabled and could activate another program's window.
    EnableWindow(owner, TRUE);
    SetActiveWindow(owner);
  }
  Hide();
  modal = false;
  // No result is left when the window was destroyed during the loop; that counts as a cancel.
  return modalResult == mrNone ? mrCancel : modalResult;
}

std::string TForm::Caption() const { return HwndGetText(Handle()); }

void TForm::SetCaption(const std::string& caption) { HwndSetText(Handle(), caption); }

void TForm::SetBorderColor(COLORREF color) {
  borderColor = color;
  if (HandleAllocated()) PaintFrame();
}

// Enter presses the focused push button, else the default one; Esc the cancel button.
void TForm::ClickButton(int id) {
  // An unknown ID gives null and a control of another kind fails the cast, so both are ignored, as
  // is a disabled or hidden button.
  auto* button = dynamic_cast<TButtonControl*>(ControlFromId(id));
  if (button && button->Enabled() && button->Visible()) button->Click();
}

// Gives a button's rectangle in window coordinates, border included, or an empty one if the style
// lacks that button. Close sits at the left with Minimize after it, and the control box is at the
// right. At 96 DPI Minimize starts 19 pixels after Close (13 for the button, 6 for the gap), or in
// its place when there is no Close.
RECT TForm::TitleButtonRect(THit which) const {
  RECT window;
  GetWindowRect(Handle(), &window);
  int width = window.right - window.left;
  int size = Scale(kButtonSize);
  int top = Border() + (TitleHeight() - size) / 2;
  int left = Border() + Scale(kButtonMargin);
  if (which == THit::ControlBox) {
    int right = width - Border() - Scale(kButtonMargin);
    return style.controlBox ? RECT{right - size, top, right, top + size} : RECT{};
  }
  if (which == THit::Close) return style.closeButton ? RECT{left, top, left + size, top + size} : RECT{};
  if (style.closeButton) left += size + Scale(kButtonGap);
  if (which == THit::Minimize && style.minimizeButton) return {left, top, left + size, top + size};
  return {};
}

TForm::THit TForm::HitTitleButton(POINT p) const {
  for (THit which : {THit::Close, THit::Minimize, THit::ControlBox}) {
    RECT r = TitleButtonRect(which);
    // The clickable area reaches two pixels beyond the drawing. With a gap of six between
    // neighbours, two pixels still separate their areas at 96 DPI.
    InflateRect(&r, Scale(2), Scale(2));
    if (PtInRect(&r, p)) return which;
  }
  return THit::None;
}

// The frame: the border, and the title bar drawn through the window's DC in the coordinates
// of the designed area.
void TForm::PaintFrame() {
  if (!HandleAllocated() || !framed) return;
  RECT window;
  GetWindowRect(Handle(), &window);
  TWindowDc dc(Handle(), TWindowDc::Whole);
  POINT old;
  // With the origin moved inside the border, PaintTitle can draw from 0,0. It is put back before
  // the border is drawn, which counts from the window's own corner.
  SetViewportOrgEx(dc.Get(), Border(), Border(), &old);
  PaintTitle(dc.Get());
  SetViewportOrgEx(dc.Get(), old.x, old.y, nullptr);
  SkinFrame(dc.Get(), {0, 0, window.right - window.left, window.bottom - window.top}, borderColor, Border());
}

// The title bar at the top of the designed area: a light pinstriped gradient with the round
// title buttons and the bold caption centred.
void TForm::PaintTitle(HDC target) {
  const TTheme& t = Theme();
  RECT title{0, 0, HwndClientSize(Handle()).cx, TitleHeight()};
  TBufferedPaint buffer(target, title);
  HDC dc = buffer.Dc();
  SkinFillGradient(dc, title, t.TitleTop, t.TitleBottom);
  COLORREF stripe = RGB((GetRValue(t.TitleStripe) + GetRValue(t.TitleBottom)) / 2,
                        (GetGValue(t.TitleStripe) + GetGValue(t.TitleBottom)) / 2,
                        (GetBValue(t.TitleStripe) + GetBValue(t.TitleBottom)) / 2);
  int line = Scale(1);
  // Stripes alternate with the gradient: at 96 DPI rows 1, 3, 5 and so on are filled. The last
  // line is left for the separator drawn below.
  for (int y = title.top + line; y < title.bottom - line; y += 2 * line)
    SkinFill(dc, {title.left, y, title.right, y + line}, stripe);
  SkinFill(dc, {title.left, title.bottom - line, title.right, title.bottom}, t.MenuFrame);
  struct {
    THit which;
    COLORREF color;
  } buttons[] = {{THit::Close, t.CloseButton}, {THit::Minimize, t.MinimizeButton},
                 {THit::ControlBox, t.ControlBoxButton}};
  for (const auto& b : buttons) {
    RECT r = TitleButtonRect(b.which);
    if (IsRectEmpty(&r)) continue;
    // TitleButtonRect counts from the window's corner, but this DC counts from inside the border.
    OffsetRect(&r, -Border(), -Border());
    COLORREF fill = active ? b.color : t.TitleStripe;
    // The rim is three quarters of the fill, so a component of 200 becomes 150. A pressed button
    // is filled with the rim's colour.
    COLORREF dark = RGB(GetRValue(fill) * 3 / 4, GetGValue(fill) * 3 / 4, GetBValue(fill) * 3 / 4);
    bool down = pressed == b.which && pressedInside;
    SkinEllipse(dc, r, dark, down ? dark : fill, line);
    // A highlight dot gives the buttons their glassy look.
    RECT shine{r.left + Scale(4), r.top + Scale(2), r.right - Scale(4), r.top + Scale(5)};
    if (active && !down) SkinEllipse(dc, shine, RGB(255, 255, 255), RGB(255, 255, 255), line);
    if (b.which == THit::ControlBox) SkinArrow(dc, {r.left, r.top + Scale(2), r.right, r.bottom}, TArrowDirection::Down, RGB(40, 40, 40), dpi);
  }
  TSelectObject sf(dc, ThemeFont(t.TitleFont, true, dpi));
  RECT text = title;
  // The caption is centred between the last button on the left and the space of the control box,
  // not over the whole bar. The right side gives up 13 + 2 * 8 = 29 pixels at 96 DPI, whether or
  // not there is a control box.
  text.left = TitleButtonRect(style.minimizeButton ? THit::Minimize : THit::Close).right - Border() + Scale(kButtonMargin);
  text.right -= Scale(kButtonSize + 2 * kButtonMargin);
  SkinText(dc, Caption(), text, active ? t.TitleText : t.TitleInactiveText,
           DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_END_ELLIPSIS | DT_NOPREFIX);
}

void TForm::RunTitleButton(THit which) {
  switch (which) {
    case THit::Close:
      // Posted, not sent, so the mouse handler that led here has returned before the form closes
      // and possibly destroys its window.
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
      // With TPM_RETURNCMD the menu returns the chosen command instead of sending it; zero means
      // it was dismissed.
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
  // Under capture the position arrives in client coordinates. It goes through screen coordinates
  // to window coordinates, which is what HitTitleButton expects.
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
  // The press is cleared before ReleaseCapture, which sends WM_CAPTURECHANGED at once; that case
  // then finds nothing to cancel. The local copy still tells which button to run.
  pressed = THit::None;
  pressedInside = false;
  ReleaseCapture();
  PaintFrame();
  if (inside) RunTitleButton(which);
  return true;
}

// The skinned frame: border outside the client area, title bar inside its top.
bool TForm::HandleFrameMessage(TMessage& m) {
  switch (m.msg) {
    case WM_NCCALCSIZE: {
      // The message carries a different structure depending on wParam, but in both the rectangle
      // to adjust comes in as the window's and goes out as the client area. A minimised window
      // keeps its rectangle unchanged.
      RECT* r = m.wParam ? &reinterpret_cast<NCCALCSIZE_PARAMS*>(m.lParam)->rgrc[0] : reinterpret_cast<RECT*>(m.lParam);
      if (!IsIconic(Handle())) {
        InflateRect(r, -Border(), -Border());
        r->top += TitleHeight();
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
      // TRUE lets the change of activation go ahead. The default handling is skipped because it
      // would draw the system's own title bar over ours.
      m.result = TRUE;
      return true;
    case WM_NCHITTEST: {
      RECT window;
      GetWindowRect(Handle(), &window);
      POINT wp{GET_X_LPARAM(m.lParam) - window.left, GET_Y_LPARAM(m.lParam) - window.top};
      THit hit = HitTitleButton(wp);
      bool inside = wp.x >= Border() && wp.y >= Border() && wp.x < window.right - window.left - Border() &&
                    wp.y < window.bottom - window.top - Border();
      // Buttons are tested before the areas they lie on. HTCAPTION lets the system drag the window
      // by the title bar, and HTBORDER marks an edge that does not resize.
      if (hit == THit::Close) m.result = HTCLOSE;
      else if (hit == THit::Minimize) m.result = HTMINBUTTON;
      else if (hit == THit::ControlBox) m.result = HTSYSMENU;
      else if (!inside) m.result = HTBORDER;
      else if (wp.y < Border() + TitleHeight()) m.result = HTCAPTION;
      else m.result = HTCLIENT;
      return true;
    }
    case WM_NCLBUTTONDOWN: {
      THit hit = m.wParam == HTCLOSE ? THit::Close
                 : m.wParam == HTMINBUTTON ? THit::Minimize
                 : m.wParam == HTSYSMENU ? THit::ControlBox
                 : THit::None;
      // Other hits go on to the default handling, which among other things starts dragging by the
      // title bar.
      if (hit == THit::None) return false;
      if (hit == THit::ControlBox) {
        RunTitleButton(hit);
        return true;
      }
      pressed = hit;
      pressedInside = true;
      // Capture brings the following moves and the release here as WM_MOUSEMOVE and WM_LBUTTONUP,
      // even from outside the window. The control box needs none, since its menu opens on the
      // press.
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
      // Another window took the capture, so the release will not arrive here; the press is dropped
      // without running the button.
      if (pressed != THit::None && reinterpret_cast<HWND>(m.lParam) != Handle()) {
        pressed = THit::None;
        pressedInside = false;
        PaintFrame();
      }
      return false;
    case WM_SETTEXT:
      // The default handling stores the text first, because PaintTitle reads the caption back from
      // the window.
      m.result = DefWindowProcA(Handle(), m.msg, m.wParam, m.lParam);
      PaintFrame();
      return true;
    default:
      return false;
  }
}

bool TForm::HandleMessage(TMessage& m) {
  if (FormMessage(m)) return true;
  if (framed && HandleFrameMessage(m)) return true;
  if (HandleControlMessage(m)) return true;
  switch (m.msg) {
    case WM_ERASEBKGND: {
      RECT r;
      GetClientRect(Handle(), &r);
      SkinFill(reinterpret_cast<HDC>(m.wParam), r, Theme().Face);
      m.result = 1;
      return true;
    }
    case WM_PAINT: {
      TPaintDc paint(Handle());
      PaintShapes(paint.Get());
      return true;
    }
    case WM_COMMAND: {
      int id = LOWORD(m.wParam);
      // Commands carrying the ID of one of the form's own controls were already taken by
      // HandleControlMessage. Here the dialog keys' IDOK and IDCANCEL are turned into clicks on
      // the buttons flagged in the table.
      if (id == IDOK || id == IDCANCEL) ClickButton(id == IDOK ? defaultId : cancelId);
      return true;
    }
    case DM_GETDEFID: {
      HWND focus = GetFocus();
      TControl* focused = ControlFromHandle(focus);
      // The dialog keyboard handling asks this when Enter is pressed. A focused push button of the
      // form answers with its own ID, anything else with defaultId, and zero reports that there is
      // no default.
      int id = focused && focused->IsPushButton() ? GetDlgCtrlID(focus) : defaultId;
      m.result = id ? MAKELRESULT(id, DC_HASDEFID) : 0;
      return true;
    }
    case WM_ACTIVATE:
      if (LOWORD(m.wParam) == WA_INACTIVE) {
        HWND focus = GetFocus();
        if (focus && IsChild(Handle(), focus)) savedFocus = focus;
      } else if (!IsIconic(Handle())) {
        // The remembered control may have been destroyed, disabled or hidden while the form was
        // inactive; then the first tab stop gets the focus.
        HWND target = savedFocus && IsWindow(savedFocus) && IsWindowEnabled(savedFocus) && IsWindowVisible(savedFocus)
                          ? savedFocus
                          : GetNextDlgTabItem(Handle(), nullptr, FALSE);
        if (target) SetFocus(target);
      }
      return true;
    case WM_CLOSE:
      // Refusing here leaves the form untouched: FormClose has not run and the workers go on.
      // Returning true also keeps the default handling from destroying the window.
      if (!FormCloseQuery()) return true;
      FormClose();
      Workers.StopAll();
      if (modal) {
        // A result already set by a handler is kept. The window is not destroyed here, since
        // ShowModal hides it once its loop sees the result.
        if (modalResult == mrNone) modalResult = mrCancel;
      } else {
        DestroyWindow(Handle());
      }
      return true;
    case WM_DPICHANGED:
      SetDpi(LOWORD(m.wParam), reinterpret_cast<const RECT*>(m.lParam));
      return true;
    case WM_DESTROY:
      RemovePropA(Handle(), kFormProp);
      if (FormHost().FormDestroyed) FormHost().FormDestroyed(*this);
      // The form's cleanup is done, but the message is reported as not taken so that further
      // handling still happens.
      return false;
    default:
      return false;
  }
}

void TForm::HandleDestroyed() {
  tooltip = nullptr;  // an owned window, destroyed with its owner
}

TForm::~TForm() {
  // Workers are stopped while the window still exists. After a close through WM_CLOSE this is a
  // second call. Overrides in a derived form no longer run at this point, so the form cannot rely
  // on them for its last messages.
  Workers.StopAll();
  DestroyHandle();
}

// Bounds as designed, counted like the form's own controls.
void TPage::Create(TForm& owner, RECT bounds, int firstControlId) {
  form = &owner;
  firstId = firstControlId;
  dpi = owner.Dpi();
  designed = bounds;
  // Takes the title bar out of the vertical position: with a DesignTop of 20, a page designed at
  // 50 lies at 30 in the form's client area. The page's own designTop stays 0, so its controls
  // count from the page's top.
  OffsetRect(&designed, 0, -owner.DesignTop());
  CreateHandle(WS_EX_CONTROLPARENT, "", WS_CHILD | WS_CLIPCHILDREN, ScaledBounds(), owner.Handle());
  owner.pages.push_back(this);
}

RECT TPage::ScaledBounds() const {
  // Each edge is scaled, not the width and height, so pages that share an edge as designed still
  // meet after rounding.
  return {Scale(designed.left), Scale(designed.top), Scale(designed.right), Scale(designed.bottom)};
}

void TPage::SetDpi(UINT newDpi) {
  // Stores the new density first, since ScaledBounds reads it.
  ScaleControls(newDpi);
  RECT r = ScaledBounds();
  SetWindowPos(Handle(), nullptr, r.left, r.top, r.right - r.left, r.bottom - r.top, SWP_NOZORDER | SWP_NOACTIVATE);
}

void TPage::SetFace(COLORREF color) {
  face = color;
  TControl::DeclareFace(Handle(), color);
  InvalidateRect(Handle(), nullptr, TRUE);
}

void TPage::ControlAdded(TControl& control, unsigned, const char* hint) {
  // The page uses the form's tooltip window. The flags are ignored, so default and cancel buttons
  // are recognised only among controls placed directly on the form.
  TooltipAddHint(form->Tooltip(), Handle(), control.Handle(), hint);
}

// A page draws its face and shapes into one buffer, so showing it does not flicker.
bool TPage::HandleMessage(TMessage& m) {
  // Takes the commands of the page's own controls, so only those it cannot match are passed on to
  // the form below.
  if (HandleControlMessage(m)) return true;
  switch (m.msg) {
    case WM_ERASEBKGND:
      // Claims the background is erased without drawing it; WM_PAINT fills the whole client area
      // itself.
      m.result = 1;
      return true;
    case WM_PAINT: {
      TPaintDc paint(Handle());
      RECT client;
      GetClientRect(Handle(), &client);
      TBufferedPaint buffer(paint.Get(), client);
      SkinFill(buffer.Dc(), client, face == CLR_INVALID ? Theme().Face : face);
      PaintShapes(buffer.Dc());
      return true;
    }
    case WM_COMMAND:
    case DM_GETDEFID:
      // Enter and Esc belong to the form's buttons.
      m.result = SendMessageA(form->Handle(), m.msg, m.wParam, m.lParam);
      return true;
    default:
      return false;
  }
}
