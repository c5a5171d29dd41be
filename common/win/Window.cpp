#include "Window.h"

#include <stdexcept>

#include "ErrorHook.h"

namespace {

constexpr char kClassName[] = "QuilloraWindow";

void RegisterKitClass(WNDPROC proc) {
  static const bool registered = [proc] {
    WNDCLASSEXA wc{};
    wc.cbSize = sizeof wc;
    wc.style = CS_DBLCLKS;
    wc.hInstance = GetModuleHandleA(nullptr);
    wc.lpszClassName = kClassName;
    wc.hCursor = LoadCursorA(nullptr, IDC_ARROW);
    wc.hIcon = LoadIconA(GetModuleHandleA(nullptr), MAKEINTRESOURCEA(1));
    wc.lpfnWndProc = proc;
    return RegisterClassExA(&wc) != 0;
  }();
  (void)registered;
}

}  // namespace

// A derived object is already gone here, so the window is unbound before it is destroyed:
// its last messages go to the default procedure, not to a half-destroyed object.
TWindow::~TWindow() {
  if (!hwnd) return;
  SetWindowLongPtrA(hwnd, GWLP_USERDATA, 0);
  DestroyWindow(hwnd);
}

void TWindow::DestroyHandle() {
  if (hwnd) DestroyWindow(hwnd);
}

void TWindow::CreateHandle(DWORD exStyle, const std::string& caption, DWORD style, RECT bounds,
                           HWND parent) {
  RegisterKitClass(&TWindow::WindowProc);
  HWND created = CreateWindowExA(exStyle, kClassName, caption.c_str(), style, bounds.left, bounds.top,
                                 bounds.right - bounds.left, bounds.bottom - bounds.top, parent,
                                 nullptr, GetModuleHandleA(nullptr), this);
  if (!created) throw std::runtime_error("The window \"" + caption + "\" could not be created.");
}

// Binds the object at WM_NCCREATE and unbinds it at WM_NCDESTROY, so nothing runs on an
// object whose window is gone. Exceptions stop here and go to the error hook.
LRESULT CALLBACK TWindow::WindowProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  auto* self = reinterpret_cast<TWindow*>(GetWindowLongPtrA(hwnd, GWLP_USERDATA));
  if (msg == WM_NCCREATE) {
    self = static_cast<TWindow*>(reinterpret_cast<CREATESTRUCTA*>(lParam)->lpCreateParams);
    self->hwnd = hwnd;
    SetWindowLongPtrA(hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(self));
  }
  if (!self) return DefWindowProcA(hwnd, msg, wParam, lParam);
  if (msg == WM_NCDESTROY) {
    SetWindowLongPtrA(hwnd, GWLP_USERDATA, 0);
    self->hwnd = nullptr;
    try {
      self->HandleDestroyed();
    } catch (...) {
      ReportCurrentException();
    }
    return DefWindowProcA(hwnd, msg, wParam, lParam);
  }
  TMessage m{msg, wParam, lParam};
  try {
    if (self->HandleMessage(m)) return m.result;
  } catch (...) {
    ReportCurrentException();
  }
  return DefWindowProcA(hwnd, msg, wParam, lParam);
}

void TMessageWindow::Create() {
  if (!HandleAllocated()) CreateHandle(0, "", 0, {0, 0, 0, 0}, HWND_MESSAGE);
}

std::string HwndGetText(HWND hwnd) {
  std::string text(GetWindowTextLengthA(hwnd) + 1, '\0');
  text.resize(GetWindowTextA(hwnd, text.data(), static_cast<int>(text.size())));
  return text;
}

void HwndSetText(HWND hwnd, const std::string& text) { SetWindowTextA(hwnd, text.c_str()); }

SIZE HwndClientSize(HWND hwnd) {
  RECT r{};
  GetClientRect(hwnd, &r);
  return {r.right - r.left, r.bottom - r.top};
}
