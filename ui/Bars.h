#pragma once
#include "Control.h"

// A horizontal track bar with ticks below; moving the thumb raises OnChange.
class TTrackBar : public TControl {
public:
  int Position() const;
  void SetPosition(int position);
  void SetRange(int minimum, int maximum);
  void SetSteps(int lineSize, int pageSize, int tickFrequency);

  std::function<void()> OnChange;
  std::function<void()>* TableEvent() override { return &OnChange; }
  void HandleScroll() override;
  bool HandleNotify(NMHDR* header, LRESULT& result) override;

protected:
  TControlClass Class() const override;
  void Created(const std::string& caption) override;
  void DpiChanged() override;
};

// A progress bar with its percentage as caption, white over the bar and dark beside it.
class TProgressBar : public TPaintedControl {
public:
  int Position() const;
  void SetPosition(int position);
  void SetRange(int minimum, int maximum);

protected:
  TControlClass Class() const override;
  void Paint(HDC dc, const RECT& client) override;
};
