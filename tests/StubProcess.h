#pragma once
#include <windows.h>

#include <string>
#include <vector>

#include "Folders.h"
#include "Handle.h"

// A copy of the built stub in a private folder, run as the system would run a saver.
class TStubCopy {
public:
  // name: the file name of the copy; marker: the byte appended to the stub's bytes.
  TStubCopy(const std::string& testName, const std::string& name, int marker);
  // A copy of another built program, made of its bytes as they are.
  TStubCopy(const std::string& testName, const std::string& name, const std::string& bytes);
  ~TStubCopy();

  const std::string& Folder() const { return folder; }
  const std::string& Path() const { return path; }
  std::string TempFolder() const { return folder + "tmp"; }
  std::string WorkingFolder() const { return folder + "tmp\\Quillora\\"; }

  // Starts the copy (through programPath when given, e.g. its short 8.3 form) with the private
  // temporary folder in TMP and TEMP, so runs never share a working folder.
  void Start(const std::vector<std::string>& arguments, const std::string& programPath = "");
  DWORD ProcessId() const { return processId; }
  bool WaitForExit(DWORD timeoutMs = 20000);
  DWORD ExitCode() const;
  bool Running() const;

private:
  std::string folder;
  std::string path;
  TKernelHandle process;
  DWORD processId = 0;
};

std::string BuiltStubPath();
std::string ReadWholeFile(const std::string& path);
// The names (without folder) of the files matching a pattern such as "C:\\dir\\a*.swf", as found.
std::vector<std::string> FileNamesMatching(const std::string& pattern);
void WriteWholeFile(const std::string& path, const std::string& content);
