#include "Application.h"

#include <commctrl.h>
#include <objbase.h>

#include <exception>
#include <stdexcept>

#include "ErrorHook.h"
#include "Form.h"
#include "UiQueue.h"

TApplication& Application() {
  static TApplication application;
  return application;
}

// Errors that reach a C boundary come here: on the UI thread the error box shows them at
// once; from another thread they travel through the UI queue (or, with the queue closed,
// still reach a message box).
TApplication::TApplication() : uiThread(GetCurrentThreadId()) {
  SetErrorHook([this](const std::string& text) {
    if (GetCurrentThreadId() == uiThread || !UiQueue().PostError(text)) ShowError(text);
  });
  SetFormHost({.RunModalLoop = [this](const std::function<bool()>& done) { return RunModalLoop(done); },
               .FormDestroyed = [this](TForm& form) { FormDestroyed(form); }});
}

// COM is initialised once for the UI thread: the movie control and the shell dialogs need it.
void TApplication::Initialize() {
  uiThread = GetCurrentThreadId();
  if (!com) com.emplace();
  INITCOMMONCONTROLSEX icc{};
  icc.dwSize = sizeof icc;
  icc.dwICC = ICC_STANDARD_CLASSES | ICC_WIN95_CLASSES | ICC_BAR_CLASSES | ICC_LISTVIEW_CLASSES | ICC_PROGRESS_CLASS;
  InitCommonControlsEx(&icc);
}

// The loop runs while the main form has its window: a window destroyed before the loop began
// (a host window that takes its child with it while the form is being made) ends it too.
void TApplication::Run(TForm& form) {
  mainForm = &form;
  form.Show();
  while (!terminated && form.HandleAllocated() && PumpOne(true)) {
  }
  mainForm = nullptr;
}

void TApplication::Terminate() {
  terminated = true;
  PostQuitMessage(0);
}

// The program ends with its main form.
void TApplication::FormDestroyed(TForm& form) {
  if (&form == mainForm) Terminate();
}

// Runs the pending messages and returns; sequences on the UI thread call it between steps.
void TApplication::ProcessMessages() {
  while (PumpOne(false)) {
  }
}

// Runs the message loop until done() holds or the application is told to end; returns false
// in the second case (the quit message is posted again for the outer loop).
bool TApplication::RunModalLoop(const std::function<bool()>& done) {
  while (!done()) {
    if (terminated || !PumpOne(true)) return false;
  }
  return true;
}

// One message: filters first, then dialog keyboard navigation for the form it belongs to,
// then translate and dispatch. Returns false on WM_QUIT or when nothing waits (no wait).
bool TApplication::PumpOne(bool wait) {
  MSG msg;
  if (wait) {
    if (GetMessageA(&msg, nullptr, 0, 0) <= 0) {
      terminated = true;
      return false;
    }
  } else {
    if (!PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) return false;
    if (msg.message == WM_QUIT) {
      terminated = true;
      PostQuitMessage(static_cast<int>(msg.wParam));
      return false;
    }
  }
  if (FilterMessage(msg)) return true;
  HWND root = msg.hwnd ? GetAncestor(msg.hwnd, GA_ROOT) : nullptr;
  if (root && TForm::FromHandle(root) && IsDialogMessageA(root, &msg)) return true;
  TranslateMessage(&msg);
  DispatchMessageA(&msg);
  return true;
}

bool TApplication::FilterMessage(MSG& msg) {
  // A filter may remove itself (or others) while running, so walk a copy.
  auto current = filters;
  for (auto& entry : current) {
    try {
      if (entry.filter(msg)) return true;
    } catch (...) {
      ReportCurrentException();
      return true;
    }
  }
  return false;
}

int TApplication::AddMessageFilter(TMessageFilter filter) {
  filters.push_back({nextFilterId, std::move(filter)});
  return nextFilterId++;
}

void TApplication::RemoveMessageFilter(int id) {
  std::erase_if(filters, [id](const TFilterEntry& e) { return e.id == id; });
}

// The default error box: an exception no handler caught is shown with its text, the handler's
// remaining steps are skipped (it has unwound), and the program goes on.
void TApplication::ShowError(const std::string& text) {
  if (OnError) {
    OnError(text);
    return;
  }
  HWND owner = GetActiveWindow();
  MessageBoxA(owner, text.c_str(), Title.c_str(), MB_OK | MB_ICONERROR);
}
