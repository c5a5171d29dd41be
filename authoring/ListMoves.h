#pragma once
#include <windows.h>

// Moving the selected entry of the movie or music list, and the arrows that offer it.
class TListView;
class TSpeedButton;

void MoveListSelection(TListView& list, int step);
void UpdateListArrows(const TListView& list, TSpeedButton& up, TSpeedButton& down);
bool DropListEntry(TListView& list, int dragged, POINT client);
