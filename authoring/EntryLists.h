#pragma once
#include <windows.h>

#include <string>
#include <vector>

// What the movie and music lists share: row colours, their entries' texts, moving the selected
// entry and the arrows that offer it.
class TListView;
class TSpeedButton;

COLORREF ListRowColor(int item);
std::vector<std::string> ListTexts(const TListView& list);

void MoveListSelection(TListView& list, int step);
void UpdateListArrows(const TListView& list, TSpeedButton& up, TSpeedButton& down);
bool DropListEntry(TListView& list, int dragged, POINT client);
