#pragma once
#include <windows.h>

#include <memory>
#include <vector>

#include "ControlTable.h"
#include "UiMessages.h"
#include "Window.h"

// A window that holds controls from a table (a form or one of its pages): it creates them in
// table order with IDs from its own range, hands their notifications on to them and draws the
// shapes among them.
class TControlHost {
public:
  TControl* ControlFromId(int id) const;
  TControl* ControlFromHandle(HWND child) const;
  UINT Dpi() const { return dpi; }
  int Scale(int designed) const { return ScaleToDpi(designed, dpi); }

protected:
  template <typename TOwner, size_t N>
  void CreateControls(TOwner& owner, const TControlDef<TOwner> (&table)[N]);
  virtual HWND HostHandle() const = 0;
  virtual void ControlAdded(TControl&, unsigned, const char*) {}
  bool HandleControlMessage(TMessage& m);
  void PaintShapes(HDC dc);
  // Places every control of the table for another density.
  void ScaleControls(UINT newDpi);

  int firstId = kFirstControlId;
  // Where the designed area starts above the client area: designed positions count from the
  // top of a skinned form's title bar.
  int designTop = 0;
  // The density of the monitor the host is on; the table's positions are those of 96 DPI.
  UINT dpi = kDesignDpi;

private:
  TControl& AddControl(TControl* member, std::unique_ptr<TControl> unnamed, int row, const char* caption, RECT bounds,
                       unsigned flags, const char* hint, HWND parent);

  std::vector<TControl*> controls;  // by table row
  std::vector<std::unique_ptr<TControl>> unnamed;
};

template <typename TOwner, size_t N>
void TControlHost::CreateControls(TOwner& owner, const TControlDef<TOwner> (&table)[N]) {
  controls.assign(N, nullptr);
  for (size_t row = 0; row < N; ++row) {
    const auto& def = table[row];
    int top = def.parent.member ? def.top : def.top - designTop;
    RECT bounds{def.left, top, def.left + def.width, top + def.height};
    HWND parent = def.parent.member ? def.parent.member(owner)->Handle() : HostHandle();
    TControl* member = def.control.member ? def.control.member(owner) : nullptr;
    TControl& control = AddControl(member, member ? nullptr : def.control.make(), static_cast<int>(row),
                                   def.caption, bounds, def.flags, def.hint, parent);  // scaled by the control
    std::function<void()>* event = control.TableEvent();
    if (def.handler && event) {
      auto handler = def.handler;
      *event = [&owner, handler] { (owner.*handler)(); };
    }
  }
}

// Registers a control's hint with a tooltip window.
void TooltipAddHint(HWND tooltip, HWND host, HWND control, const char* hint);
