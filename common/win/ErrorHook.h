#pragma once
#include <exception>
#include <functional>
#include <string>

// Where an exception goes that reached a C boundary (a window procedure, a timer tick, a hook,
// a thread entry, WinMain): the program sets one hook, every boundary hands its error to it.
using TErrorHook = std::function<void(const std::string& text)>;

void SetErrorHook(TErrorHook hook);
void ReportError(const std::string& text);
void ReportException(std::exception_ptr error);
void ReportCurrentException();
std::string ExceptionText(std::exception_ptr error);
