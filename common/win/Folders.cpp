#include "Folders.h"

#include "Handle.h"
#include "PathUtil.h"

#include <shlobj.h>

namespace {

struct TItemIdListTraits {
  using Type = LPITEMIDLIST;
  static Type Invalid() { return nullptr; }
  static void Close(Type list) { CoTaskMemFree(list); }
};
using TItemIdList = TUniqueHandle<TItemIdListTraits>;

// A folder the system cannot report stays empty: a lone "\" would name the current drive's root.
std::string FolderString(std::string folder) { return folder.empty() ? folder : IncludeTrailingBackslash(folder); }

// GetWindowsDirectoryA and GetSystemDirectoryA answer the size they need when the buffer is short.
template <typename Getter>
std::string SystemFolder(Getter getter) {
  std::string folder(MAX_PATH, '\0');
  UINT length = getter(folder.data(), UINT(folder.size()));
  if (length >= folder.size()) {
    folder.resize(length);
    length = getter(folder.data(), UINT(folder.size()));
    if (length >= folder.size()) length = 0;
  }
  folder.resize(length);
  return FolderString(folder);
}

// "C:" of "C:\Windows\", or "\\server\share" of a network path; empty when there is no drive.
std::string_view DriveOf(std::string_view path) {
  if (path.size() >= 2 && path[1] == ':') return path.substr(0, 2);
  if (path.starts_with("\\\\")) {
    size_t server = path.find('\\', 2);
    if (server == std::string_view::npos) return path;
    return path.substr(0, path.find('\\', server + 1));
  }
  return {};
}

}  // namespace

std::string GetWindowsDir() { return SystemFolder(GetWindowsDirectoryA); }

std::string GetSystemDir() { return SystemFolder(GetSystemDirectoryA); }

// The item-identifier list belongs to the caller and is freed as soon as its path is read.
std::string GetDesktopDir() {
  TItemIdList list;
  LPITEMIDLIST raw = nullptr;
  if (FAILED(SHGetSpecialFolderLocation(nullptr, CSIDL_DESKTOPDIRECTORY, &raw))) return {};
  list.Reset(raw);
  char path[MAX_PATH] = {};
  if (!SHGetPathFromIDListA(list.Get(), path)) return {};
  return FolderString(path);
}

// The English folder name on the Windows drive, whatever the system calls its own program-files
// folder, so that installer and uninstaller agree on every machine.
std::string GetProgramFilesDir() { return ProgramFilesDirOf(GetWindowsDir()); }

std::string ProgramFilesDirOf(std::string_view windowsDir) {
  std::string_view drive = DriveOf(windowsDir);
  if (drive.empty()) return {};
  return std::string(drive) + "\\Program Files\\";
}

// A file of the same name is no folder: creating the folder there fails.
bool FolderExists(const std::string& path) {
  DWORD attributes = GetFileAttributesA(path.c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
}

// Creates the missing levels from the top down; the first part (the drive) is never created, and
// the first level that cannot be created ends the walk.
bool CreateFolderPath(const std::string& path) {
  size_t end = path.find('\\');
  if (end == std::string::npos) end = path.size();
  std::string level = path.substr(0, end) + "\\";
  bool result = true;
  while (end < path.size()) {
    size_t start = end + 1;
    end = path.find('\\', start);
    if (end == std::string::npos) end = path.size();
    if (start == end && end == path.size()) break;  // a trailing backslash adds no level
    level += path.substr(start, end - start) + "\\";
    if (FolderExists(level)) continue;
    result = CreateDirectoryA(level.c_str(), nullptr) != 0;
    if (!result) return false;
  }
  return result;
}
