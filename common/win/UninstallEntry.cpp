#include "UninstallEntry.h"

#include "Handle.h"
#include "SaverPath.h"

#include <windows.h>

namespace {

constexpr char kUninstallKey[] = "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\";

LSTATUS RegWriteString(HKEY key, const char* name, const std::string& value) {
  return RegSetValueExA(key, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(value.c_str()), DWORD(value.size() + 1));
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
  std::string uninstallString = "\"" + std::string(installFolder) + "Uninstall.exe\" /uninstall";
  if (RegWriteString(key.Get(), "DisplayName", std::string(saverName)) != ERROR_SUCCESS ||
      RegWriteString(key.Get(), "UninstallString", uninstallString) != ERROR_SUCCESS)
    return uerWriteFailed;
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
