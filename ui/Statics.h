#pragma once
#include "Control.h"

// A caption; a table row of 0 width or height takes the caption's size. Clicking raises OnClick.
class TLabel : public TPaintedControl {
public:
  void Click();
  std::function<void()> OnClick;
  std::function<void()>* TableEvent() override { return &OnClick; }
  void HandleCommand(WORD code) override;

protected:
  TControlClass Class() const override;
  void Created(const std::string& caption) override;
  void Paint(HDC dc, const RECT& client) override;
  virtual COLORREF CaptionColor() const;
};

// A blue label with the hand cursor that opens something when clicked. A tab stop: Enter or
// Space opens it as a click does, and a dotted frame marks it while it has the focus.
class TLinkLabel : public TLabel {
protected:
  TControlClass Class() const override;
  COLORREF CaptionColor() const override;
  LRESULT HandleSubclassMessage(UINT msg, WPARAM wParam, LPARAM lParam) override;
  void Paint(HDC dc, const RECT& client) override;
};

// A colour in a rounded rectangle.
class TSwatch : public TPaintedControl {
public:
  COLORREF Color() const { return color; }
  void SetColor(COLORREF value);

protected:
  TControlClass Class() const override;
  void Paint(HDC dc, const RECT& client) override;

private:
  COLORREF color = RGB(255, 255, 255);
};

// A panel that may hold other controls and shows a picture tiled or once at the top left.
class TImagePanel : public TPaintedControl {
public:
  void SetPicture(HBITMAP bitmap, bool tiled);

protected:
  TControlClass Class() const override;
  void Created(const std::string& caption) override;
  LRESULT HandleSubclassMessage(UINT msg, WPARAM wParam, LPARAM lParam) override;
  void Paint(HDC dc, const RECT& client) override;

private:
  COLORREF Face() const;
  TGdiObject picture;
  bool tiled = false;
};

// Shapes are no windows: their parent draws them on its face.
class TShapeControl : public TControl {
protected:
  TControlClass Class() const override { return {nullptr, 0, 0, {0, 0}}; }
};

class TFrameShape : public TShapeControl {  // rectangle outline
public:
  void PaintOnParent(HDC dc) override;
};

class TLineShape : public TShapeControl {  // horizontal line along the top of its bounds
public:
  void PaintOnParent(HDC dc) override;
};

class TShadowShape : public TShapeControl {  // grey rounded rectangle behind a swatch
public:
  void PaintOnParent(HDC dc) override;
};
