#pragma once
#include <windows.h>

#include <functional>
#include <string>
#include <vector>

#include "PopupMenu.h"
#include "Window.h"

class TForm;

// The menu bar of a skinned form: a strip below the title bar (the frame is ours, so a native
// menu bar would never be painted) that opens the kit's pop-up menus. Mouse, Alt, F10,
// mnemonics, the arrow keys between menus and the items' shortcut keys work as in a native bar.
class TMenuStrip : public TWindow {
public:
  static constexpr int kHeight = 22;  // at 96 DPI
  ~TMenuStrip() override;

  void Create(TForm& form);
  // Follows the form to another density.
  void SetDpi();
  void AddMenu(const std::string& caption, TPopupMenu& menu);
  int MenuCount() const { return static_cast<int>(menus.size()); }
  // The open or keyboard-selected menu, or -1.
  int HotIndex() const { return hot; }
  RECT MenuRect(int index) const;

  // The hint of the selected item while a menu is open; empty when none.
  std::function<void(const std::string& hint)> OnHint;

protected:
  bool HandleMessage(TMessage& m) override;

private:
  struct TEntry {
    std::string caption;
    TPopupMenu* menu;
  };
  HFONT Font() const;
  bool FilterMessage(MSG& msg);
  bool HandleMenuKey(UINT key);
  int MenuOfMnemonic(UINT key) const;
  void OpenMenus(int index);
  void SetHot(int index, bool keyboard);
  void Paint(HDC dc);
  static LRESULT CALLBACK MenuHook(int code, WPARAM wParam, LPARAM lParam);

  TForm* form = nullptr;
  std::vector<TEntry> menus;
  int hot = -1;
  bool keyboardMode = false;  // Alt or F10 selected a menu without opening it
  bool altAlone = false;      // Alt is down and no other key came since
  int nextMenu = -1;          // set while a menu is open by Left or Right
  int filterId = 0;
  HMENU openMenu = nullptr;
};
