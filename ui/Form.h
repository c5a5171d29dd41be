#pragma once
#include <windows.h>

#include <cstddef>
#include <memory>
#include <string>
#include <vector>

#include "Control.h"
#include "UiMessages.h"
#include "Window.h"

// One row of a form's control table: kind, the member it fills (none for captions and shapes
// the code never touches), caption (a drop-down list's items one per line), pixel position and
// size (0 = the kind's default or, for labels and check boxes, the caption's size), options,
// hint, the handler for its click or change, and the panel it lies in (none: the form).
template <typename TOwner>
struct TControlDef {
  TControlKind kind;
  TControl TOwner::*member;
  const char* caption;
  int left, top, width, height;
  unsigned flags;
  const char* hint;
  void (TOwner::*handler)();
  TControl TOwner::*parent = nullptr;
};

struct TFormStyle {
  bool closeButton = true;
  bool minimizeButton = true;
  bool controlBox = true;
};

constexpr int mrNone = 0;
constexpr int mrOk = IDOK;
constexpr int mrCancel = IDCANCEL;

// A fixed-size dialog-style window with the skinned frame: a light title bar with bold caption
// and round title buttons, a one-pixel border, the theme's face colour, keyboard navigation.
class TForm : public TWindow {
public:
  ~TForm() override;
  static TForm* FromHandle(HWND hwnd);
  static constexpr int kTitleHeight = 22;
  static constexpr int kBorder = 1;

  void Show();
  void Hide();
  void Close();
  int ShowModal();
  void SetModalResult(int result) { modalResult = result; }
  std::string Caption() const;
  void SetCaption(const std::string& caption);
  void SetBorderColor(COLORREF color);
  COLORREF BorderColor() const { return borderColor; }

protected:
  void CreateForm(const std::string& caption, int clientWidth, int clientHeight, TFormStyle style,
                  HWND owner = nullptr);
  void CreateChildForm(const std::string& caption, HWND host);
  template <typename TOwner, size_t N>
  void CreateControls(TOwner& owner, const TControlDef<TOwner> (&table)[N]);

  virtual void FormShow() {}
  virtual bool FormCloseQuery() { return true; }
  virtual void FormClose() {}
  // Messages the form itself handles before the kit does; true = handled.
  virtual bool FormMessage(TMessage&) { return false; }

  bool HandleMessage(TMessage& m) override;
  void HandleDestroyed() override;

private:
  enum class THit { None, Close, Minimize, ControlBox };
  struct TShape {
    TControlKind kind;
    RECT bounds;
  };

  TControl& AddControl(TControlKind kind, TControl* member, int row, const char* caption, RECT bounds,
                       unsigned flags, const char* hint, HWND parent);
  void AddShape(TControlKind kind, RECT bounds) { shapes.push_back({kind, bounds}); }
  TControl* ControlFromId(int id) const;
  TControl* ControlFromHandle(HWND child) const;
  void ClickButton(int id);
  RECT TitleButtonRect(THit which) const;
  THit HitTitleButton(POINT windowPoint) const;
  void PaintFrame();
  void PaintFace(HDC dc);
  void RunTitleButton(THit which);
  bool HandleTitleMouse(TMessage& m);

  std::vector<TControl*> controls;  // by table row; null for shapes
  std::vector<std::unique_ptr<TControl>> unnamed;
  std::vector<TShape> shapes;
  HWND tooltip = nullptr;
  HWND savedFocus = nullptr;
  int defaultId = 0;
  int cancelId = 0;
  TFormStyle style;
  COLORREF borderColor = 0;
  bool framed = true;
  bool active = false;
  bool shownOnce = false;
  bool modal = false;
  int modalResult = mrNone;
  THit pressed = THit::None;
  bool pressedInside = false;
};

template <typename TOwner, size_t N>
void TForm::CreateControls(TOwner& owner, const TControlDef<TOwner> (&table)[N]) {
  controls.assign(N, nullptr);
  for (size_t row = 0; row < N; ++row) {
    const auto& def = table[row];
    RECT bounds{def.left, def.top, def.left + def.width, def.top + def.height};
    if (!ControlIsWindow(def.kind)) {
      AddShape(def.kind, bounds);
      continue;
    }
    HWND parent = def.parent ? (owner.*def.parent).Handle() : Handle();
    TControl& control = AddControl(def.kind, def.member ? &(owner.*def.member) : nullptr, static_cast<int>(row),
                                   def.caption, bounds, def.flags, def.hint, parent);
    if (def.handler) {
      auto handler = def.handler;
      auto call = [&owner, handler] { (owner.*handler)(); };
      bool changes = def.kind == TControlKind::Edit || def.kind == TControlKind::ComboBox ||
                     def.kind == TControlKind::TrackBar;
      (changes ? control.OnChange : control.OnClick) = call;
    }
  }
}
