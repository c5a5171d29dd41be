/*
 * Lets desktop tests look up registry values, keys and files, and create empty files. A failed
 * lookup is an ordinary result, a failed creation throws.
 */
#include "DesktopTestUtil.h"

#include "Handle.h"
#include "PathUtil.h"

#include <fstream>
#include <stdexcept>

std::optional<std::string> RegReadString(HKEY root, const std::string& keyName, const char* valueName) {
  HKEY raw = nullptr;
  if (RegOpenKeyExA(root, keyName.c_str(), 0, KEY_QUERY_VALUE, &raw) != ERROR_SUCCESS) return std::nullopt;
  TRegKey key(raw);
  DWORD type = 0, size = 0;
  // The first query only asks for type and size; any type but REG_SZ, even REG_EXPAND_SZ, gives
  // nullopt.
  if (RegQueryValueExA(key.Get(), valueName, nullptr, &type, nullptr, &size) != ERROR_SUCCESS || type != REG_SZ)
    return std::nullopt;
  std::string value(size, '\0');
  if (RegQueryValueExA(key.Get(), valueName, nullptr, &type, reinterpret_cast<BYTE*>(value.data()), &size) !=
      ERROR_SUCCESS)
    return std::nullopt;
  // The stored size normally includes the terminating null: "abc" arrives as 4 bytes and is cut to
  // 3.
  value.resize(value.find('\0') == std::string::npos ? size : value.find('\0'));
  return value;
}

bool RegKeyExists(HKEY root, const std::string& keyName) {
  HKEY raw = nullptr;
  if (RegOpenKeyExA(root, keyName.c_str(), 0, KEY_QUERY_VALUE, &raw) != ERROR_SUCCESS) return false;
  RegCloseKey(raw);
  return true;
}

bool FileExists(const std::string& path) { return GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES; }

void WriteEmptyFile(const std::string& path) {
  std::ofstream file(path, std::ios::binary);
  if (!file) throw std::runtime_error("cannot create " + path);
}

// Through the ANSI calls: a narrow path handed to std::filesystem is read as Latin-1.
size_t EntryCount(const std::string& folder) {
  WIN32_FIND_DATAA found{};
  TFindHandle find(FindFirstFileA((IncludeTrailingBackslash(folder) + "*").c_str(), &found));
  size_t count = 0;
  // A folder that cannot be listed counts as 0, like an empty one.
  for (bool more = find.Valid(); more; more = FindNextFileA(find.Get(), &found))
    count += std::string_view(found.cFileName) != "." && std::string_view(found.cFileName) != "..";
  return count;
}

// The parameter has been moved from by now; this-> reaches the member.
TScratchFile::TScratchFile(std::string path) : path(std::move(path)) { WriteEmptyFile(this->path); }

TScratchFile::~TScratchFile() { DeleteFileA(path.c_str()); }
