#include "EntryLists.h"

#include "Buttons.h"
#include "ListView.h"

COLORREF ListRowColor(int item) { return item % 2 ? RGB(243, 243, 243) : RGB(255, 255, 255); }

std::vector<std::string> ListTexts(const TListView& list) {
  std::vector<std::string> texts;
  for (int i = 0; i < list.ItemCount(); ++i) texts.push_back(list.ItemText(i));
  return texts;
}

// Up (-1) or down (+1) by one row inside one update of the list; the entry keeps its data and
// its selection. Without a selection, or at the end it would leave, nothing moves.
void MoveListSelection(TListView& list, int step) {
  int index = list.SelectedIndex();
  if (index < 0 || index + step < 0 || index + step >= list.ItemCount()) return;
  list.MoveItem(index, index + step);
  list.EnsureVisible(index + step);
}

// Where a dragged entry lands: dropped on another entry, it takes that entry's place (before it
// when that entry lies above, after it otherwise); on the list but on no entry, it goes to the
// top when dropped within the top kTopBand pixels and to the end when lower. Dropped outside the
// list or on itself it stays, and false tells so. The moved entry is selected.
bool DropListEntry(TListView& list, int dragged, POINT client) {
  constexpr int kTopBand = 9;
  RECT bounds;
  GetClientRect(list.Handle(), &bounds);
  if (dragged < 0 || dragged >= list.ItemCount() || !PtInRect(&bounds, client)) return false;
  int target = list.HitTest(client);
  if (target < 0) target = client.y <= kTopBand ? 0 : list.ItemCount() - 1;
  if (target == dragged) return false;
  list.MoveItem(dragged, target);
  list.SetSelectedIndex(target);
  return true;
}

// Up is offered below the first row, down above the last, both only for a selected entry.
void UpdateListArrows(const TListView& list, TSpeedButton& up, TSpeedButton& down) {
  int index = list.SelectedIndex(), count = list.ItemCount();
  up.SetEnabled(index >= 0 && count > 1 && index > 0);
  down.SetEnabled(index >= 0 && count > 1 && index <= count - 2);
}
