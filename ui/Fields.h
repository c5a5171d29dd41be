#pragma once
#include <string>

#include "Control.h"

// A one-line edit field; typing raises OnChange.
class TEdit : public TControl {
public:
  std::function<void()> OnChange;
  std::function<void()>* TableEvent() override { return &OnChange; }
  void HandleCommand(WORD code) override;
  HBRUSH HandleCtlColor(HDC dc) override;

protected:
  TControlClass Class() const override;
};

// A drop-down list; the table's caption holds its items, one per line. Choosing raises OnChange.
class TComboBox : public TControl {
public:
  static constexpr int kItemHeight = 15;  // of the list's items, at 96 DPI
  int ItemIndex() const;
  void SetItemIndex(int index);
  int ItemCount() const;
  void AddItem(const std::string& text);
  std::string Item(int index) const;
  void Clear();

  std::function<void()> OnChange;
  std::function<void()>* TableEvent() override { return &OnChange; }
  void HandleCommand(WORD code) override;
  void DrawItem(const DRAWITEMSTRUCT& item) override;

protected:
  TControlClass Class() const override;
  std::string WindowText(const std::string&) const override { return {}; }
  int WindowHeight(int height) const override;
  void Created(const std::string& caption) override;
  void DpiChanged() override;
  LRESULT HandleSubclassMessage(UINT msg, WPARAM wParam, LPARAM lParam) override;

private:
  void PaintFrame();
  void FitField();
};
