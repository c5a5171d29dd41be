#include "PopupMenu.h"

#include "Handle.h"
#include "Skin.h"
#include "Theme.h"

namespace {

constexpr int kItemHeight = 20;
constexpr int kSeparatorHeight = 12;
constexpr int kTextIndent = 24;

bool IsSeparator(const std::string& caption) { return caption == "-"; }

}  // namespace

TPopupMenu::TPopupMenu() : menu(CreatePopupMenu()) {}

TPopupMenu::~TPopupMenu() {
  if (menu) DestroyMenu(menu);
}

void TPopupMenu::AddItem(const std::string& caption, const std::string& shortcut, std::function<void()> onClick) {
  items.push_back(std::make_unique<TItem>(TItem{caption, shortcut, std::move(onClick)}));
  UINT id = kFirstMenuId + static_cast<UINT>(items.size() - 1);
  UINT flags = MF_OWNERDRAW | (IsSeparator(caption) ? MF_SEPARATOR : 0);
  AppendMenuA(menu, flags, id, reinterpret_cast<LPCSTR>(items.back().get()));
}

void TPopupMenu::SetEnabled(int row, bool enabled) {
  EnableMenuItem(menu, kFirstMenuId + row, MF_BYCOMMAND | (enabled ? MF_ENABLED : MF_GRAYED));
}

bool TPopupMenu::Popup(HWND owner, POINT p) {
  // The owner answers WM_MEASUREITEM/WM_DRAWITEM for the items through Measure and Draw.
  UINT id = TrackPopupMenu(menu, TPM_RETURNCMD | TPM_LEFTALIGN | TPM_TOPALIGN, p.x, p.y, 0, owner, nullptr);
  if (id < kFirstMenuId || id >= kFirstMenuId + items.size()) return false;
  const TItem& item = *items[id - kFirstMenuId];
  if (item.onClick) item.onClick();
  return true;
}

bool TPopupMenu::Measure(MEASUREITEMSTRUCT& m) {
  if (m.CtlType != ODT_MENU || !m.itemData) return false;
  const auto* item = reinterpret_cast<const TItem*>(m.itemData);
  if (IsSeparator(item->caption)) {
    m.itemWidth = 40;
    m.itemHeight = kSeparatorHeight;
    return true;
  }
  HDC dc = GetDC(nullptr);
  TGdiObject font(ThemeCreateFont(Theme().ControlFont, false, false));
  RECT text{}, shortcut{};
  {
    TSelectObject sf(dc, font.Get());
    DrawTextA(dc, item->caption.c_str(), -1, &text, DT_CALCRECT | DT_SINGLELINE);
    DrawTextA(dc, item->shortcut.c_str(), -1, &shortcut, DT_CALCRECT | DT_SINGLELINE);
  }
  ReleaseDC(nullptr, dc);
  m.itemWidth = kTextIndent + text.right + (item->shortcut.empty() ? 0 : 24 + shortcut.right) + 8;
  m.itemHeight = kItemHeight;
  return true;
}

bool TPopupMenu::Draw(const DRAWITEMSTRUCT& d) {
  if (d.CtlType != ODT_MENU || !d.itemData) return false;
  const auto* item = reinterpret_cast<const TItem*>(d.itemData);
  const TTheme& t = Theme();
  RECT r = d.rcItem;
  if (IsSeparator(item->caption)) {
    SkinFill(d.hDC, r, t.Field);
    int y = (r.top + r.bottom) / 2;
    SkinLine(d.hDC, r.left + 4, y, r.right - 4, y, t.MenuFrame);
    return true;
  }
  bool selected = (d.itemState & ODS_SELECTED) && !(d.itemState & ODS_GRAYED);
  SkinFill(d.hDC, r, selected ? t.Selection : t.Field);
  COLORREF color = (d.itemState & ODS_GRAYED) ? t.DisabledText : (selected ? t.SelectionText : t.Text);
  TGdiObject font(ThemeCreateFont(t.ControlFont, false, false));
  TSelectObject sf(d.hDC, font.Get());
  RECT text{r.left + kTextIndent, r.top, r.right - 8, r.bottom};
  SkinText(d.hDC, item->caption, text, color, DT_LEFT | DT_VCENTER | DT_SINGLELINE);
  SkinText(d.hDC, item->shortcut, text, color, DT_RIGHT | DT_VCENTER | DT_SINGLELINE);
  return true;
}
