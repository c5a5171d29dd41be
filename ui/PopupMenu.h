#pragma once
#include <windows.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

// One row of a menu table: caption ("-" for a separator), shortcut text shown at the right,
// and the handler of the owner.
template <typename TOwner>
struct TMenuDef {
  const char* caption;
  const char* shortcut;
  void (TOwner::*handler)();
};

// A pop-up menu drawn in the theme's look (items 20 pixels high, separators 12, the selected
// item in the selection colour with white text). Item IDs are the row plus a base.
class TPopupMenu {
public:
  TPopupMenu();
  ~TPopupMenu();
  TPopupMenu(const TPopupMenu&) = delete;
  TPopupMenu& operator=(const TPopupMenu&) = delete;

  template <typename TOwner, size_t N>
  void Build(TOwner& owner, const TMenuDef<TOwner> (&table)[N]) {
    for (const auto& row : table) {
      auto handler = row.handler;
      AddItem(row.caption, row.shortcut ? row.shortcut : "",
              handler ? std::function<void()>([&owner, handler] { (owner.*handler)(); }) : std::function<void()>());
    }
  }
  void AddItem(const std::string& caption, const std::string& shortcut, std::function<void()> onClick);
  void SetEnabled(int row, bool enabled);
  HMENU Handle() const { return menu; }
  // Shows the menu at a screen point and runs the chosen item's handler; false when none.
  bool Popup(HWND owner, POINT screenPoint);

  static bool Measure(MEASUREITEMSTRUCT& item);
  static bool Draw(const DRAWITEMSTRUCT& item);

private:
  struct TItem {
    std::string caption, shortcut;
    std::function<void()> onClick;
  };
  HMENU menu;
  std::vector<std::unique_ptr<TItem>> items;
};

constexpr UINT kFirstMenuId = 0x4000;
