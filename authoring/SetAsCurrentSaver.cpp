#include "SetAsCurrentSaver.h"

#include <windows.h>

#include <algorithm>

#include "CurrentSaver.h"
#include "FileError.h"
#include "Folders.h"
#include "IniText.h"
#include "InstallTarget.h"
#include "Package.h"
#include "PathUtil.h"
#include "SaverFiles.h"
#include "SaverPath.h"
#include "Shortcut.h"
#include "SystemError.h"
#include "TextUtil.h"

namespace {

constexpr char kStubFile[] = "Installer.bpk";
constexpr char kAudioLibrary[] = "mpegdll.dll";
constexpr char kThemeFile[] = "quillora.sui";
constexpr char kDescriptionFile[] = "Setup.dat";
constexpr char kUninstaller[] = "Uninstall.exe";
constexpr char kTemporaryDescription[] = "Project.ini";
// Files of the install folder that are the saver's own: no music file may take their place.
constexpr const char* kOwnNames[] = {kDescriptionFile, kUninstaller, kAudioLibrary, kThemeFile};

constexpr char kSucceedText[] = "Set screen saver succeed.";
constexpr char kFailedText[] = "Set screen saver failed.";
constexpr char kPartlyText[] = "The screen saver was set, but these steps failed:";
constexpr char kRightsText[] =
    "Administrator rights are needed to write to the program files folder, the system folder and the list of "
    "installed programs: start Quillora with \"Run as administrator\" and try again.";

bool IsRightsError(unsigned long code) { return code == ERROR_ACCESS_DENIED || code == ERROR_PRIVILEGE_NOT_HELD; }

std::string Quoted(const std::string& text) { return "\"" + text + "\""; }

// One run of the sequence: each step says what it does; a failure is listed under it.
class TSetSaverRun {
public:
  TSetSaverRun(const TSaverProject& project, const TSaverSources& sources, const TSaverDesktop& desktop)
      : project(project), sources(sources), desktop(desktop), name(project.SaverName) {}

  TSetSaverResult result;

  void Fail(const std::string& step, const std::string& error, bool rightsNeeded = false) {
    result.failures.push_back({step, error, rightsNeeded});
  }
  void Attempt(const std::string& step, const std::function<void()>& action) {
    try {
      action();
    } catch (const TFileError& error) {
      Fail(step, error.what());
    }
  }
  const std::string& InstallFolder() const { return installFolder; }
  void FailSystem(const std::string& step, unsigned long code) { Fail(step, SystemErrorText(code), IsRightsError(code)); }

  bool CopyStep(const std::string& step, const std::string& source, const std::string& target) {
    written.push_back(target);
    if (CopyFileA(source.c_str(), target.c_str(), FALSE)) return true;
    FailSystem(step, GetLastError());
    return false;
  }

  bool CheckName() {
    if (IsSaverName(name)) {
      installFolder = desktop.ProgramFilesDir + name + "\\";
      return true;
    }
    Fail("Check the screen saver name", "\"" + name + "\" cannot be used as a file name");
    return false;
  }

  // Another program's entry of the name refuses the saver; another's files need the user's yes.
  bool CheckTarget(const std::function<bool(const std::string&)>& confirm) {
    TInstallTarget target = CheckInstallTarget(name, installFolder);
    if (target.state == itsForeignEntry) Fail("Check the list of installed programs", target.text);
    if (target.state == itsForeignFiles && !confirm(target.text)) result.declined = true;
    return target.state == itsFree || (target.state == itsForeignFiles && !result.declined);
  }

  bool CreateInstallFolder() {
    if (FolderExists(installFolder)) return true;
    unsigned long code = desktop.CreateFolder(installFolder);
    createdFolder = code == 0;
    if (createdFolder) return true;
    FailSystem("Create the install folder " + Quoted(installFolder), code);
    return false;
  }

  // The description as the movies will find themselves installed: every path that began with
  // the work folder moves into the install folder.
  bool WriteDescription(const TSettings& settings) {
    description = sources.WorkFolder + kTemporaryDescription;
    DeleteFileA(description.c_str());
    std::string step = "Write the saver description " + Quoted(description);
    TIniText ini;
    if (!project.WriteDescription(description, settings) || !ini.LoadFromFile(description)) {
      Fail(step, "the file cannot be written");
      return false;
    }
    ini.Parse(ReplaceTextIgnoringCase(ini.Text(), sources.WorkFolder, installFolder));
    // The saver plays the copies, so it does not go silent when the author moves the originals.
    for (size_t j = 0; j < project.MusicFiles.size(); ++j)
      if (std::string copy = MusicCopyName(project.MusicFiles[j]); !copy.empty())
        ini.WriteString("MusicList", "Music" + IntToStr((long long)j), installFolder + copy);
    if (ini.SaveToFile(description)) return true;
    Fail(step, "the file cannot be written");
    return false;
  }

  bool CopyDescriptions() {
    std::string system = SaverItemPath(desktop.SystemDir, name, ".ini");
    bool copied = CopyStep("Copy the saver description to " + Quoted(system), description, system) &&
                  CopyStep("Copy the saver description to " + Quoted(installFolder + kDescriptionFile), description,
                           installFolder + kDescriptionFile);
    DeleteFileA(description.c_str());
    return copied;
  }

  // A copy of the stub ending in the player-mode marker; a copy left without its marker would
  // start as an installer, so it goes again.
  bool WriteSaverProgram() {
    std::string program = SaverItemPath(desktop.SystemDir, name, ".scr");
    std::string step = "Write the saver program " + Quoted(program);
    if (!CopyStep(step, sources.ProgramFolder + kStubFile, program)) return false;
    try {
      AppendModeMarker(program, true);
      return true;
    } catch (const TFileError& error) {
      DeleteFileA(program.c_str());
      Fail(step, error.what());
      return false;
    }
  }

  void CopyMovies() {
    for (const std::string& movie : project.PreparedFlashFiles) {
      std::string step = "Copy the movie " + Quoted(movie);
      if (movie.empty()) Fail("Copy a movie", "it has no prepared copy");
      else CopyStep(step, movie, installFolder + ExtractFileName(movie));
    }
  }

  // A music file's copy in the install folder: its own name, unless that is no plain name or one
  // of the saver's own files (empty then).
  static std::string MusicCopyName(const std::string& music) {
    std::string fileName = ExtractFileName(music);
    bool own = false;
    for (const char* ownName : kOwnNames) own = own || SameText(fileName, ownName);
    return IsPlainFileName(fileName) && !own ? fileName : std::string();
  }

  // Under their own names; a later file of the same name replaces an earlier one.
  void CopyMusic() {
    for (const std::string& music : project.MusicFiles) {
      std::string step = "Copy the music " + Quoted(music);
      std::string fileName = MusicCopyName(music);
      if (fileName.empty()) Fail(step, Quoted(ExtractFileName(music)) + " cannot be used as a file name there");
      else CopyStep(step, music, installFolder + fileName);
    }
  }

  // Without its uninstaller the saver could not be removed again: that copy must work.
  bool CopyProgramFiles() {
    CopyStep("Copy " + Quoted(kAudioLibrary), sources.ProgramFolder + kAudioLibrary, installFolder + kAudioLibrary);
    CopyStep("Copy the theme file " + Quoted(kThemeFile), sources.ProgramFolder + kThemeFile, installFolder + kThemeFile);
    return CopyStep("Write the uninstaller " + Quoted(installFolder + kUninstaller), sources.ProgramFolder + kStubFile,
                    installFolder + kUninstaller);
  }

  // Without the entry nothing points at the uninstaller: the saver is not kept.
  bool WriteUninstallEntry() {
    std::string step = "Write the uninstall entry " + Quoted(name);
    TUninstallEntryResult entry = desktop.WriteUninstallEntry(name, installFolder);
    entryWritten = entry != uerKeyNotCreated;
    result.uninstallEntryWritten = entry == uerWritten;
    if (entry == uerKeyNotCreated) Fail(step, "the key cannot be created", true);
    if (entry == uerWriteFailed) Fail(step, "its values cannot be written");
    return entry == uerWritten;
  }

  // The copies of an earlier run that the new description no longer names: the uninstaller knows
  // the saver's files by the description, so they go now.
  void RemoveEarlierCopies(const std::vector<std::string>& earlierFiles) {
    std::vector<std::string> ownFiles = SaverOwnFiles(installFolder);
    for (const std::string& file : earlierFiles)
      if (std::find(ownFiles.begin(), ownFiles.end(), file) == ownFiles.end()) DeleteFileA((installFolder + file).c_str());
  }

  // Removes what this run wrote: its files, the entry, the install folder when it made it.
  void RollBack() {
    for (auto file = written.rbegin(); file != written.rend(); ++file) DeleteFileA(file->c_str());
    if (entryWritten) desktop.DeleteUninstallEntry(name);
    if (createdFolder) RemoveDirectoryA(installFolder.substr(0, installFolder.size() - 1).c_str());
  }

private:
  const TSaverProject& project;
  const TSaverSources& sources;
  const TSaverDesktop& desktop;
  std::string name, installFolder, description;
  std::vector<std::string> written;
  bool createdFolder = false, entryWritten = false;
};

}  // namespace

TSaverDesktop SystemDesktop() {
  return {GetProgramFilesDir(),
          GetSystemDir(),
          [](const std::string& folder) -> unsigned long {
            return CreateDirectoryA(folder.c_str(), nullptr) ? 0 : GetLastError();
          },
          WriteUninstallEntry,
          DeleteUninstallEntry,
          CreateSaverShortcut,
          [](std::string_view saverName) { MakeCurrentScreenSaver(saverName); }};
}

// The install folder is created one level deep. The description, the saver program, the
// uninstaller and the uninstall entry must be written, or what the run wrote is removed again; a
// movie, music or program file that cannot be copied is listed and the rest goes on.
TSetSaverResult SetAsCurrentSaver(const TSaverProject& project, const TSettings& settings, const TSaverSources& sources,
                                  const TSaverDesktop& desktop, const std::function<void()>& processMessages,
                                  const std::function<bool(const std::string& question)>& confirm) {
  TSetSaverRun run(project, sources, desktop);
  run.result.stopped = true;
  if (!run.CheckName() || !run.CheckTarget(confirm) || !run.CreateInstallFolder()) return run.result;
  std::vector<std::string> earlierFiles = SaverOwnFiles(run.InstallFolder());
  bool needed = false;
  try {
    needed = run.WriteDescription(settings) && run.CopyDescriptions();
    if (needed) {
      processMessages();
      needed = run.WriteSaverProgram();
    }
    if (needed) {
      processMessages();
      run.CopyMovies();
      processMessages();
      run.CopyMusic();
      processMessages();
      needed = run.CopyProgramFiles();
      processMessages();
    }
    needed = needed && run.WriteUninstallEntry();
  } catch (const TFileError& error) {
    run.Fail("Set the screen saver", error.what());
    needed = false;
  }
  if (!needed) {
    run.RollBack();
    return run.result;
  }
  run.result.stopped = false;
  run.RemoveEarlierCopies(earlierFiles);
  run.Attempt("Create the desktop shortcut", [&] { desktop.CreateSaverShortcut(project.SaverName); });
  run.Attempt("Make it the current screen saver", [&] { desktop.MakeCurrentScreenSaver(project.SaverName); });
  return run.result;
}

TSetSaverMessage SetSaverMessage(const TSetSaverResult& result) {
  if (result.Succeeded()) return {kSucceedText, "Succeed", false};
  std::string text = result.stopped ? kFailedText : kPartlyText;
  bool rightsNeeded = false;
  for (const TSetSaverFailure& failure : result.failures) {
    text += "\r\n\r\n" + failure.step + ": " + failure.error + ".";
    rightsNeeded = rightsNeeded || failure.rightsNeeded;
  }
  if (rightsNeeded) text += std::string("\r\n\r\n") + kRightsText;
  return {text, "Failed", true};
}
