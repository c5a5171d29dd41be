#include "ErrorHook.h"

#include <windows.h>

#include <mutex>

namespace {

std::mutex gHookMutex;
TErrorHook gHook;

}  // namespace

// The hook may be called from any thread; the one the application sets knows how to reach its
// UI thread.
void SetErrorHook(TErrorHook hook) {
  std::lock_guard lock(gHookMutex);
  gHook = std::move(hook);
}

// Without a hook (a tool, or before the application exists) the error still reaches the user:
// a task-modal message box is the last resort.
void ReportError(const std::string& text) {
  TErrorHook hook;
  {
    std::lock_guard lock(gHookMutex);
    hook = gHook;
  }
  try {
    if (hook) {
      hook(text);
      return;
    }
  } catch (...) {
    // The hook itself failed: fall through to the message box rather than lose the error.
  }
  MessageBoxA(nullptr, text.c_str(), "Error", MB_OK | MB_ICONERROR | MB_TASKMODAL);
}

void ReportException(std::exception_ptr error) {
  if (error) ReportError(ExceptionText(error));
}

void ReportCurrentException() { ReportException(std::current_exception()); }

std::string ExceptionText(std::exception_ptr error) {
  try {
    std::rethrow_exception(error);
  } catch (const std::exception& e) {
    return e.what();
  } catch (...) {
    return "An unknown error occurred.";
  }
}
