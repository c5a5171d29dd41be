#pragma once
#include <windows.h>

#include <functional>
#include <string>
#include <vector>

#include "Handle.h"

enum class TControlKind {
  Button,       // BUTTON, push button
  CheckBox,     // BUTTON, BS_AUTOCHECKBOX
  RadioButton,  // BUTTON, BS_AUTORADIOBUTTON
  Edit,         // EDIT
  ComboBox,     // COMBOBOX, drop-down list; the caption holds the items, one per line
  ListView,     // SysListView32, report view
  TrackBar,     // msctls_trackbar32
  ProgressBar,  // msctls_progress32, with its percentage as caption
  Label,        // STATIC
  Swatch,       // STATIC showing a colour in a rounded rectangle
  ImagePanel,   // STATIC panel that may hold other controls
  Frame,        // drawn by the form: rectangle outline
  Line,         // drawn by the form: horizontal line
  RoundShadow,  // drawn by the form: grey rounded rectangle behind a swatch
};

// Options of one table row.
enum TControlFlag : unsigned {
  cfNone = 0,
  cfChecked = 1 << 0,
  cfDisabled = 1 << 1,
  cfBold = 1 << 2,
  cfDefault = 1 << 3,   // the button Enter presses
  cfCancel = 1 << 4,    // the button Esc presses
  cfGroup = 1 << 5,     // first radio button of a group
  cfLink = 1 << 6,      // blue label with a hand cursor
  cfHidden = 1 << 7,
  cfWhite = 1 << 8,     // image panel with a white face
};

// One child control of a form: a window of the standard class for its kind, drawn in the
// theme's look by a subclass, answering the standard messages of its class.
class TControl {
public:
  TControl() = default;
  TControl(const TControl&) = delete;
  TControl& operator=(const TControl&) = delete;
  ~TControl();

  HWND Handle() const { return hwnd; }
  TControlKind Kind() const { return kind; }
  void Create(TControlKind kind, HWND parent, int id, const std::string& caption, RECT bounds, unsigned flags);

  std::string Text() const;
  void SetText(const std::string& text);
  bool Enabled() const;
  void SetEnabled(bool enabled);
  bool Visible() const;
  void SetVisible(bool visible);
  void SetFocus();
  void SetFontStyle(bool bold, bool underline);
  void Click();

  // Check boxes and radio buttons.
  bool Checked() const;
  void SetChecked(bool checked);
  // Drop-down lists.
  int ItemIndex() const;
  void SetItemIndex(int index);
  int ItemCount() const;
  // Track and progress bars.
  int Position() const;
  void SetPosition(int position);
  void SetRange(int minimum, int maximum);
  void SetTrackSteps(int lineSize, int pageSize, int tickFrequency);
  // List views (report view): columns, rows of texts, the single selection.
  void AddColumn(const std::string& caption, int width);
  int AddItem(const std::string& text);
  void SetItemText(int item, int subItem, const std::string& text);
  std::string ItemText(int item, int subItem = 0) const;
  void DeleteItem(int item);
  void Clear();
  int SelectedIndex() const;
  void SetSelectedIndex(int item);
  // Image panels: the control takes the bitmap and shows it tiled or once at the top left.
  void SetPicture(HBITMAP bitmap, bool tiled);
  // Swatches and labels.
  COLORREF Color() const { return color; }
  void SetColor(COLORREF value);

  std::function<void()> OnClick;       // buttons, check boxes, radio buttons, labels
  std::function<void()> OnChange;      // edits, drop-down lists, track bars
  std::function<void()> OnMouseEnter;  // labels
  std::function<void()> OnMouseLeave;

  // Called by the owning form for notifications of this control.
  void HandleCommand(WORD code);
  bool HandleNotify(NMHDR* header, LRESULT& result);
  void HandleScroll();
  HBRUSH HandleCtlColor(HDC dc);
  void DrawItem(const DRAWITEMSTRUCT& item);

private:
  static LRESULT CALLBACK SubclassProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam, UINT_PTR id,
                                       DWORD_PTR refData);
  LRESULT HandleSubclassMessage(UINT msg, WPARAM wParam, LPARAM lParam);
  void Paint(HDC dc);
  void ApplyFont();

  HWND hwnd = nullptr;
  TControlKind kind = TControlKind::Label;
  unsigned flags = 0;
  COLORREF color = RGB(255, 255, 255);
  bool hot = false;
  bool bold = false;
  bool underline = false;
  TGdiObject font;
  TGdiObject picture;
  bool pictureTiled = false;
};

const char* ControlClassName(TControlKind kind);
bool ControlIsWindow(TControlKind kind);
SIZE ControlDefaultSize(TControlKind kind);
