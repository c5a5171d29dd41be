#include "StubContext.h"

#include "PathUtil.h"

bool PreviewMode = false;
HWND HostWindow = nullptr;

std::string GetProgramPath() {
  std::string path(MAX_PATH, '\0');
  for (;;) {
    DWORD length = GetModuleFileNameA(nullptr, path.data(), static_cast<DWORD>(path.size()));
    if (length == 0) return {};
    if (length < path.size()) {
      path.resize(length);
      return path;
    }
    path.resize(path.size() * 2);
  }
}

// The system may start a saver under its short 8.3 path; the long form gives the real name.
std::string GetLongFileName(const std::string& path) {
  using TGetLongPathName = DWORD(WINAPI*)(LPCSTR, LPSTR, DWORD);
  HMODULE kernel = GetModuleHandleA("kernel32.dll");
  auto function = kernel ? reinterpret_cast<TGetLongPathName>(
                               reinterpret_cast<void*>(GetProcAddress(kernel, "GetLongPathNameA")))
                         : nullptr;
  if (!function) return path;
  char buffer[MAX_PATH] = "";
  DWORD length = function(path.c_str(), buffer, sizeof buffer);
  if (length >= sizeof buffer) return {};
  return std::string(buffer, length);
}

// The saver's description file: the program path with ".ini" for its extension. The long form
// is used, as the system's screen-saver setting holds the 8.3 path: a saver started as
// "NICESA~1.SCR" still reads "Nice Saver.ini", the file its installer and its dialog write.
std::string DescriptionFileFor(const std::string& programPath) {
  std::string longPath = GetLongFileName(programPath);
  return ChangeFileExt(longPath.empty() ? programPath : longPath, ".ini");
}

// The one way the player and the configuration dialog find the running saver's description.
std::string GetDescriptionFile() { return DescriptionFileFor(GetProgramPath()); }
