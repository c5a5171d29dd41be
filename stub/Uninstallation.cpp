/*
 * Removes an installed screen saver and then the program that is doing the removing.
 * FindInstalledSaver proves that the program's folder belongs to a registered saver and throws
 * before anything is touched; its result feeds the progress step and UninstallSaver, which deletes
 * files and the registry entry and collects failures instead of stopping at the first.
 * UninstallResultText turns that result into the closing message. As a running program cannot
 * delete its own file, StartSelfDelete leaves that to a hidden batch script that outlives it.
 */
#include "Uninstallation.h"

#include <windows.h>

#include <cstdio>

#include "FileError.h"
#include "Folders.h"
#include "Handle.h"
#include "IniText.h"
#include "PathUtil.h"
#include "SaverFiles.h"
#include "SaverPath.h"
#include "SystemError.h"
#include "StubContext.h"
#include "TextUtil.h"
#include "UninstallEntry.h"

namespace {

constexpr char kScriptName[] = "_deleteme.bat";
constexpr char kDescriptionName[] = "Setup.dat";
// Tries of each loop of the script, one second apart: about a minute in all.
constexpr int kScriptTries = 60;

std::string FolderOf(const std::string& path) { return path.substr(0, path.size() - ExtractFileName(path).size()); }

// The long form, so that a path given in 8.3 form compares equal to the one the installer wrote.
std::string ComparablePath(const std::string& path) {
  // Empty when the path does not exist or its long form does not fit the buffer; the path is then
  // compared as given.
  std::string longPath = GetLongFileName(path);
  return longPath.empty() ? path : longPath;
}

[[noreturn]] void Refuse(const std::string& folder, const std::string& why) {
  throw TFileError("Nothing was removed: \"" + folder + "\" " + why);
}

// A file that is not there counts as deleted.
bool DeleteIfThere(const std::string& path, std::string& error) {
  if (DeleteFileA(path.c_str())) return true;
  // Read before the message is built, as later calls may overwrite the thread's error code.
  DWORD code = GetLastError();
  if (code == ERROR_FILE_NOT_FOUND || code == ERROR_PATH_NOT_FOUND) return true;
  error = "\"" + path + "\" cannot be deleted. " + SystemErrorText(code);
  return false;
}

// Whether anything but the running program and the files that stay for another try is left.
bool HoldsOtherFiles(const std::string& folder, const std::string& self) {
  // Subfolders count as well as files. The caller passes self already in its comparable form, and
  // a folder that cannot be listed counts as holding nothing.
  WIN32_FIND_DATAA found{};
  TFindHandle find(FindFirstFileA((folder + "*").c_str(), &found));
  for (bool more = find.Valid(); more; more = FindNextFileA(find.Get(), &found)) {
    std::string_view name = found.cFileName;
    if (name != "." && name != ".." && !SameText(ComparablePath(folder + found.cFileName), self)) return true;
  }
  return false;
}

}  // namespace

// Three checks must pass in this order: the description loads, its name is a plain file name, and
// the uninstall entry of that name points into this same folder. The name is checked before use
// because it becomes part of paths in the system folder.
TInstalledSaver FindInstalledSaver(const std::string& programPath) {
  TInstalledSaver saver;
  saver.folder = FolderOf(programPath);
  std::string descriptionFile = saver.folder + kDescriptionName;
  TIniText ini;
  if (GetFileAttributesA(descriptionFile.c_str()) == INVALID_FILE_ATTRIBUTES || !ini.LoadFromFile(descriptionFile))
    Refuse(saver.folder, "holds no installed Quillora screen saver (it has no \"Setup.dat\").");
  saver.name = ini.ReadString("SaverInformation", "SaverName").value_or("");
  if (!IsSaverName(saver.name))
    Refuse(saver.folder, "holds a saver description whose screen saver name \"" + saver.name + "\" is not a plain file name.");
  std::string registered = UninstallEntryProgram(saver.name).value_or("");
  if (registered.empty() || !SameText(ComparablePath(FolderOf(registered)), ComparablePath(saver.folder)))
    Refuse(saver.folder, "is not the install folder of the screen saver \"" + saver.name + "\".");
  saver.movieCount = ini.ReadSectionLines("FlashList").size();
  saver.musicCount = ini.ReadSectionLines("MusicList").size();
  return saver;
}

// Three movies and two music files give 100 / 10 = 10 per step. The division rounds down, one
// movie giving 100 / 6 = 16, so UninstallSaver fills the bar at its end. The added 5 also keeps
// the divisor above zero.
int UninstallProgressStep(const TInstalledSaver& saver) {
  return 100 / int(saver.movieCount + saver.musicCount + 5);
}

TUninstallResult UninstallSaver(const TInstalledSaver& saver, const std::string& programPath, TSequenceView& view,
                                const TUserStep& removeUserItems) {
  TUninstallResult result;
  std::string status;
  // Call this before the matching remove: the text kept in status becomes the step name of a
  // failure recorded there.
  auto step = [&](const std::string& text) {
    status = text;
    view.ShowStatus(text);
    view.StepProgress();
    view.ProcessMessages();
  };
  auto remove = [&](const std::string& path) {
    std::string error;
    if (DeleteIfThere(path, error)) return true;
    result.failures.push_back({status, error});
    return false;
  };
  view.ProcessMessages();
  std::string systemFolder = GetSystemDir();
  // While the program is there: the current-saver setting names it by its 8.3 path.
  std::vector<TStepFailure> userFailures = removeUserItems(saver.name);
  step("Delete setup ini file");
  remove(SaverItemPath(systemFolder, saver.name, ".ini"));
  step("Delete screen saver file");
  remove(SaverItemPath(systemFolder, saver.name, ".scr"));

  // A file that is already gone is passed over without a status line or a progress step.
  auto removeOwnFile = [&](const std::string& name) {
    std::string path = saver.folder + name;
    if (GetFileAttributesA(path.c_str()) == INVALID_FILE_ATTRIBUTES) return;
    step("Delete " + name);
    remove(path);
  };
  // The description is held back here, as whether it may go is known only after the other
  // deletions.
  for (const std::string& name : SaverOwnFiles(saver.folder))
    if (!SameText(name, kDescriptionName)) removeOwnFile(name);
  step("Delete shortcut link");
  // These failures arose first but are listed after those of the files. They must be added before
  // the test below, since they too keep the description and the entry.
  result.failures.insert(result.failures.end(), userFailures.begin(), userFailures.end());
  // The description and the entry stay while anything failed: they let another try find the saver.
  if (result.failures.empty()) removeOwnFile(kDescriptionName);
  step("Delete registry...");
  // Tested again because deleting the description may itself have just failed.
  if (result.failures.empty() && !DeleteUninstallEntry(saver.name))
    result.failures.push_back({status, "the uninstall entry \"" + saver.name + "\" cannot be deleted"});
  // Looked up after the deletions, so that only what really remains keeps the folder.
  result.folderKept = HoldsOtherFiles(saver.folder, ComparablePath(programPath));
  view.FillProgress();
  return result;
}

// A kept folder is mentioned only on success; otherwise each failure gets a line of the form
// "step: error".
std::string UninstallResultText(const std::string& saverName, const std::string& folder, const TUninstallResult& result) {
  if (result.failures.empty()) {
    std::string text = "Uninstall Quillora '" + saverName + "' succeed.";
    if (result.folderKept) text += "\r\n\r\nThe folder \"" + folder + "\" was kept because it holds other files.";
    return text;
  }
  std::string text = "Quillora could not remove all of '" + saverName + "'. These steps failed:\r\n";
  for (const TStepFailure& failure : result.failures) text += "\r\n" + failure.step + ": " + failure.error;
  return text + "\r\n\r\nThe screen saver stays in the list of installed programs: close what uses its files and "
                "uninstall it again from there.";
}

// One counter bounds both loops; each failed try waits a second (ping is the pause every
// Windows has, and it needs no console input).
std::string SelfDeleteScript(const std::string& programPath, const std::string& folder) {
  // The count is not reset between the loops: if the program file takes 10 failed tries, 50 remain
  // for the folder.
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
  };
  // Without /s, rmdir removes only an empty folder, so a file that turns up in it meanwhile is not
  // lost.
  const std::string folderLines[] = {
      "rmdir \"" + folder + "\" >nul 2>&1",
      "if not exist \"" + folder + "\" goto done",
      "set /a tries+=1",
      "if %tries% geq " + tries + " goto done",
      "ping -n 2 127.0.0.1 >nul",
      "goto trydir",
  };
  std::string text;
  for (const std::string& line : lines) text += line + "\r\n";
  if (!folder.empty())
    for (const std::string& line : folderLines) text += line + "\r\n";
  // Success and running out of tries both end here, and without a folder ":trydir" falls straight
  // through to it. The script deletes itself last.
  return text + ":done\r\ndel \"%~f0\"\r\n";
}

// cmd reads a script in the console's code page, not the system's: the 8.3 form keeps a name
// such as "Café" out of the script where the system makes such forms.
static std::string ScriptForm(const std::string& path) {
  // If the buffer is too small the call returns the size it needs, and on failure 0; both cases
  // fall back to the path as given.
  char buffer[MAX_PATH] = "";
  DWORD length = GetShortPathNameA(path.c_str(), buffer, sizeof buffer);
  return length == 0 || length >= sizeof buffer ? path : std::string(buffer, length);
}

// With keepFolder the script gets an empty folder and deletes the program file only. The caller
// should end the program soon, as the script's tries are limited.
void StartSelfDelete(const std::string& programPath, bool keepFolder) {
  std::string folder = FolderOf(programPath);
  // The search starts before the closing backslash: "C:\Apps\Saver\" gives the parent "C:\Apps\".
  size_t last = folder.size() >= 2 ? folder.rfind('\\', folder.size() - 2) : std::string::npos;
  std::string parent = last == std::string::npos ? std::string() : folder.substr(0, last + 1);
  // Windows does not remove a folder that is a process's current one, and the script's process
  // inherits this setting. The script also lies in the parent, so it does not keep the folder from
  // being empty.
  if (!parent.empty()) SetCurrentDirectoryA(parent.c_str());
  std::string script = parent + kScriptName;
  std::string text =
      SelfDeleteScript(ScriptForm(programPath), keepFolder ? std::string() : IncludeTrailingBackslash(ScriptForm(folder)));
  FILE* file = std::fopen(script.c_str(), "wb");
  if (!file) throw TFileError("Cannot write \"" + script + "\"");
  bool written = std::fwrite(text.data(), 1, text.size(), file) == text.size();
  // fclose comes first in the condition so that the file is closed even after a short write; it
  // also reports errors of data still buffered.
  if (std::fclose(file) != 0 || !written) throw TFileError("Cannot write \"" + script + "\"");

  std::string commandLine = "\"" + script + "\"";
  STARTUPINFOA startup{};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESHOWWINDOW;
  startup.wShowWindow = SW_HIDE;
  PROCESS_INFORMATION process{};
  if (CreateProcessA(nullptr, commandLine.data(), nullptr, nullptr, FALSE, IDLE_PRIORITY_CLASS, nullptr, nullptr,
                     &startup, &process)) {
    // Closing the handles does not end the script; it runs on by itself.
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
  }
}
