#pragma once
#include "Control.h"
#include "Skin.h"

// The three kinds of the BUTTON class, painted in the theme's look. Clicking raises OnClick.
class TButtonControl : public TPaintedControl {
public:
  void Click();
  std::function<void()> OnClick;
  std::function<void()>* TableEvent() override { return &OnClick; }
  void HandleCommand(WORD code) override;

protected:
  LRESULT HandleSubclassMessage(UINT msg, WPARAM wParam, LPARAM lParam) override;
  TButtonLook Look() const;
};

class TButton : public TButtonControl {
public:
  bool IsPushButton() const override { return true; }

protected:
  TControlClass Class() const override;
  DWORD StyleOf(unsigned flags) const override;
  void Paint(HDC dc, const RECT& client) override;
};

// Check boxes and radio buttons: a mark and the caption; a table row of 0 width takes the caption's.
class TCheckControl : public TButtonControl {
public:
  bool Checked() const;
  void SetChecked(bool checked);

protected:
  void Created(const std::string& caption) override;
  void Paint(HDC dc, const RECT& client) override;
  virtual void PaintMark(HDC dc, const RECT& box, bool checked, const TButtonLook& look) = 0;
};

class TCheckBox : public TCheckControl {
protected:
  TControlClass Class() const override;
  void PaintMark(HDC dc, const RECT& box, bool checked, const TButtonLook& look) override;
};

class TRadioButton : public TCheckControl {
protected:
  TControlClass Class() const override;
  DWORD StyleOf(unsigned flags) const override;
  void PaintMark(HDC dc, const RECT& box, bool checked, const TButtonLook& look) override;
};

// A flat speed button showing a 32-bit picture with premultiplied alpha, greyed while
// disabled. Its caption is not drawn: it names the button for screen readers. A tab stop, with
// a frame while it has the focus and the keyboard cues show.
class TSpeedButton : public TButtonControl {
public:
  // The button owns the picture.
  void SetPicture(HBITMAP bitmap);

protected:
  TControlClass Class() const override;
  void Paint(HDC dc, const RECT& client) override;

private:
  TGdiObject picture;
  TGdiObject greyPicture;
};
