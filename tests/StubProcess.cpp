/*
 * Builds a folder of its own under the system temp folder for a program under test, puts the
 * program's bytes there and runs it as a child process. The constructor fills the folder, Start
 * launches the program with TMP and TEMP pointing inside it, and the waiting calls read the
 * process handle that Start stored. The destructor undoes this in reverse: process, handle,
 * folder. Failures to read the stub, write the copy or start it throw, so a test stops there.
 */
#include "StubProcess.h"

#include <shellapi.h>

#include <fstream>
#include <sstream>
#include <stdexcept>

#include "UiDriver.h"
#include "WinePath.h"

namespace {

void RemoveTree(const std::string& path) {
  std::string from = path;
  if (!from.empty() && from.back() == '\\') from.pop_back();
  // The shell reads pFrom as a list of names closed by an empty one, so the path needs two NULs of
  // its own. The result is ignored: a folder that does not exist is no error here.
  from.append(2, '\0');
  SHFILEOPSTRUCTA op{};
  op.wFunc = FO_DELETE;
  op.pFrom = from.c_str();
  op.fFlags = FOF_SILENT | FOF_NOCONFIRMATION | FOF_NOERRORUI;
  SHFileOperationA(&op);
}

std::string SystemTempFolder() {
  char buffer[MAX_PATH + 1];
  DWORD length = GetTempPathA(sizeof buffer, buffer);
  return std::string(buffer, length);
}

// The environment of this process with TMP and TEMP replaced.
std::string EnvironmentWithTemp(const std::string& temp) {
  std::string block;
  char* strings = GetEnvironmentStringsA();
  for (const char* p = strings; *p; p += strlen(p) + 1) {
    std::string entry(p);
    // Windows compares variable names without case, so an inherited "Temp=" is dropped as well.
    if (_strnicmp(p, "TMP=", 4) == 0 || _strnicmp(p, "TEMP=", 5) == 0) continue;
    block += entry + '\0';
  }
  FreeEnvironmentStringsA(strings);
  block += "TMP=" + temp + '\0';
  block += "TEMP=" + temp + '\0';
  // An environment block is NUL-ended entries and one more NUL, as in "A=1", NUL, "TMP=x", NUL,
  // NUL.
  block += '\0';
  return block;
}

std::string StubBytesWithMarker(int marker) {
  std::string bytes = ReadWholeFile(BuiltStubPath());
  // ReadWholeFile gives an empty string for a file it cannot open, which is how a stub that was
  // not built shows up.
  if (bytes.empty()) throw std::runtime_error("the built stub was not found at " + BuiltStubPath());
  return bytes + static_cast<char>(marker);
}

}  // namespace

std::string BuiltStubPath() { return WinePath(QUILLORA_STUB_FILE); }

std::vector<std::string> FileNamesMatching(const std::string& pattern) {
  std::vector<std::string> names;
  WIN32_FIND_DATAA found;
  HANDLE find = FindFirstFileA(pattern.c_str(), &found);
  if (find == INVALID_HANDLE_VALUE) return names;
  // FindFirstFileA has already filled in the first match, so it is stored before FindNextFileA
  // overwrites it.
  do names.push_back(found.cFileName);
  while (FindNextFileA(find, &found));
  FindClose(find);
  return names;
}

std::string ReadWholeFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

void WriteWholeFile(const std::string& path, const std::string& content) {
  std::ofstream out(path, std::ios::binary);
  out << content;
  if (!out) throw std::runtime_error("cannot write " + path);
}

TStubCopy::TStubCopy(const std::string& testName, const std::string& name, int marker)
    : TStubCopy(testName, name, StubBytesWithMarker(marker)) {}

TStubCopy::TStubCopy(const std::string& testName, const std::string& name, const std::string& bytes) {
  // A fresh folder for every copy: a program that has just ended may still hold its file for
  // a moment under Wine, so a second copy never reuses the path of the first.
  static int copies = 0;
  folder = SystemTempFolder() + "quillora-e2e-" + testName + "-" + std::to_string(++copies) + "\\";
  // The counter restarts with each test run, so an earlier run may have left a folder of this
  // name.
  RemoveTree(folder);
  CreateDirectoryA(folder.c_str(), nullptr);
  CreateDirectoryA(TempFolder().c_str(), nullptr);
  path = folder + name;
  WriteWholeFile(path, bytes);
}

TStubCopy::~TStubCopy() {
  if (Running()) {
    TerminateProcess(process.Get(), 1);
    // TerminateProcess returns before the process is gone, and Windows will not delete the file of
    // a running program.
    WaitForSingleObject(process.Get(), 5000);
  }
  process.Reset();
  RemoveTree(folder);
}

void TStubCopy::Start(const std::vector<std::string>& arguments, const std::string& programPath) {
  std::string program = programPath.empty() ? path : programPath;
  std::string commandLine = "\"" + program + "\"";
  // Arguments are joined unquoted; one that contains a space must bring its own quotes.
  for (const auto& argument : arguments) commandLine += " " + argument;
  std::string environment = EnvironmentWithTemp(TempFolder());
  STARTUPINFOA si{};
  si.cb = sizeof si;
  PROCESS_INFORMATION pi{};
  if (!CreateProcessA(program.c_str(), commandLine.data(), nullptr, nullptr, FALSE, 0, environment.data(),
                      folder.c_str(), &si, &pi))
    throw std::runtime_error("cannot start " + program + " (error " + std::to_string(GetLastError()) + ")");
  CloseHandle(pi.hThread);
  process.Reset(pi.hProcess);
  processId = pi.dwProcessId;
}

bool TStubCopy::WaitForExit(DWORD timeoutMs) {
  return WaitUntil([&] { return !Running(); }, timeoutMs);
}

bool TStubCopy::Running() const {
  // False before Start too, as there is no handle yet; the zero time-out makes this a query, not a
  // wait.
  return process && WaitForSingleObject(process.Get(), 0) == WAIT_TIMEOUT;
}

DWORD TStubCopy::ExitCode() const {
  DWORD code = STILL_ACTIVE;
  GetExitCodeProcess(process.Get(), &code);
  return code;
}
