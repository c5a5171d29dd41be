#include "UninstallEntry.h"

#include "Folders.h"
#include "Handle.h"
#include "SaverFiles.h"
#include "SaverPath.h"

#include <windows.h>

#include <cstdio>
#include <cstring>
#include <utility>

namespace {

constexpr char kUninstallKey[] = "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\";
// The version of Quillora that made the saver, as the stub's version resource gives it.
constexpr char kDisplayVersion[] = "2.00";
constexpr char kPublisher[] = "Quillora";

LSTATUS RegWriteString(HKEY key, const char* name, const std::string& value) {
  return RegSetValueExA(key, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(value.c_str()), DWORD(value.size() + 1));
}

LSTATUS RegWriteNumber(HKEY key, const char* name, DWORD value) {
  return RegSetValueExA(key, name, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value), sizeof value);
}

// The date as the list of installed programs reads it: YYYYMMDD.
std::string Today() {
  SYSTEMTIME now{};
  GetLocalTime(&now);
  char text[16];
  std::snprintf(text, sizeof text, "%04u%02u%02u", now.wYear, now.wMonth, now.wDay);
  return text;
}

// Removes a key with everything below it, the deepest keys first. Sub-keys are always taken at
// index 0, since each one is gone before the next enumeration.
LSTATUS RegDeleteKeyWithSubKeys(HKEY parent, const std::string& name) {
  HKEY raw = nullptr;
  LSTATUS status = RegOpenKeyExA(parent, name.c_str(), 0, KEY_ENUMERATE_SUB_KEYS | KEY_QUERY_VALUE, &raw);
  if (status != ERROR_SUCCESS) return status;
  TRegKey key(raw);
  for (;;) {
    char subKey[256];
    DWORD length = sizeof(subKey);
    status = RegEnumKeyExA(key.Get(), 0, subKey, &length, nullptr, nullptr, nullptr, nullptr);
    if (status == ERROR_NO_MORE_ITEMS) break;
    if (status != ERROR_SUCCESS) return status;
    status = RegDeleteKeyWithSubKeys(key.Get(), subKey);
    if (status != ERROR_SUCCESS) return status;
  }
  key.Reset();
  return RegDeleteKeyA(parent, name.c_str());
}

}  // namespace

// A refused name creates nothing; above all an empty one, whose key would be the list of every
// installed program itself.
TUninstallEntryResult WriteUninstallEntry(std::string_view saverName, std::string_view installFolder) {
  if (!IsSaverName(saverName)) return uerKeyNotCreated;
  std::string keyName = kUninstallKey + std::string(saverName);
  HKEY raw = nullptr;
  if (RegCreateKeyExA(HKEY_LOCAL_MACHINE, keyName.c_str(), 0, nullptr, 0, KEY_SET_VALUE, nullptr, &raw, nullptr) !=
      ERROR_SUCCESS)
    return uerKeyNotCreated;
  TRegKey key(raw);
  std::string name(saverName), folder(installFolder), systemFolder = GetSystemDir();
  std::string uninstallString = "\"" + folder + "Uninstall.exe\" /uninstall";
  const std::pair<const char*, std::string> strings[] = {
      {"DisplayName", name},
      {"UninstallString", uninstallString},
      {"DisplayIcon", SaverItemPath(systemFolder, name, ".scr")},
      {"DisplayVersion", kDisplayVersion},
      {"Publisher", kPublisher},
      {"InstallLocation", folder},
      {"InstallDate", Today()},
  };
  const std::pair<const char*, DWORD> numbers[] = {
      {"EstimatedSize", SaverSizeKiB(systemFolder, name, folder)},
      {"NoModify", 1},
      {"NoRepair", 1},
  };
  for (const auto& [valueName, value] : strings)
    if (RegWriteString(key.Get(), valueName, value) != ERROR_SUCCESS) return uerWriteFailed;
  for (const auto& [valueName, value] : numbers)
    if (RegWriteNumber(key.Get(), valueName, value) != ERROR_SUCCESS) return uerWriteFailed;
  return uerWritten;
}

// A key that is already gone counts as deleted; a refused name deletes nothing and fails.
bool DeleteUninstallEntry(std::string_view saverName) {
  if (!IsSaverName(saverName)) return false;
  HKEY raw = nullptr;
  LSTATUS status = RegOpenKeyExA(HKEY_LOCAL_MACHINE, kUninstallKey, 0, KEY_ENUMERATE_SUB_KEYS, &raw);
  if (status == ERROR_FILE_NOT_FOUND) return true;
  if (status != ERROR_SUCCESS) return false;
  TRegKey uninstall(raw);
  status = RegDeleteKeyWithSubKeys(uninstall.Get(), std::string(saverName));
  return status == ERROR_SUCCESS || status == ERROR_FILE_NOT_FOUND;
}

std::optional<std::string> UninstallEntryProgram(std::string_view saverName) {
  if (!IsSaverName(saverName)) return std::nullopt;
  HKEY raw = nullptr;
  std::string keyName = kUninstallKey + std::string(saverName);
  if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, keyName.c_str(), 0, KEY_QUERY_VALUE, &raw) != ERROR_SUCCESS)
    return std::nullopt;
  TRegKey key(raw);
  char value[2 * MAX_PATH] = "";
  DWORD size = sizeof value - 1, type = 0;
  if (RegQueryValueExA(key.Get(), "UninstallString", nullptr, &type, reinterpret_cast<BYTE*>(value), &size) !=
          ERROR_SUCCESS ||
      type != REG_SZ)
    return std::string();
  std::string text(value, strnlen(value, size));
  size_t close = text.size() >= 2 && text[0] == '"' ? text.find('"', 1) : std::string::npos;
  return close == std::string::npos ? std::string() : text.substr(1, close - 1);
}
