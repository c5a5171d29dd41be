#include "CodePage.h"

#include <windows.h>

// MinGW's std::filesystem reads a narrow string as Latin-1, the "A" functions read it in the
// system's ANSI code page; the conversion is made here, once, the way the "A" functions make it.
std::filesystem::path PathFromAnsi(std::string_view ansiPath) {
  if (ansiPath.empty()) return {};
  int length = MultiByteToWideChar(CP_ACP, 0, ansiPath.data(), int(ansiPath.size()), nullptr, 0);
  std::wstring wide(size_t(length), L'\0');
  MultiByteToWideChar(CP_ACP, 0, ansiPath.data(), int(ansiPath.size()), wide.data(), length);
  return std::filesystem::path(wide);
}

std::string AnsiFromPath(const std::filesystem::path& path) {
  const std::wstring& wide = path.native();
  if (wide.empty()) return {};
  int length = WideCharToMultiByte(CP_ACP, 0, wide.data(), int(wide.size()), nullptr, 0, nullptr, nullptr);
  std::string ansi(size_t(length), '\0');
  WideCharToMultiByte(CP_ACP, 0, wide.data(), int(wide.size()), ansi.data(), length, nullptr, nullptr);
  return ansi;
}

// On double-byte code pages (932, 936, 949, 950) the second byte of a character may be "\" or
// "|", so names are walked character by character.
bool IsLeadByte(char c) { return IsDBCSLeadByteEx(CP_ACP, BYTE(c)); }
