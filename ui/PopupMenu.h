#pragma once
#include <windows.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "Handle.h"

// One row of a menu table: caption ("-" for a separator), shortcut text shown at the right
// (it is also the item's accelerator inside a menu strip: "Ctrl+O", "F1"), the handler of the
// owner and the hint shown while the item is selected.
template <typename TOwner>
struct TMenuDef {
  const char* caption;
  const char* shortcut = nullptr;
  void (TOwner::*handler)() = nullptr;
  const char* hint = nullptr;
};

// A key with its modifiers, as a shortcut text names it.
struct TShortcut {
  UINT key = 0;
  bool ctrl = false, alt = false, shift = false;
  bool operator==(const TShortcut&) const = default;
};
TShortcut ParseShortcut(const std::string& text);

// A pop-up menu drawn in the theme's look (items 20 pixels high at 96 DPI, separators 12, the selected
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
              handler ? std::function<void()>([&owner, handler] { (owner.*handler)(); }) : std::function<void()>(),
              row.hint ? row.hint : "");
    }
  }
  void AddItem(const std::string& caption, const std::string& shortcut, std::function<void()> onClick,
               const std::string& hint = {});
  void SetEnabled(int row, bool enabled);
  bool Enabled(int row) const;
  void SetChecked(int row, bool checked);
  bool Checked(int row) const;
  // A small picture at the item's left; the menu owns it.
  void SetImage(int row, HBITMAP image);
  int Count() const { return static_cast<int>(items.size()); }
  const std::string& Hint(int row) const { return items[row]->hint; }
  HMENU Handle() const { return menu; }
  // Shows the menu at a screen point and runs the chosen item's handler; false when none.
  bool Popup(HWND owner, POINT screenPoint);
  // Runs the enabled item whose shortcut this is; false when there is none.
  bool RunShortcut(const TShortcut& shortcut);
  // The row of a menu item ID, or -1.
  int RowOfId(UINT id) const;
  // The enabled row whose caption marks this letter with "&", or -1: not every system looks for
  // the letter in an owner-drawn item's text.
  int RowOfMnemonic(char letter) const;

  // At the density of the window that owns the open menu.
  static bool Measure(MEASUREITEMSTRUCT& item, UINT dpi);
  static bool Draw(const DRAWITEMSTRUCT& item, UINT dpi);

private:
  struct TItem {
    std::string caption, shortcut;
    std::function<void()> onClick;
    std::string hint;
    TShortcut key;
    TGdiObject image;
  };
  void Run(int row);
  HMENU menu;
  std::vector<std::unique_ptr<TItem>> items;
};

constexpr UINT kFirstMenuId = 0x4000;
