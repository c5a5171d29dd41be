#include "MenuStrip.h"

#include <windowsx.h>

#include <cctype>

#include "Application.h"
#include "ErrorHook.h"
#include "Form.h"
#include "GdiScope.h"
#include "Handle.h"
#include "Skin.h"
#include "Theme.h"

namespace {

constexpr int kItemPadding = 8;
constexpr int kLeftMargin = 4;

TMenuStrip* gTracking = nullptr;  // the strip whose menu is open: menus are modal, one at a time
HHOOK gHook = nullptr;


bool KeyDown(int key) { return GetKeyState(key) & 0x8000; }

}  // namespace

TMenuStrip::~TMenuStrip() {
  if (filterId) Application().RemoveMessageFilter(filterId);
}

// The strip lies across the top of the client area, just under the title bar.
void TMenuStrip::Create(TForm& owner) {
  form = &owner;
  int width = HwndClientSize(owner.Handle()).cx;
  CreateHandle(0, "", WS_CHILD | WS_VISIBLE, {0, 0, width, owner.Scale(kHeight)}, owner.Handle());
  filterId = Application().AddMessageFilter([this](MSG& msg) { return FilterMessage(msg); });
}

HFONT TMenuStrip::Font() const { return ThemeFont(Theme().ControlFont, false, form->Dpi()); }

// Across the form again at its new density.
void TMenuStrip::SetDpi() {
  SetWindowPos(Handle(), nullptr, 0, 0, HwndClientSize(form->Handle()).cx, form->Scale(kHeight),
               SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
  InvalidateRect(Handle(), nullptr, FALSE);
}

// The strip is named by its menus' titles ("Files, Pages"), as screen readers read a window.
void TMenuStrip::AddMenu(const std::string& caption, TPopupMenu& menu) {
  menus.push_back({caption, &menu});
  std::string name;
  for (const TEntry& entry : menus) {
    if (!name.empty()) name += ", ";
    for (char c : entry.caption)
      if (c != '&') name += c;
  }
  SetWindowTextA(Handle(), name.c_str());
  InvalidateRect(Handle(), nullptr, FALSE);
}

RECT TMenuStrip::MenuRect(int index) const {
  TWindowDc dc(Handle());
  TSelectObject sf(dc.Get(), Font());
  int left = form->Scale(kLeftMargin);
  for (int i = 0; i < static_cast<int>(menus.size()); ++i) {
    RECT text{};
    DrawTextA(dc.Get(), menus[i].caption.c_str(), -1, &text, DT_CALCRECT | DT_SINGLELINE);
    RECT item{left, form->Scale(1), left + text.right + 2 * form->Scale(kItemPadding), form->Scale(kHeight) - form->Scale(1)};
    if (i == index) return item;
    left = item.right;
  }
  return {};
}

// The letter after "&" opens its menu with Alt, or alone while a menu is selected.
int TMenuStrip::MenuOfMnemonic(UINT key) const {
  for (int i = 0; i < static_cast<int>(menus.size()); ++i) {
    const std::string& c = menus[i].caption;
    size_t amp = c.find('&');
    if (amp != std::string::npos && amp + 1 < c.size() &&
        static_cast<UINT>(std::toupper(static_cast<unsigned char>(c[amp + 1]))) == key)
      return i;
  }
  return -1;
}

void TMenuStrip::SetHot(int index, bool keyboard) {
  hot = index;
  keyboardMode = keyboard && index >= 0;
  InvalidateRect(Handle(), nullptr, FALSE);
  UpdateWindow(Handle());
}

// Opens the menu under its caption; Left and Right inside it close it and open the neighbour.
void TMenuStrip::OpenMenus(int index) {
  while (index >= 0 && index < static_cast<int>(menus.size())) {
    SetHot(index, false);
    RECT r = MenuRect(index);
    POINT p{r.left, r.bottom + 1};
    ClientToScreen(Handle(), &p);
    nextMenu = -1;
    openMenu = menus[index].menu->Handle();
    gTracking = this;
    gHook = SetWindowsHookExA(WH_MSGFILTER, &TMenuStrip::MenuHook, nullptr, GetCurrentThreadId());
    menus[index].menu->Popup(Handle(), p);
    if (gHook) UnhookWindowsHookEx(gHook);
    gHook = nullptr;
    gTracking = nullptr;
    openMenu = nullptr;
    if (OnHint) OnHint({});
    index = nextMenu;
  }
  SetHot(-1, false);
}

// Inside the menu's own loop: Left and Right move to the neighbouring menu.
LRESULT CALLBACK TMenuStrip::MenuHook(int code, WPARAM wParam, LPARAM lParam) {
  try {
    auto* msg = reinterpret_cast<MSG*>(lParam);
    TMenuStrip* self = gTracking;
    if (code == MSGF_MENU && self && msg->message == WM_KEYDOWN &&
        (msg->wParam == VK_LEFT || msg->wParam == VK_RIGHT)) {
      int count = static_cast<int>(self->menus.size());
      int step = msg->wParam == VK_RIGHT ? 1 : count - 1;
      self->nextMenu = (self->hot + step) % count;
      EndMenu();
      return 1;
    }
  } catch (...) {
    ReportCurrentException();
  }
  return CallNextHookEx(gHook, code, wParam, lParam);
}

// Keys of the strip, seen before any window of the form: shortcuts, Alt and F10, mnemonics
// and, while a menu is selected, the arrows, Enter and Esc.
bool TMenuStrip::FilterMessage(MSG& msg) {
  if (!Handle() || !msg.hwnd || GetAncestor(msg.hwnd, GA_ROOT) != form->Handle()) return false;
  bool keyDown = msg.message == WM_KEYDOWN || msg.message == WM_SYSKEYDOWN;
  bool keyUp = msg.message == WM_KEYUP || msg.message == WM_SYSKEYUP;
  if (msg.message == WM_LBUTTONDOWN || msg.message == WM_NCLBUTTONDOWN) {
    if (keyboardMode) SetHot(-1, false);
    return false;
  }
  if (!keyDown && !keyUp) return false;
  UINT key = static_cast<UINT>(msg.wParam);
  if (key == VK_MENU) {
    if (keyDown && !(msg.lParam & (1 << 30))) altAlone = true;
    if (keyUp && altAlone) {
      altAlone = false;
      SetHot(keyboardMode || menus.empty() ? -1 : 0, true);
    }
    return true;
  }
  if (keyUp) return keyboardMode;
  altAlone = false;
  if (keyboardMode) return HandleMenuKey(key);
  if (key == VK_F10 && !KeyDown(VK_SHIFT) && !KeyDown(VK_CONTROL)) {
    if (!menus.empty()) SetHot(0, true);
    return true;
  }
  // The message itself says whether Alt was down (its context bit); the other keys' state
  // is the thread's at the time the message was posted.
  TShortcut shortcut{key, KeyDown(VK_CONTROL), (msg.lParam & (1 << 29)) != 0, KeyDown(VK_SHIFT)};
  for (const TEntry& entry : menus)
    if (entry.menu->RunShortcut(shortcut)) return true;
  if (shortcut.alt && !shortcut.ctrl) {
    int index = MenuOfMnemonic(key);
    if (index >= 0) {
      OpenMenus(index);
      return true;
    }
  }
  return false;
}

bool TMenuStrip::HandleMenuKey(UINT key) {
  int count = static_cast<int>(menus.size());
  switch (key) {
    case VK_LEFT:
      SetHot((hot + count - 1) % count, true);
      return true;
    case VK_RIGHT:
      SetHot((hot + 1) % count, true);
      return true;
    case VK_DOWN:
    case VK_RETURN:
    case VK_UP:
      OpenMenus(hot);
      return true;
    case VK_ESCAPE:
    case VK_F10:
      SetHot(-1, false);
      return true;
    default: {
      int index = MenuOfMnemonic(key);
      if (index >= 0) OpenMenus(index);
      else SetHot(-1, false);
      return true;
    }
  }
}

void TMenuStrip::Paint(HDC target) {
  const TTheme& t = Theme();
  RECT client{0, 0, HwndClientSize(Handle()).cx, form->Scale(kHeight)};
  TBufferedPaint buffer(target, client);
  HDC dc = buffer.Dc();
  SkinFill(dc, client, t.Face);
  SkinFill(dc, {client.left, client.bottom - form->Scale(1), client.right, client.bottom}, t.MenuFrame);
  TSelectObject sf(dc, Font());
  for (int i = 0; i < static_cast<int>(menus.size()); ++i) {
    RECT r = MenuRect(i);
    bool selected = i == hot;
    if (selected) SkinFill(dc, r, t.Selection);
    UINT format = DT_CENTER | DT_VCENTER | DT_SINGLELINE;
    if (!keyboardMode && !altAlone) format |= DT_HIDEPREFIX;
    SkinText(dc, menus[i].caption, r, selected ? t.SelectionText : t.Text, format);
  }
}

bool TMenuStrip::HandleMessage(TMessage& m) {
  switch (m.msg) {
    case WM_ERASEBKGND:
      m.result = 1;
      return true;
    case WM_PAINT: {
      TPaintDc paint(Handle());
      Paint(paint.Get());
      return true;
    }
    case WM_LBUTTONDOWN: {
      POINT p{GET_X_LPARAM(m.lParam), GET_Y_LPARAM(m.lParam)};
      for (int i = 0; i < static_cast<int>(menus.size()); ++i) {
        RECT r = MenuRect(i);
        if (PtInRect(&r, p)) {
          OpenMenus(i);
          return true;
        }
      }
      return true;
    }
    case WM_MEASUREITEM:
      m.result = TPopupMenu::Measure(*reinterpret_cast<MEASUREITEMSTRUCT*>(m.lParam), form->Dpi());
      return true;
    case WM_DRAWITEM:
      m.result = TPopupMenu::Draw(*reinterpret_cast<DRAWITEMSTRUCT*>(m.lParam), form->Dpi());
      return true;
    case WM_MENUCHAR: {
      // A letter typed in an open menu chooses the item it marks.
      int row = hot >= 0 && reinterpret_cast<HMENU>(m.lParam) == menus[hot].menu->Handle()
                    ? menus[hot].menu->RowOfMnemonic(static_cast<char>(LOWORD(m.wParam)))
                    : -1;
      m.result = row >= 0 ? MAKELRESULT(row, MNC_EXECUTE) : MAKELRESULT(0, MNC_IGNORE);
      return true;
    }
    case WM_MENUSELECT:
      if (OnHint && hot >= 0) {
        int row = menus[hot].menu->RowOfId(LOWORD(m.wParam));
        OnHint(row >= 0 && !(HIWORD(m.wParam) & MF_POPUP) ? menus[hot].menu->Hint(row) : std::string());
      }
      return true;
    default:
      return false;
  }
}
