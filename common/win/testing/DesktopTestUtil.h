#pragma once
#include <windows.h>

#include <optional>
#include <string>

std::optional<std::string> RegReadString(HKEY root, const std::string& keyName, const char* valueName);
bool RegKeyExists(HKEY root, const std::string& keyName);
bool FileExists(const std::string& path);
void WriteEmptyFile(const std::string& path);
size_t EntryCount(const std::string& folder);

// An empty file that exists for the lifetime of the object (a saver program in the system folder).
class TScratchFile {
public:
  explicit TScratchFile(std::string path);
  TScratchFile(const TScratchFile&) = delete;
  TScratchFile& operator=(const TScratchFile&) = delete;
  ~TScratchFile();
  const std::string& Path() const { return path; }

private:
  std::string path;
};
