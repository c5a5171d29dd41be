#include "ListMoves.h"

#include "Buttons.h"
#include "ListView.h"

// Up (-1) or down (+1) by one row inside one update of the list; the entry keeps its data and
// its selection. Without a selection, or at the end it would leave, nothing moves.
void MoveListSelection(TListView& list, int step) {
  int index = list.SelectedIndex();
  if (index < 0 || index + step < 0 || index + step >= list.ItemCount()) return;
  list.MoveItem(index, index + step);
  list.EnsureVisible(index + step);
}

// Up is offered below the first row, down above the last, both only for a selected entry.
void UpdateListArrows(const TListView& list, TSpeedButton& up, TSpeedButton& down) {
  int index = list.SelectedIndex(), count = list.ItemCount();
  up.SetEnabled(index >= 0 && count > 1 && index > 0);
  down.SetEnabled(index >= 0 && count > 1 && index <= count - 2);
}
