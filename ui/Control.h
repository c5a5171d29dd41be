#pragma once
#include <windows.h>

#include <functional>
#include <optional>
#include <string>

#include "Dpi.h"
#include "Handle.h"

// Options of one table row.
enum TControlFlag : unsigned {
  cfNone = 0,
  cfChecked = 1 << 0,
  cfDisabled = 1 << 1,
  cfBold = 1 << 2,
  cfDefault = 1 << 3,  // the button Enter presses
  cfCancel = 1 << 4,   // the button Esc presses
  cfGroup = 1 << 5,    // first radio button of a group
  cfHidden = 1 << 6,
  cfWhite = 1 << 7,    // image panel with a white face
};

// The window class a kind is made of: its name (none for shapes the parent draws), style bits,
// size when the table gives 0, and the width at 96 DPI of the themed frame the kit draws in
// place of the system's border (0: none).
struct TControlClass {
  const char* name;
  DWORD style;
  DWORD exStyle;
  SIZE defaultSize;
  int frame = 0;
};

// Base of every control kind: owns the window, its font and its subclass. A kind says which
// window class it is made of, paints itself and raises its own events; the parent reflects
// notifications to it. Positions, sizes and fonts are designed at 96 DPI and scaled to the
// density of the monitor the window is on.
class TControl {
public:
  TControl() = default;
  TControl(const TControl&) = delete;
  TControl& operator=(const TControl&) = delete;
  virtual ~TControl();

  HWND Handle() const { return hwnd; }
  // In pixels, as placed at the density.
  const RECT& Bounds() const { return bounds; }
  void Create(HWND parent, int id, const std::string& caption, RECT designed, unsigned flags, UINT dpi);
  // Places the control and sizes its font for another density.
  void SetDpi(UINT newDpi);
  UINT Dpi() const { return dpi; }
  int Scale(int designed) const { return ScaleToDpi(designed, dpi); }

  std::string Text() const;
  void SetText(const std::string& text);
  bool Enabled() const;
  void SetEnabled(bool enabled);
  bool Visible() const;
  void SetVisible(bool visible);
  void SetFocus();
  void SetFontStyle(bool bold, bool underline);
  // The colour behind a control: its parent's face, as that parent declared it (the theme's
  // face unless declared otherwise).
  COLORREF ParentFace() const;
  static void DeclareFace(HWND parent, COLORREF face);

  std::function<void()> OnMouseEnter;
  std::function<void()> OnMouseLeave;

  // The event a table row's handler is connected to (a click or a change); none by default.
  virtual std::function<void()>* TableEvent() { return nullptr; }
  virtual bool IsPushButton() const { return false; }
  // Shapes are drawn on their parent's face; windows draw themselves.
  virtual void PaintOnParent(HDC) {}
  // Notifications the parent hands on to the control they came from.
  virtual void HandleCommand(WORD) {}
  virtual bool HandleNotify(NMHDR*, LRESULT&) { return false; }
  virtual void HandleScroll() {}
  virtual HBRUSH HandleCtlColor(HDC dc);
  virtual void DrawItem(const DRAWITEMSTRUCT&) {}

protected:
  virtual TControlClass Class() const = 0;
  virtual DWORD StyleOf(unsigned) const { return 0; }
  virtual std::string WindowText(const std::string& caption) const { return caption; }
  virtual int WindowHeight(int height) const { return height; }
  virtual void Created(const std::string&) {}
  // After the control was placed and given its font for another density.
  virtual void DpiChanged() {}
  virtual LRESULT HandleSubclassMessage(UINT msg, WPARAM wParam, LPARAM lParam);
  LRESULT Default(UINT msg, WPARAM wParam, LPARAM lParam);
  HFONT Font() const { return static_cast<HFONT>(font.Get()); }
  // extraWidth in designed pixels; kept, so the control fits its caption again at another density.
  void SizeToCaption(const std::string& caption, int extraWidth, bool fitHeight);
  // The size the table gave, before any default size or caption fitting.
  SIZE DesignedSize() const { return designedSize; }
  void Invalidate();

  unsigned flags = 0;
  bool hot = false;

private:
  static LRESULT CALLBACK SubclassProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam, UINT_PTR id,
                                       DWORD_PTR refData);
  void ApplyFont();
  void FitFrame(RECT& client, const RECT& window) const;

  HWND hwnd = nullptr;
  RECT designed{};  // at 96 DPI, defaults filled in
  SIZE designedSize{};
  RECT bounds{};
  UINT dpi = kDesignDpi;
  int frame = 0;  // of the themed frame, at 96 DPI
  struct TCaptionFit {
    int extraWidth;
    bool fitHeight;
  };
  std::optional<TCaptionFit> captionFit;
  bool bold = false;
  bool underline = false;
  TGdiObject font;
};

// A control whose whole face the kit paints, double-buffered; the class's own drawing never shows.
class TPaintedControl : public TControl {
protected:
  virtual void Paint(HDC dc, const RECT& client) = 0;
  LRESULT HandleSubclassMessage(UINT msg, WPARAM wParam, LPARAM lParam) override;
  COLORREF TextColor() const;
};
