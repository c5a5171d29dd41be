#pragma once
#include <windows.h>

#include <commctrl.h>

#include <any>
#include <functional>
#include <string>

#include "Control.h"
#include "FlatScrollBars.h"

// A report view with one selection and flat scroll bars: columns, rows of texts, data owned by each row (freed with
// it), events for the selection, double clicks and keys, and a colour per row.
class TListView : public TControl {
public:
  void AddColumn(const std::string& caption, int width);
  void SetColumnWidth(int column, int width);
  int ItemCount() const;
  int AddItem(const std::string& text, std::any data = {});
  int InsertItem(int index, const std::string& text, std::any data = {});
  void SetItemText(int item, int subItem, const std::string& text);
  std::string ItemText(int item, int subItem = 0) const;
  void DeleteItem(int item);
  void MoveItem(int from, int to);
  void Clear();
  std::any* ItemData(int item) const;
  int SelectedIndex() const;
  void SetSelectedIndex(int item);
  void EnsureVisible(int item);
  RECT ItemRect(int item) const;
  RECT LabelRect(int item) const;
  RECT IconRect(int item) const;
  int HitTest(POINT client) const;
  // Many row changes, one repaint.
  void BeginUpdate();
  void EndUpdate();

  // The user is about to move the selection with the mouse to newItem (-1: the current row is
  // losing it); returns false to keep the selection where it is. Moves made with the keys
  // (arrows, Home/End, Page keys, typing a letter) are not asked about.
  std::function<bool(int newItem)> OnSelecting;
  std::function<void()> OnSelect;
  std::function<void()> OnFocus;
  std::function<void(int item)> OnDblClick;
  std::function<void(WORD key)> OnKeyDown;
  // The user dragged an entry and let it go at a point in the list's client coordinates (which may
  // lie outside the list). Without it no entry can be dragged; Escape or losing the mouse ends a
  // drag without a drop.
  std::function<void(int item, POINT client)> OnDragDrop;
  // The background of a row, for alternating colours; unset: the field colour.
  std::function<COLORREF(int item)> OnRowColor;

  std::function<void()>* TableEvent() override { return &OnSelect; }
  bool HandleNotify(NMHDR* header, LRESULT& result) override;
  HBRUSH HandleCtlColor(HDC dc) override;

protected:
  TControlClass Class() const override;
  void Created(const std::string& caption) override;
  LRESULT HandleSubclassMessage(UINT msg, WPARAM wParam, LPARAM lParam) override;
  virtual LRESULT CustomDraw(NMLVCUSTOMDRAW& draw);
  bool Selected(int item) const;

private:
  void Drag(UINT msg, WPARAM wParam, LPARAM lParam);
  bool selecting = false;  // the kit itself changes the selection: no refusal
  bool byKeyboard = false;  // the list is handling a key: its selection moves pass
  int dragged = -1;        // the entry being dragged
  TFlatScrollBars flatBars;
};

// What the owner of an owner-drawn list gets to draw one entry.
struct TListItemDraw {
  HDC dc;
  int item;
  bool selected;
  RECT icon;   // the entry's icon cell
  RECT label;  // the entry's caption
};

// A large-icon list whose entries its owner draws while the list is enabled; disabled, the list
// draws itself (images from its image list). The hand cursor shows over entries.
class TOwnerDrawnList : public TListView {
public:
  // The images the list draws itself with; the caller keeps the image list.
  void SetImageList(HIMAGELIST images);
  void SetItemImage(int item, int image);
  // The distance from one entry's cell to the next's, across and down.
  void SetIconSpacing(int across, int down);
  std::function<void(const TListItemDraw&)> OnDrawItem;

protected:
  TControlClass Class() const override;
  void Created(const std::string& caption) override;
  LRESULT HandleSubclassMessage(UINT msg, WPARAM wParam, LPARAM lParam) override;
  LRESULT CustomDraw(NMLVCUSTOMDRAW& draw) override;
};
