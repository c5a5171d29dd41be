#pragma once
#include <windows.h>

#include <string>

// What the stub's forms know of the running program. The two values are set once by the entry,
// before any window exists.
extern bool PreviewMode;
extern HWND HostWindow;

std::string GetProgramPath();
std::string GetLongFileName(const std::string& path);
std::string DescriptionFileFor(const std::string& programPath);
std::string GetDescriptionFile();
