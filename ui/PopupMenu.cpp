/*
 * Builds pop-up menus whose items the system tracks but this code measures and paints in the
 * theme's colours. A row's index, its position in the native menu and its command id (kFirstMenuId
 * plus the row) run in step, and enabled and checked states live only in the native menu. Each
 * native item carries a pointer to its TItem, through which Measure and Draw find the caption and
 * shortcut when the owner window forwards WM_MEASUREITEM and WM_DRAWITEM. A click, through Popup,
 * and a key, through RunShortcut, both end in Run.
 */
#include "PopupMenu.h"

#include <cctype>

#include "GdiScope.h"
#include "Dpi.h"
#include "Skin.h"
#include "Theme.h"

namespace {

constexpr int kItemHeight = 20;
constexpr int kSeparatorHeight = 12;
// The mark or picture starts at 4 and is 16 wide, so it ends at 20 and leaves 4 before the text.
// Changing one of these sizes means checking the others.
constexpr int kTextIndent = 24;

constexpr int kImageSize = 16;

bool IsSeparator(const std::string& caption) { return caption == "-"; }

struct TNamedKey {
  const char* name;
  UINT key;
};
constexpr TNamedKey kNamedKeys[] = {{"Del", VK_DELETE}, {"Ins", VK_INSERT}, {"Esc", VK_ESCAPE},
                                    {"Enter", VK_RETURN}, {"Space", VK_SPACE}, {"Tab", VK_TAB}};

// Letters and digits have virtual key codes equal to their upper-case ASCII codes, so "s" and "S"
// both give 'S'. An unknown name gives 0, which RunShortcut skips.
UINT KeyOfName(const std::string& name) {
  if (name.size() == 1 && std::isalnum(static_cast<unsigned char>(name[0])))
    return static_cast<UINT>(std::toupper(static_cast<unsigned char>(name[0])));
  // A lone "F" was already taken as the letter above. "F5" gives VK_F1 + 4; "F13" is out of range
  // and falls through to 0.
  if (name.size() >= 2 && name.size() <= 3 && (name[0] == 'F' || name[0] == 'f')) {
    int n = std::atoi(name.c_str() + 1);
    if (n >= 1 && n <= 12) return VK_F1 + n - 1;
  }
  for (const auto& named : kNamedKeys)
    if (_stricmp(named.name, name.c_str()) == 0) return named.key;
  return 0;
}

}  // namespace

// "Ctrl+Shift+S" -> S with Ctrl and Shift; a text that names no key gives key 0.
TShortcut ParseShortcut(const std::string& text) {
  TShortcut result;
  size_t start = 0;
  for (;;) {
    // Each part before the last must be a modifier, and an unknown one voids the whole shortcut.
    // In "Ctrl+Shift+S" the "+" at 4 yields Ctrl, the one at 10 yields Shift, and from 11 on no
    // "+" is left, so "S" is the key.
    size_t plus = text.find('+', start);
    std::string part = text.substr(start, plus == std::string::npos ? std::string::npos : plus - start);
    if (plus == std::string::npos || plus + 1 == text.size()) {
      result.key = KeyOfName(plus + 1 == text.size() ? "+" : part);
      return result;
    }
    if (_stricmp(part.c_str(), "Ctrl") == 0) result.ctrl = true;
    else if (_stricmp(part.c_str(), "Alt") == 0) result.alt = true;
    else if (_stricmp(part.c_str(), "Shift") == 0) result.shift = true;
    else return {};
    start = plus + 1;
  }
}

namespace {

}  // namespace

TPopupMenu::TPopupMenu() : menu(CreatePopupMenu()) {}

TPopupMenu::~TPopupMenu() {
  if (menu) DestroyMenu(menu);
}

void TPopupMenu::AddItem(const std::string& caption, const std::string& shortcut, std::function<void()> onClick,
                         const std::string& hint) {
  // Items are held by pointer because the native menu stores their addresses: the vector may move
  // its elements as it grows, but each TItem stays in place.
  items.push_back(std::make_unique<TItem>(TItem{caption, shortcut, std::move(onClick), hint, ParseShortcut(shortcut), {}}));
  // The item is drawn by Draw, yet carries its text as a standard menu string ("caption<Tab>
  // shortcut"), so screen readers and the system's menu functions name it.
  bool separator = IsSeparator(caption);
  std::string text = shortcut.empty() ? caption : caption + "\t" + shortcut;
  MENUITEMINFOA info{};
  info.cbSize = sizeof info;
  info.fMask = MIIM_FTYPE | MIIM_ID | MIIM_DATA | (separator ? 0 : MIIM_STRING);
  info.fType = MFT_OWNERDRAW | (separator ? MFT_SEPARATOR : 0);
  // The id is derived from the row, so items may only be appended; removing or reordering them
  // would break RowOfId and the calls by id below.
  info.wID = kFirstMenuId + static_cast<UINT>(items.size() - 1);
  info.dwItemData = reinterpret_cast<ULONG_PTR>(items.back().get());
  info.dwTypeData = text.data();
  InsertMenuItemA(menu, static_cast<UINT>(items.size() - 1), TRUE, &info);
}

void TPopupMenu::SetEnabled(int row, bool enabled) {
  EnableMenuItem(menu, kFirstMenuId + row, MF_BYCOMMAND | (enabled ? MF_ENABLED : MF_GRAYED));
}

bool TPopupMenu::Enabled(int row) const { return !(GetMenuState(menu, kFirstMenuId + row, MF_BYCOMMAND) & MF_GRAYED); }

void TPopupMenu::SetChecked(int row, bool checked) {
  CheckMenuItem(menu, kFirstMenuId + row, MF_BYCOMMAND | (checked ? MF_CHECKED : MF_UNCHECKED));
}

bool TPopupMenu::Checked(int row) const { return GetMenuState(menu, kFirstMenuId + row, MF_BYCOMMAND) & MF_CHECKED; }

void TPopupMenu::SetImage(int row, HBITMAP image) { items[row]->image.Reset(image); }

int TPopupMenu::RowOfId(UINT id) const {
  // With three items the ids run from kFirstMenuId to kFirstMenuId + 2; anything outside gives -1.
  if (id < kFirstMenuId || id >= kFirstMenuId + items.size()) return -1;
  return static_cast<int>(id - kFirstMenuId);
}

int TPopupMenu::RowOfMnemonic(char letter) const {
  auto upper = [](char c) { return std::toupper(static_cast<unsigned char>(c)); };
  for (int row = 0; row < Count(); ++row) {
    const std::string& caption = items[row]->caption;
    size_t amp = caption.find('&');
    // Case is ignored and a trailing "&" marks nothing. Disabled rows are passed over, so a later
    // enabled row with the same letter can still answer.
    if (amp != std::string::npos && amp + 1 < caption.size() && upper(caption[amp + 1]) == upper(letter) && Enabled(row))
      return row;
  }
  return -1;
}

// Does not look at the enabled state: RunShortcut checks it beforehand, and the system does not
// let a greyed item be chosen in Popup.
void TPopupMenu::Run(int row) {
  const TItem& item = *items[row];
  if (item.onClick) item.onClick();
}

bool TPopupMenu::Popup(HWND owner, POINT p) {
  // The owner answers WM_MEASUREITEM/WM_DRAWITEM for the items through Measure and Draw.
  UINT id = TrackPopupMenu(menu, TPM_RETURNCMD | TPM_LEFTALIGN | TPM_TOPALIGN, p.x, p.y, 0, owner, nullptr);
  // TPM_RETURNCMD makes the call return the chosen id instead of sending WM_COMMAND. Closing the
  // menu without a choice returns 0, which must stay below kFirstMenuId to count as no row.
  int row = RowOfId(id);
  if (row < 0) return false;
  Run(row);
  return true;
}

// True means the keys are used up, even if nothing ran; TMenuStrip then stops asking its other
// menus. The first row with matching keys wins.
bool TPopupMenu::RunShortcut(const TShortcut& shortcut) {
  for (int row = 0; row < Count(); ++row) {
    if (items[row]->key.key == 0 || !(items[row]->key == shortcut)) continue;
    if (!Enabled(row)) return true;  // a disabled item still owns its keys
    Run(row);
    return true;
  }
  return false;
}

bool TPopupMenu::Measure(MEASUREITEMSTRUCT& m, UINT dpi) {
  if (m.CtlType != ODT_MENU || !m.itemData) return false;
  const auto* item = reinterpret_cast<const TItem*>(m.itemData);
  const auto scale = [dpi](int designed) { return ScaleToDpi(designed, dpi); };
  if (IsSeparator(item->caption)) {
    m.itemWidth = UINT(scale(40));
    m.itemHeight = UINT(scale(kSeparatorHeight));
    return true;
  }
  // The measuring request brings no device context, so the screen's is used, with the same font as
  // in Draw to make the widths agree.
  TWindowDc dc(nullptr);
  RECT text{}, shortcut{};
  {
    TSelectObject sf(dc.Get(), ThemeFont(Theme().ControlFont, false, dpi));
    DrawTextA(dc.Get(), item->caption.c_str(), -1, &text, DT_CALCRECT | DT_SINGLELINE);
    DrawTextA(dc.Get(), item->shortcut.c_str(), -1, &shortcut, DT_CALCRECT | DT_SINGLELINE);
  }
  // Without scaling, a caption 60 wide and a shortcut 40 wide give 24 + 60 + 24 + 40 + 8 = 156;
  // with no shortcut the gap goes too, leaving 92.
  m.itemWidth = UINT(scale(kTextIndent) + text.right + (item->shortcut.empty() ? 0 : scale(24) + shortcut.right) + scale(8));
  m.itemHeight = UINT(scale(kItemHeight));
  return true;
}

// False tells the owner that the request was not for one of these menu items.
bool TPopupMenu::Draw(const DRAWITEMSTRUCT& d, UINT dpi) {
  if (d.CtlType != ODT_MENU || !d.itemData) return false;
  const auto* item = reinterpret_cast<const TItem*>(d.itemData);
  const auto scale = [dpi](int designed) { return ScaleToDpi(designed, dpi); };
  const TTheme& t = Theme();
  RECT r = d.rcItem;
  if (IsSeparator(item->caption)) {
    SkinFill(d.hDC, r, t.Field);
    int y = (r.top + r.bottom) / 2;
    SkinFill(d.hDC, {r.left + scale(4), y, r.right - scale(4), y + scale(1)}, t.MenuFrame);
    return true;
  }
  // A greyed item under the pointer gets no highlight, and its text keeps the disabled colour.
  bool selected = (d.itemState & ODS_SELECTED) && !(d.itemState & ODS_GRAYED);
  SkinFill(d.hDC, r, selected ? t.Selection : t.Field);
  COLORREF color = (d.itemState & ODS_GRAYED) ? t.DisabledText : (selected ? t.SelectionText : t.Text);
  TSelectObject sf(d.hDC, ThemeFont(t.ControlFont, false, dpi));
  int imageSize = scale(kImageSize), imageTop = r.top + (scale(kItemHeight) - imageSize) / 2;
  RECT mark{r.left + scale(4), imageTop, r.left + scale(4) + imageSize, imageTop + imageSize};
  // The check mark and the picture share one place, so a checked item shows the mark instead of
  // its picture.
  if (d.itemState & ODS_CHECKED) {
    SkinCheckMark(d.hDC, mark, color, dpi);
  } else if (item->image) {
    SkinPicture(d.hDC, static_cast<HBITMAP>(item->image.Get()), mark.left, mark.top);
  }
  // Caption and shortcut share this rectangle, aligned to opposite sides; the gap added in Measure
  // keeps them apart.
  RECT text{r.left + scale(kTextIndent), r.top, r.right - scale(8), r.bottom};
  SkinText(d.hDC, item->caption, text, color, DT_LEFT | DT_VCENTER | DT_SINGLELINE);
  SkinText(d.hDC, item->shortcut, text, color, DT_RIGHT | DT_VCENTER | DT_SINGLELINE);
  return true;
}
