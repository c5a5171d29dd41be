#include "CodePage.h"

// Outside Windows a path is the bytes the system takes; the Windows half is in win/CodePage_win.cpp.

std::filesystem::path PathFromAnsi(std::string_view ansiPath) { return std::filesystem::path(ansiPath); }

std::string AnsiFromPath(const std::filesystem::path& path) { return path.string(); }

// Every byte is a character of its own: in UTF-8, the other systems' usual text, no byte of a
// longer character is an ASCII one, so a walk by bytes finds the same separators and dots.
bool IsLeadByte(char) { return false; }
