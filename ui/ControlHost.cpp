/*
 * Connects a host window with the controls of its table. CreateControls calls AddControl for each
 * row, which creates the control and stores its pointer under the row number, so an ID minus
 * firstId is an index into that list. Incoming messages are routed through this mapping, by ID or
 * by window handle, and controls without a window are painted by the host.
 */
#include "ControlHost.h"

#include <commctrl.h>

#include "Fields.h"
#include "PopupMenu.h"

TControl& TControlHost::AddControl(TControl* member, std::unique_ptr<TControl> owned, int row, const char* caption,
                                   RECT bounds, unsigned flags, const char* hint, HWND parent) {
  if (!member) {
    // The host owns an unnamed control from here on. The raw pointer taken next stays valid when
    // the vector grows, because only the unique_ptr moves.
    unnamed.push_back(std::move(owned));
    member = unnamed.back().get();
  }
  member->Create(parent, firstId + row, caption ? caption : "", bounds, flags, dpi);
  controls[row] = member;
  ControlAdded(*member, flags, hint);
  return *member;
}

TControl* TControlHost::ControlFromId(int id) const {
  int row = id - firstId;
  // With a firstId of 100 and three rows, 102 gives row 2, while 99 and 103 give null.
  if (row < 0 || row >= static_cast<int>(controls.size())) return nullptr;
  return controls[row];
}

TControl* TControlHost::ControlFromHandle(HWND child) const {
  if (!child) return nullptr;
  TControl* control = ControlFromId(GetDlgCtrlID(child));
  // The ID alone is not enough: another window can carry the same number, so the handle must match
  // too.
  return control && control->Handle() == child ? control : nullptr;
}

void TControlHost::ScaleControls(UINT newDpi) {
  dpi = newDpi;
  for (TControl* control : controls)
    if (control) control->SetDpi(dpi);
}

void TControlHost::PaintShapes(HDC dc) {
  for (TControl* control : controls)
    if (control && !control->Handle()) control->PaintOnParent(dc);
}

// Notifications go to the control they came from; true when one took the message.
bool TControlHost::HandleControlMessage(TMessage& m) {
  switch (m.msg) {
    case WM_CTLCOLORSTATIC:
    case WM_CTLCOLOREDIT:
    case WM_CTLCOLORBTN:
    case WM_CTLCOLORLISTBOX:
      if (TControl* control = ControlFromHandle(reinterpret_cast<HWND>(m.lParam))) {
        m.result = reinterpret_cast<LRESULT>(control->HandleCtlColor(reinterpret_cast<HDC>(m.wParam)));
        return true;
      }
      return false;
    case WM_COMMAND:
      if (TControl* control = ControlFromId(LOWORD(m.wParam))) {
        control->HandleCommand(HIWORD(m.wParam));
        return true;
      }
      return false;
    case WM_NOTIFY: {
      auto* header = reinterpret_cast<NMHDR*>(m.lParam);
      TControl* control = ControlFromHandle(header->hwndFrom);
      return control && control->HandleNotify(header, m.result);
    }
    case WM_HSCROLL:
    case WM_VSCROLL:
      if (TControl* control = ControlFromHandle(reinterpret_cast<HWND>(m.lParam))) {
        control->HandleScroll();
        return true;
      }
      return false;
    case WM_DRAWITEM: {
      auto* item = reinterpret_cast<DRAWITEMSTRUCT*>(m.lParam);
      if (TPopupMenu::Draw(*item, dpi)) {
        m.result = TRUE;
        return true;
      }
      if (TControl* control = ControlFromHandle(item->hwndItem)) {
        control->DrawItem(*item);
        m.result = TRUE;
        return true;
      }
      return false;
    }
    case WM_MEASUREITEM: {
      auto* item = reinterpret_cast<MEASUREITEMSTRUCT*>(m.lParam);
      if (TPopupMenu::Measure(*item, dpi)) {
        m.result = TRUE;
        return true;
      }
      // A combo box asks for this while its window is still being created, before AddControl has
      // stored the control, so the answer goes by type and not by lookup. At 192 DPI the height of
      // 15 becomes 30.
      if (item->CtlType != ODT_COMBOBOX) return false;
      item->itemHeight = UINT(Scale(TComboBox::kItemHeight));
      m.result = TRUE;
      return true;
    }
    default:
      return false;
  }
}

void TooltipAddHint(HWND tooltip, HWND host, HWND control, const char* hint) {
  if (!tooltip || !hint || !*hint || !control) return;
  TOOLINFOA ti{};
  ti.cbSize = sizeof ti;
  // With TTF_IDISHWND the tool is the control's window itself, and TTF_SUBCLASS lets the tooltip
  // watch that window's mouse messages.
  ti.uFlags = TTF_IDISHWND | TTF_SUBCLASS;
  ti.hwnd = host;
  ti.uId = reinterpret_cast<UINT_PTR>(control);
  ti.lpszText = const_cast<char*>(hint);
  SendMessageA(tooltip, TTM_ADDTOOLA, 0, reinterpret_cast<LPARAM>(&ti));
}
