/*
 * Wraps the Win32 list view: methods send messages to the control, which itself holds the rows,
 * texts and selection. A row's data is a heap std::any whose address sits in the item's lParam,
 * made in InsertItem and freed when the control reports the row's deletion. Notifications arrive
 * in HandleNotify, which calls the owner's callbacks, and window messages in
 * HandleSubclassMessage. The flags selecting and byKeyboard, raised around a selection change,
 * tell HandleNotify not to ask the owner. The owner-drawn list builds on this in icon view and
 * leaves drawing the entries to its owner.
 */
#include "ListView.h"

#include <commctrl.h>
#include <windowsx.h>

#include <algorithm>
#include <memory>
#include <utility>
#include <vector>

#include "Theme.h"

// Single selection is what lets SelectedIndex and MoveItem deal with one row; LVS_SHOWSELALWAYS
// keeps that row marked while the focus is elsewhere.
TControlClass TListView::Class() const {
  return {WC_LISTVIEWA, LVS_REPORT | LVS_SHOWSELALWAYS | LVS_SINGLESEL | WS_TABSTOP | WS_GROUP, WS_EX_CLIENTEDGE,
          {121, 97}, 2};
}

void TListView::Created(const std::string&) {
  SendMessageA(Handle(), LVM_SETEXTENDEDLISTVIEWSTYLE, LVS_EX_FULLROWSELECT, LVS_EX_FULLROWSELECT);
}

void TListView::SetColumnWidth(int column, int width) { SendMessageA(Handle(), LVM_SETCOLUMNWIDTH, column, width); }

void TListView::AddColumn(const std::string& caption, int width) {
  LVCOLUMNA column{};
  column.mask = LVCF_TEXT | LVCF_WIDTH;
  column.pszText = const_cast<char*>(caption.c_str());
  column.cx = width;
  // The header's item count is the index after the last column, so columns appear in the order
  // they are added.
  int count = Header_GetItemCount(ListView_GetHeader(Handle()));
  SendMessageA(Handle(), LVM_INSERTCOLUMNA, count, reinterpret_cast<LPARAM>(&column));
}

int TListView::ItemCount() const { return static_cast<int>(SendMessageA(Handle(), LVM_GETITEMCOUNT, 0, 0)); }

int TListView::AddItem(const std::string& text, std::any data) { return InsertItem(ItemCount(), text, std::move(data)); }

// The row owns its data; LVN_DELETEITEM frees it whichever way the row goes.
int TListView::InsertItem(int index, const std::string& text, std::any data) {
  // Even a row without data gets its own, empty std::any, so ItemData gives a non-null pointer for
  // a row inserted here.
  auto owned = std::make_unique<std::any>(std::move(data));
  LVITEMA item{};
  item.mask = LVIF_TEXT | LVIF_PARAM;
  item.iItem = index;
  item.pszText = const_cast<char*>(text.c_str());
  item.lParam = reinterpret_cast<LPARAM>(owned.get());
  int inserted = static_cast<int>(SendMessageA(Handle(), LVM_INSERTITEMA, 0, reinterpret_cast<LPARAM>(&item)));
  // Ownership passes to the row only once it exists; after a failed insert (-1) the unique_ptr
  // still frees the data.
  if (inserted >= 0) owned.release();
  return inserted;
}

void TListView::SetItemText(int item, int subItem, const std::string& text) {
  LVITEMA lv{};
  lv.iSubItem = subItem;
  lv.pszText = const_cast<char*>(text.c_str());
  SendMessageA(Handle(), LVM_SETITEMTEXTA, item, reinterpret_cast<LPARAM>(&lv));
}

// The buffer grows until the text fits: no length is fixed.
std::string TListView::ItemText(int item, int subItem) const {
  std::string text(256, '\0');
  for (;;) {
    LVITEMA lv{};
    lv.iSubItem = subItem;
    lv.pszText = text.data();
    lv.cchTextMax = static_cast<int>(text.size());
    LRESULT length = SendMessageA(Handle(), LVM_GETITEMTEXTA, item, reinterpret_cast<LPARAM>(&lv));
    if (length < 0) return {};
    // A result that fills the buffer may have been cut short. With 256 bytes, 254 characters are
    // accepted (255 < 256), while 255 could be a longer text's beginning, so the read is repeated
    // with 512.
    if (static_cast<size_t>(length) + 1 < text.size()) {
      text.resize(static_cast<size_t>(length));
      return text;
    }
    text.resize(text.size() * 2);
  }
}

// The pointer belongs to the row and dies with it; a failed lookup gives nullptr.
std::any* TListView::ItemData(int item) const {
  LVITEMA lv{};
  lv.mask = LVIF_PARAM;
  lv.iItem = item;
  if (!SendMessageA(Handle(), LVM_GETITEMA, 0, reinterpret_cast<LPARAM>(&lv))) return nullptr;
  return reinterpret_cast<std::any*>(lv.lParam);
}

void TListView::DeleteItem(int item) { SendMessageA(Handle(), LVM_DELETEITEM, item, 0); }
void TListView::Clear() { SendMessageA(Handle(), LVM_DELETEALLITEMS, 0, 0); }

// A row moves with its texts and its data; the selection follows it.
void TListView::MoveItem(int from, int to) {
  int count = ItemCount();
  if (from < 0 || from >= count || to < 0 || to >= count || from == to) return;
  int columns = Header_GetItemCount(ListView_GetHeader(Handle()));
  bool wasSelected = SelectedIndex() == from;
  // The data is moved out first, because DeleteItem makes the control send LVN_DELETEITEM, which
  // frees the row's std::any.
  std::any* old = ItemData(from);
  std::any data = old ? std::move(*old) : std::any();
  std::vector<std::string> texts;
  // Column 0 is read even when the header has no columns, so texts[0] below exists.
  for (int c = 0; c < std::max(columns, 1); ++c) texts.push_back(ItemText(from, c));
  BeginUpdate();
  // Taking the row out and putting it back can change the selection; the flag keeps OnSelecting
  // from being asked about it.
  selecting = true;
  DeleteItem(from);
  // The target counts positions after the removal. In A B C D E, moving 1 to 3 first leaves A C D
  // E, and inserting at 3 gives A C D B E, with B at index 3.
  InsertItem(to, texts[0], std::move(data));
  for (int c = 1; c < static_cast<int>(texts.size()); ++c) SetItemText(to, c, texts[c]);
  if (wasSelected) SetSelectedIndex(to);
  selecting = false;
  EndUpdate();
}

// The search starts before the first row (-1) and gives -1 when nothing is selected.
int TListView::SelectedIndex() const {
  return static_cast<int>(SendMessageA(Handle(), LVM_GETNEXTITEM, static_cast<WPARAM>(-1), LVNI_SELECTED));
}

void TListView::SetSelectedIndex(int item) {
  // Only the outermost caller lowers the flag: MoveItem has already raised it and needs it up
  // until its own work is done.
  bool outer = !selecting;
  selecting = true;
  LVITEMA lv{};
  lv.stateMask = LVIS_SELECTED | LVIS_FOCUSED;
  // Index -1 addresses all rows: with an empty state and this mask, selection and focus are
  // cleared everywhere. A negative item stops there and leaves nothing selected.
  SendMessageA(Handle(), LVM_SETITEMSTATE, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>(&lv));
  if (item >= 0) {
    lv.state = LVIS_SELECTED | LVIS_FOCUSED;
    SendMessageA(Handle(), LVM_SETITEMSTATE, item, reinterpret_cast<LPARAM>(&lv));
    EnsureVisible(item);
  }
  if (outer) selecting = false;
}

void TListView::EnsureVisible(int item) { SendMessageA(Handle(), LVM_ENSUREVISIBLE, item, FALSE); }

RECT TListView::ItemRect(int item) const {
  // The control reads from the left field which part of the item is wanted, then overwrites the
  // whole rectangle with the answer.
  RECT r{LVIR_BOUNDS, 0, 0, 0};
  if (!SendMessageA(Handle(), LVM_GETITEMRECT, item, reinterpret_cast<LPARAM>(&r))) return {};
  return r;
}

RECT TListView::LabelRect(int item) const {
  RECT r{LVIR_LABEL, 0, 0, 0};
  if (!SendMessageA(Handle(), LVM_GETITEMRECT, item, reinterpret_cast<LPARAM>(&r))) return {};
  return r;
}

RECT TListView::IconRect(int item) const {
  RECT r{LVIR_ICON, 0, 0, 0};
  if (!SendMessageA(Handle(), LVM_GETITEMRECT, item, reinterpret_cast<LPARAM>(&r))) return {};
  return r;
}

bool TListView::Selected(int item) const {
  return SendMessageA(Handle(), LVM_GETITEMSTATE, item, LVIS_SELECTED) & LVIS_SELECTED;
}

// Gives -1 when the point is on no entry.
int TListView::HitTest(POINT client) const {
  LVHITTESTINFO info{};
  info.pt = client;
  return static_cast<int>(SendMessageA(Handle(), LVM_HITTEST, 0, reinterpret_cast<LPARAM>(&info)));
}

// WM_SETREDRAW is a switch, not a counter: the first EndUpdate turns drawing on again even inside
// nested pairs. MoveItem uses a pair of its own.
void TListView::BeginUpdate() { SendMessageA(Handle(), WM_SETREDRAW, FALSE, 0); }
void TListView::EndUpdate() {
  SendMessageA(Handle(), WM_SETREDRAW, TRUE, 0);
  InvalidateRect(Handle(), nullptr, TRUE);
}

bool TListView::HandleNotify(NMHDR* header, LRESULT& result) {
  switch (header->code) {
    case LVN_ITEMCHANGING: {
      // The user moves the selection: both the row losing it and the row gaining it ask, so a
      // refusal keeps the selection where it was.
      auto* change = reinterpret_cast<NMLISTVIEW*>(header);
      bool was = change->uOldState & LVIS_SELECTED, will = change->uNewState & LVIS_SELECTED;
      // A nonzero result refuses the change. Changes of focus alone leave was equal to will and
      // pass unasked; so do changes made by code or by keys.
      result = (change->uChanged & LVIF_STATE) && was != will && !selecting && !byKeyboard && OnSelecting &&
               !OnSelecting(will ? change->iItem : -1);
      return true;
    }
    case LVN_ITEMCHANGED: {
      auto* change = reinterpret_cast<NMLISTVIEW*>(header);
      // Only the row gaining the selection reports, so moving from row 2 to row 5 calls OnSelect
      // once, and clearing the selection does not call it. Selections set by code report too,
      // since selecting is not looked at here.
      if ((change->uChanged & LVIF_STATE) && ((change->uNewState ^ change->uOldState) & LVIS_SELECTED) &&
          (change->uNewState & LVIS_SELECTED) && OnSelect)
        OnSelect();
      return true;
    }
    case LVN_DELETEITEM:
      delete reinterpret_cast<std::any*>(reinterpret_cast<NMLISTVIEW*>(header)->lParam);
      return true;
    case LVN_KEYDOWN:
      if (OnKeyDown) OnKeyDown(reinterpret_cast<NMLVKEYDOWN*>(header)->wVKey);
      return true;
    case NM_DBLCLK:
      if (OnDblClick) OnDblClick(reinterpret_cast<NMITEMACTIVATE*>(header)->iItem);
      return true;
    case LVN_BEGINDRAG:
      if (OnDragDrop) {
        dragged = reinterpret_cast<NMLISTVIEW*>(header)->iItem;
        // With the mouse captured, the button's release reaches the list even outside its window,
        // where Drag waits for it.
        SetCapture(Handle());
      }
      return true;
    case NM_SETFOCUS:
      if (OnFocus) OnFocus();
      return true;
    case NM_CUSTOMDRAW:
      result = CustomDraw(*reinterpret_cast<NMLVCUSTOMDRAW*>(header));
      return true;
    default:
      // LVN_DELETEALLITEMS must stay unanswered: a TRUE result would suppress the LVN_DELETEITEM
      // of each row, and Clear would leak their data.
      return false;
  }
}

// Rows in their own colour; the selected row in the theme's selection colours.
LRESULT TListView::CustomDraw(NMLVCUSTOMDRAW& draw) {
  // The item stage below is reached only because this answer asks for it.
  if (draw.nmcd.dwDrawStage == CDDS_PREPAINT) return CDRF_NOTIFYITEMDRAW;
  if (draw.nmcd.dwDrawStage != CDDS_ITEMPREPAINT) return CDRF_DODEFAULT;
  const TTheme& t = Theme();
  int item = static_cast<int>(draw.nmcd.dwItemSpec);
  if (Selected(item)) {
    draw.clrText = t.SelectionText;
    draw.clrTextBk = t.Selection;
    // With these bits left on, the control would paint its own highlight and focus rectangle
    // instead of the colours set above.
    draw.nmcd.uItemState &= ~(CDIS_SELECTED | CDIS_FOCUS);
  } else {
    draw.clrText = t.Text;
    draw.clrTextBk = OnRowColor ? OnRowColor(item) : t.Field;
  }
  return CDRF_DODEFAULT;
}

HBRUSH TListView::HandleCtlColor(HDC dc) {
  const TTheme& t = Theme();
  SetTextColor(dc, t.Text);
  SetBkColor(dc, t.Field);
  return ThemeBrush(t.Field);
}

// The list moves its selection on keys while it handles them, so a change asked about meanwhile
// comes from the keyboard.
LRESULT TListView::HandleSubclassMessage(UINT msg, WPARAM wParam, LPARAM lParam) {
  if (dragged >= 0) Drag(msg, wParam, lParam);
  bool key = msg == WM_KEYDOWN || msg == WM_CHAR;
  // Handling a key can send further messages through here; restoring the earlier value keeps the
  // flag up until the outermost key is done.
  bool outer = byKeyboard;
  if (key) byKeyboard = true;
  LRESULT result = TControl::HandleSubclassMessage(msg, wParam, lParam);
  byKeyboard = outer;
  // The message may have destroyed the window, so the handle is checked again.
  if (Handle()) flatBars.AfterMessage(Handle(), msg, Dpi());
  return result;
}

// The mouse is the list's while an entry is dragged: letting go drops it, anything that takes
// the mouse away or Escape ends the drag.
void TListView::Drag(UINT msg, WPARAM wParam, LPARAM lParam) {
  bool drop = msg == WM_LBUTTONUP;
  if (!drop && msg != WM_CAPTURECHANGED && !(msg == WM_KEYDOWN && wParam == VK_ESCAPE)) return;
  // The drag is marked as over before the capture is released: ReleaseCapture sends
  // WM_CAPTURECHANGED, which would otherwise enter here again.
  int item = std::exchange(dragged, -1);
  if (GetCapture() == Handle()) ReleaseCapture();
  // The macros keep the sign, needed because a drop left of or above the list has negative
  // coordinates.
  if (drop) OnDragDrop(item, {GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)});
}

TControlClass TOwnerDrawnList::Class() const {
  return {WC_LISTVIEWA,
          LVS_ICON | LVS_AUTOARRANGE | LVS_ALIGNTOP | LVS_SHOWSELALWAYS | LVS_SINGLESEL | LVS_SHAREIMAGELISTS |
              WS_TABSTOP | WS_GROUP,
          WS_EX_CLIENTEDGE, {81, 289}, 2};
}

// Left empty so that the base class's full-row selection, which belongs to the report view, is not
// set.
void TOwnerDrawnList::Created(const std::string&) {}

void TOwnerDrawnList::SetImageList(HIMAGELIST images) {
  // LVS_SHAREIMAGELISTS in Class keeps the control from destroying this list along with itself.
  SendMessageA(Handle(), LVM_SETIMAGELIST, LVSIL_NORMAL, reinterpret_cast<LPARAM>(images));
}

void TOwnerDrawnList::SetItemImage(int item, int image) {
  LVITEMA lv{};
  lv.mask = LVIF_IMAGE;
  lv.iItem = item;
  lv.iImage = image;
  SendMessageA(Handle(), LVM_SETITEMA, 0, reinterpret_cast<LPARAM>(&lv));
}

void TOwnerDrawnList::SetIconSpacing(int across, int down) {
  SendMessageA(Handle(), LVM_SETICONSPACING, 0, MAKELPARAM(across, down));
  // New spacing alone does not move entries already placed; arranging them again does.
  SendMessageA(Handle(), LVM_ARRANGE, LVA_DEFAULT, 0);
}

// Enabled, the owner draws each entry on the list's background and the list draws nothing of it.
LRESULT TOwnerDrawnList::CustomDraw(NMLVCUSTOMDRAW& draw) {
  // Without the item stage OnDrawItem is not reached, so this one test also covers the unchecked
  // call below.
  if (draw.nmcd.dwDrawStage == CDDS_PREPAINT) return Enabled() && OnDrawItem ? CDRF_NOTIFYITEMDRAW : CDRF_DODEFAULT;
  if (draw.nmcd.dwDrawStage != CDDS_ITEMPREPAINT) return CDRF_DODEFAULT;
  int item = static_cast<int>(draw.nmcd.dwItemSpec);
  OnDrawItem({draw.nmcd.hdc, item, Selected(item), IconRect(item), LabelRect(item)});
  return CDRF_SKIPDEFAULT;
}

// Enabling or disabling changes who draws the entries: everything is drawn anew.
LRESULT TOwnerDrawnList::HandleSubclassMessage(UINT msg, WPARAM wParam, LPARAM lParam) {
  if (msg == WM_ENABLE) InvalidateRect(Handle(), nullptr, TRUE);
  if (msg == WM_SETCURSOR && LOWORD(lParam) == HTCLIENT) {
    POINT p;
    // WM_SETCURSOR carries no position, so the pointer is looked up and converted to client
    // coordinates.
    GetCursorPos(&p);
    ScreenToClient(Handle(), &p);
    if (HitTest(p) >= 0) {
      SetCursor(LoadCursorA(nullptr, IDC_HAND));
      // TRUE ends the cursor handling; passing the message on would let the control set its own
      // cursor over the hand.
      return TRUE;
    }
  }
  return TListView::HandleSubclassMessage(msg, wParam, lParam);
}
