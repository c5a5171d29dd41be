#pragma once
#include <windows.h>

#include <functional>
#include <string>
#include <vector>

#include "ControlHost.h"
#include "UiMessages.h"
#include "Window.h"
#include "Workers.h"

struct TFormStyle {
  bool closeButton = true;
  bool minimizeButton = true;
  bool controlBox = true;
};

constexpr int mrNone = 0;
constexpr int mrOk = IDOK;
constexpr int mrCancel = IDCANCEL;

class TForm;

// What forms need from the application object above them: the loop that runs while a modal
// form is up (false when the program is ending) and the notice that a form's window is gone.
// The application sets it.
struct TFormHost {
  std::function<bool(const std::function<bool()>& done)> RunModalLoop;
  std::function<void(TForm& form)> FormDestroyed;
};
void SetFormHost(TFormHost host);

// A child page of a form with its own control table and ID range; the form shows one page at
// a time.
class TPage : public TWindow, public TControlHost {
public:
  void Create(TForm& form, RECT bounds, int firstControlId);
  // Places the page and its controls for another density.
  void SetDpi(UINT newDpi);
  template <typename TOwner, size_t N>
  void CreateControls(TOwner& owner, const TControlDef<TOwner> (&table)[N]) {
    TControlHost::CreateControls(owner, table);
  }
  // The colour the page and the controls on it paint behind themselves; the theme's face at first.
  void SetFace(COLORREF color);

protected:
  HWND HostHandle() const override { return Handle(); }
  void ControlAdded(TControl& control, unsigned flags, const char* hint) override;
  bool HandleMessage(TMessage& m) override;

private:
  RECT ScaledBounds() const;
  TForm* form = nullptr;
  RECT designed{};
  COLORREF face = CLR_INVALID;
};

// A fixed-size dialog-style window with the skinned frame: a one-pixel border around the
// designed client area, whose top holds the light title bar with bold caption and round title
// buttons (as the frame, outside the window's own client area); controls and pages count from
// the top of the designed area, as designed. Keyboard navigation as in a dialog. The designed
// sizes are those of 96 DPI: the form scales them, its frame and its controls to the density of
// its monitor, and again when it is moved to a monitor of another density.
class TForm : public TWindow, public TControlHost {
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
  int DesignTop() const { return designTop; }
  // Shows one page and hides the others in one repaint.
  void ShowPage(TPage& page);
  TPage* ActivePage() const { return activePage; }
  HWND Tooltip() const { return tooltip; }

  // The form's workers: stopped, joined and drained when it closes, before its windows go.
  TWorkers Workers;

protected:
  void CreateForm(const std::string& caption, int clientWidth, int clientHeight, TFormStyle style,
                  HWND owner = nullptr);
  void CreateChildForm(const std::string& caption, HWND host);
  void CreateBareForm(const std::string& caption, DWORD exStyle, DWORD style, RECT bounds, HWND parent);

  virtual void FormShow() {}
  virtual bool FormCloseQuery() { return true; }
  virtual void FormClose() {}
  // Derives every enabled and visible state from the data; handlers call it after a change.
  virtual void UpdateControls() {}
  // Messages the form itself handles before the kit does; true = handled.
  virtual bool FormMessage(TMessage&) { return false; }
  // After the form and its table's controls moved to another density: what the form made
  // itself (pictures, windows outside the table) follows.
  virtual void FormDpiChanged() {}

  HWND HostHandle() const override { return Handle(); }
  void ControlAdded(TControl& control, unsigned flags, const char* hint) override;
  bool HandleMessage(TMessage& m) override;
  void HandleDestroyed() override;

private:
  friend class TPage;
  enum class THit { None, Close, Minimize, ControlBox };

  void ClickButton(int id);
  RECT TitleButtonRect(THit which) const;
  THit HitTitleButton(POINT windowPoint) const;
  void PaintFrame();
  void PaintTitle(HDC dc);
  void RunTitleButton(THit which);
  bool HandleTitleMouse(TMessage& m);
  bool HandleFrameMessage(TMessage& m);

  void SetDpi(UINT newDpi, const RECT* suggested);
  int Border() const { return Scale(kBorder); }
  int TitleHeight() const { return Scale(kTitleHeight); }

  std::vector<TPage*> pages;
  SIZE designedSize{};  // of the framed window, at 96 DPI
  TPage* activePage = nullptr;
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
