#include "SystemError.h"

#include "FileError.h"

#include <windows.h>

// The system's own wording for an error code (Win32 error or HRESULT), without the line break
// FormatMessageA ends it with; empty when the system has no text for it.
std::string SystemErrorText(unsigned long code) {
  char* buffer = nullptr;
  DWORD length = FormatMessageA(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
                                nullptr, code, 0, reinterpret_cast<char*>(&buffer), 0, nullptr);
  std::string text(buffer ? buffer : "", length);
  LocalFree(buffer);
  while (!text.empty() && (text.back() == '\r' || text.back() == '\n' || text.back() == ' ' || text.back() == '.'))
    text.pop_back();
  return text;
}

// Like RaiseFileError, but with the reason a Win32 or COM call gave instead of errno's.
void RaiseSystemError(const std::string& action, const std::string& name, unsigned long code) {
  std::string message = action + " \"" + name + "\"";
  std::string reason = SystemErrorText(code);
  if (!reason.empty()) message += ": " + reason;
  throw TFileError(message);
}
