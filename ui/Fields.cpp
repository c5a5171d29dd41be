#include "Fields.h"

#include <commctrl.h>

#include "GdiScope.h"
#include "Skin.h"
#include "Theme.h"

namespace {

constexpr int kDropListHeight = 160;  // height of a drop-down list's open list

}  // namespace

TControlClass TEdit::Class() const {
  return {"Edit", WS_BORDER | ES_AUTOHSCROLL | WS_TABSTOP | WS_GROUP, 0, {121, 21}, 1};
}

void TEdit::HandleCommand(WORD code) {
  if (code == EN_CHANGE && OnChange) OnChange();
}

HBRUSH TEdit::HandleCtlColor(HDC dc) {
  const TTheme& t = Theme();
  SetTextColor(dc, Enabled() ? t.Text : t.DisabledText);
  SetBkColor(dc, t.Field);
  return ThemeBrush(t.Field);
}

TControlClass TComboBox::Class() const {
  return {"ComboBox", CBS_DROPDOWNLIST | CBS_OWNERDRAWFIXED | CBS_HASSTRINGS | WS_VSCROLL | WS_TABSTOP | WS_GROUP, 0,
          {145, 21}};
}

int TComboBox::WindowHeight(int height) const { return height + Scale(kDropListHeight); }

void TComboBox::Created(const std::string& caption) {
  size_t start = 0;
  while (start < caption.size()) {
    size_t end = caption.find('\n', start);
    if (end == std::string::npos) end = caption.size();
    AddItem(caption.substr(start, end - start));
    start = end + 1;
  }
  FitField();
}

void TComboBox::DpiChanged() {
  SendMessageA(Handle(), CB_SETITEMHEIGHT, 0, Scale(kItemHeight));
  FitField();
}

// The closed field is as tall as designed at the density: its selection gets what the system's
// frame leaves of that height (the frame does not grow with the density).
void TComboBox::FitField() {
  RECT r;
  GetWindowRect(Handle(), &r);
  int frame = (r.bottom - r.top) - static_cast<int>(SendMessageA(Handle(), CB_GETITEMHEIGHT, WPARAM(-1), 0));
  SendMessageA(Handle(), CB_SETITEMHEIGHT, WPARAM(-1), (Bounds().bottom - Bounds().top) - frame);
}

int TComboBox::ItemIndex() const { return static_cast<int>(SendMessageA(Handle(), CB_GETCURSEL, 0, 0)); }
void TComboBox::SetItemIndex(int index) { SendMessageA(Handle(), CB_SETCURSEL, index, 0); }
int TComboBox::ItemCount() const { return static_cast<int>(SendMessageA(Handle(), CB_GETCOUNT, 0, 0)); }
void TComboBox::AddItem(const std::string& text) {
  SendMessageA(Handle(), CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text.c_str()));
}
void TComboBox::Clear() { SendMessageA(Handle(), CB_RESETCONTENT, 0, 0); }

std::string TComboBox::Item(int index) const {
  LRESULT length = SendMessageA(Handle(), CB_GETLBTEXTLEN, index, 0);
  if (length < 0) return {};
  std::string text(static_cast<size_t>(length) + 1, '\0');
  LRESULT got = SendMessageA(Handle(), CB_GETLBTEXT, index, reinterpret_cast<LPARAM>(text.data()));
  text.resize(got < 0 ? 0 : static_cast<size_t>(got));
  return text;
}

void TComboBox::HandleCommand(WORD code) {
  if (code == CBN_SELCHANGE && OnChange) OnChange();
}

// Items: the selected one in the selection colour with white text.
void TComboBox::DrawItem(const DRAWITEMSTRUCT& item) {
  const TTheme& t = Theme();
  bool enabled = !(item.itemState & ODS_DISABLED);
  bool selected = enabled && (item.itemState & ODS_SELECTED);
  SkinFill(item.hDC, item.rcItem, selected ? t.Selection : t.Field);
  if (item.itemID == static_cast<UINT>(-1)) return;
  RECT r = item.rcItem;
  r.left += 3;
  TSelectObject sf(item.hDC, Font());
  SkinText(item.hDC, Item(static_cast<int>(item.itemID)), r,
           !enabled ? t.DisabledText : (selected ? t.SelectionText : t.Text), DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX);
}

// The class paints its field (through our item drawing); the frame and the drop-down button
// are painted over it in the theme's colours.
LRESULT TComboBox::HandleSubclassMessage(UINT msg, WPARAM wParam, LPARAM lParam) {
  LRESULT result = TControl::HandleSubclassMessage(msg, wParam, lParam);
  if (!Handle()) return result;
  if (msg == WM_PAINT) PaintFrame();
  if (msg == WM_SETFOCUS || msg == WM_KILLFOCUS || msg == WM_ENABLE || msg == CB_SETCURSEL || msg == WM_LBUTTONUP)
    RedrawWindow(Handle(), nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
  return result;
}

void TComboBox::PaintFrame() {
  COMBOBOXINFO info{};
  info.cbSize = sizeof info;
  if (!GetComboBoxInfo(Handle(), &info)) return;
  const TTheme& t = Theme();
  bool enabled = Enabled();
  RECT client;
  GetClientRect(Handle(), &client);
  TWindowDc dc(Handle());
  int line = Scale(1);
  SkinFrame(dc.Get(), client, enabled ? t.Border : t.DisabledBorder, line);
  // A ring in the field's colour covers what our line leaves of the class's own edge.
  SkinFrame(dc.Get(), {client.left + line, client.top + line, client.right - line, client.bottom - line}, t.Field, 1);
  RECT button{info.rcButton.left, client.top + line, client.right - line, client.bottom - line};
  SkinDropButton(dc.Get(), button, info.stateButton & STATE_SYSTEM_PRESSED, enabled, Dpi());
}
