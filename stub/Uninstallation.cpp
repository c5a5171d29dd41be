#include "Uninstallation.h"

#include <windows.h>

#include <cstdio>

#include "FileError.h"
#include "Folders.h"
#include "Handle.h"
#include "IniText.h"
#include "PathUtil.h"
#include "SaverPath.h"
#include "StubContext.h"
#include "TextUtil.h"
#include "UninstallEntry.h"

namespace {

constexpr char kUninstallKey[] = "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\";
constexpr char kScriptName[] = "_deleteme.bat";
// Tries of each loop of the script, one second apart: about a minute in all.
constexpr int kScriptTries = 60;

std::string FolderOf(const std::string& path) { return path.substr(0, path.size() - ExtractFileName(path).size()); }

// The long form, so that a path given in 8.3 form compares equal to the one the installer wrote.
std::string ComparablePath(const std::string& path) {
  std::string longPath = GetLongFileName(path);
  return longPath.empty() ? path : longPath;
}

std::string UninstallStringOf(const std::string& saverName) {
  HKEY raw = nullptr;
  std::string keyName = kUninstallKey + saverName;
  if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, keyName.c_str(), 0, KEY_QUERY_VALUE, &raw) != ERROR_SUCCESS) return {};
  TRegKey key(raw);
  char value[2 * MAX_PATH] = "";
  DWORD size = sizeof value - 1, type = 0;
  if (RegQueryValueExA(key.Get(), "UninstallString", nullptr, &type, reinterpret_cast<BYTE*>(value), &size) !=
          ERROR_SUCCESS ||
      type != REG_SZ)
    return {};
  return std::string(value, strnlen(value, size));
}

// The program path inside the leading double quotes of an uninstall string.
std::string QuotedProgram(const std::string& uninstallString) {
  if (uninstallString.size() < 2 || uninstallString[0] != '"') return {};
  size_t close = uninstallString.find('"', 1);
  return close == std::string::npos ? std::string() : uninstallString.substr(1, close - 1);
}

[[noreturn]] void Refuse(const std::string& folder, const std::string& why) {
  throw TFileError("Nothing was removed: \"" + folder + "\" " + why);
}

void DeleteItem(const std::string& folder, const TInstalledSaver& saver, const char* extension) {
  DeleteFileA(SaverItemPath(folder, saver.name, extension).c_str());
}

}  // namespace

TInstalledSaver FindInstalledSaver(const std::string& programPath) {
  TInstalledSaver saver;
  saver.folder = FolderOf(programPath);
  std::string descriptionFile = saver.folder + "Setup.dat";
  TIniText ini;
  if (GetFileAttributesA(descriptionFile.c_str()) == INVALID_FILE_ATTRIBUTES || !ini.LoadFromFile(descriptionFile))
    Refuse(saver.folder, "holds no installed Quillora screen saver (it has no \"Setup.dat\").");
  saver.name = ini.ReadString("SaverInformation", "SaverName").value_or("");
  if (!IsSaverName(saver.name))
    Refuse(saver.folder, "holds a saver description whose screen saver name \"" + saver.name + "\" is not a plain file name.");
  std::string registered = QuotedProgram(UninstallStringOf(saver.name));
  if (registered.empty() || !SameText(ComparablePath(FolderOf(registered)), ComparablePath(saver.folder)))
    Refuse(saver.folder, "is not the install folder of the screen saver \"" + saver.name + "\".");
  saver.movieCount = ini.ReadSectionLines("FlashList").size();
  saver.musicCount = ini.ReadSectionLines("MusicList").size();
  return saver;
}

int UninstallProgressStep(const TInstalledSaver& saver) {
  return 100 / int(saver.movieCount + saver.musicCount + 5);
}

void UninstallSaver(const TInstalledSaver& saver, const std::string& programPath, TSequenceView& view) {
  auto step = [&view](const std::string& status) {
    view.ShowStatus(status);
    view.StepProgress();
    view.ProcessMessages();
  };
  view.ProcessMessages();
  std::string systemFolder = GetSystemDir();
  step("Delete setup ini file");
  DeleteItem(systemFolder, saver, ".ini");
  step("Delete screen saver file");
  DeleteItem(systemFolder, saver, ".scr");

  // Every entry is offered, folders and "." and ".." too; only files go, and never the running
  // uninstaller, which its script removes later.
  WIN32_FIND_DATAA found{};
  TFindHandle find(FindFirstFileA((saver.folder + "*.*").c_str(), &found));
  std::string self = ComparablePath(programPath);
  for (bool more = find.Valid(); more; more = FindNextFileA(find.Get(), &found)) {
    std::string path = saver.folder + found.cFileName;
    if (SameText(ComparablePath(path), self)) continue;
    step(std::string("Delete ") + found.cFileName);
    if (!(found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) DeleteFileA(path.c_str());
  }

  step("Delete shortcut link");
  DeleteItem(GetDesktopDir(), saver, ".lnk");
  step("Delete registry...");
  DeleteUninstallEntry(saver.name);
  view.FillProgress();
}

// One counter bounds both loops; each failed try waits a second (ping is the pause every
// Windows has, and it needs no console input).
std::string SelfDeleteScript(const std::string& programPath, const std::string& folder) {
  const std::string tries = IntToStr(kScriptTries);
  const std::string lines[] = {
      "@echo off",
      "set /a tries=0",
      ":tryfile",
      "del \"" + programPath + "\" >nul 2>&1",
      "if not exist \"" + programPath + "\" goto trydir",
      "set /a tries+=1",
      "if %tries% geq " + tries + " goto done",
      "ping -n 2 127.0.0.1 >nul",
      "goto tryfile",
      ":trydir",
      "rmdir \"" + folder + "\" >nul 2>&1",
      "if not exist \"" + folder + "\" goto done",
      "set /a tries+=1",
      "if %tries% geq " + tries + " goto done",
      "ping -n 2 127.0.0.1 >nul",
      "goto trydir",
      ":done",
      "del \"%~f0\"",
  };
  std::string text;
  for (const std::string& line : lines) text += line + "\r\n";
  return text;
}

// cmd reads a script in the console's code page, not the system's: the 8.3 form keeps a name
// such as "Café" out of the script where the system makes such forms.
static std::string ScriptForm(const std::string& path) {
  char buffer[MAX_PATH] = "";
  DWORD length = GetShortPathNameA(path.c_str(), buffer, sizeof buffer);
  return length == 0 || length >= sizeof buffer ? path : std::string(buffer, length);
}

void StartSelfDelete(const std::string& programPath) {
  std::string folder = FolderOf(programPath);
  size_t last = folder.size() >= 2 ? folder.rfind('\\', folder.size() - 2) : std::string::npos;
  std::string parent = last == std::string::npos ? std::string() : folder.substr(0, last + 1);
  if (!parent.empty()) SetCurrentDirectoryA(parent.c_str());
  std::string script = parent + kScriptName;
  std::string text = SelfDeleteScript(ScriptForm(programPath), IncludeTrailingBackslash(ScriptForm(folder)));
  FILE* file = std::fopen(script.c_str(), "wb");
  if (!file) throw TFileError("Cannot write \"" + script + "\"");
  bool written = std::fwrite(text.data(), 1, text.size(), file) == text.size();
  if (std::fclose(file) != 0 || !written) throw TFileError("Cannot write \"" + script + "\"");

  std::string commandLine = "\"" + script + "\"";
  STARTUPINFOA startup{};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESHOWWINDOW;
  startup.wShowWindow = SW_HIDE;
  PROCESS_INFORMATION process{};
  if (CreateProcessA(nullptr, commandLine.data(), nullptr, nullptr, FALSE, IDLE_PRIORITY_CLASS, nullptr, nullptr,
                     &startup, &process)) {
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
  }
}
