#pragma once
#include <windows.h>

#include <optional>
#include <string>

std::optional<std::string> RegReadString(HKEY root, const std::string& keyName, const char* valueName);
bool RegKeyExists(HKEY root, const std::string& keyName);
bool FileExists(const std::string& path);
void WriteEmptyFile(const std::string& path);
size_t EntryCount(const std::string& folder);

// A fresh folder under the temporary folder, removed with everything in it at the end of a test.
class TTempFolder {
public:
  TTempFolder();
  TTempFolder(const TTempFolder&) = delete;
  TTempFolder& operator=(const TTempFolder&) = delete;
  ~TTempFolder();
  const std::string& Path() const { return path; }  // ends in a backslash

private:
  std::string path;
};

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
