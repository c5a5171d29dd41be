#include "SetAsCurrentSaver.h"

#include <windows.h>

#include "CurrentSaver.h"
#include "FileError.h"
#include "Folders.h"
#include "IniText.h"
#include "Package.h"
#include "PathUtil.h"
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
  void FailSystem(const std::string& step, unsigned long code) { Fail(step, SystemErrorText(code), IsRightsError(code)); }

  bool CopyStep(const std::string& step, const std::string& source, const std::string& target) {
    if (CopyFileA(source.c_str(), target.c_str(), FALSE)) return true;
    FailSystem(step, GetLastError());
    return false;
  }

  bool CreateInstallFolder() {
    if (!IsSaverName(name)) {
      Fail("Check the screen saver name", "\"" + name + "\" cannot be used as a file name");
      return false;
    }
    installFolder = desktop.ProgramFilesDir + name + "\\";
    if (FolderExists(installFolder)) return true;
    unsigned long code = desktop.CreateFolder(installFolder);
    if (code == 0) return true;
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

  // Under their own names; a later file of the same name replaces an earlier one.
  void CopyMusic() {
    for (const std::string& music : project.MusicFiles) {
      std::string step = "Copy the music " + Quoted(music);
      std::string fileName = ExtractFileName(music);
      bool own = false;
      for (const char* ownName : kOwnNames) own = own || SameText(fileName, ownName);
      if (!IsPlainFileName(fileName) || own) Fail(step, Quoted(fileName) + " cannot be used as a file name there");
      else CopyStep(step, music, installFolder + fileName);
    }
  }

  void CopyProgramFiles() {
    CopyStep("Copy " + Quoted(kAudioLibrary), sources.ProgramFolder + kAudioLibrary, installFolder + kAudioLibrary);
    CopyStep("Write the uninstaller " + Quoted(installFolder + kUninstaller), sources.ProgramFolder + kStubFile,
             installFolder + kUninstaller);
    CopyStep("Copy the theme file " + Quoted(kThemeFile), sources.ProgramFolder + kThemeFile, installFolder + kThemeFile);
  }

  // Without the key nothing points at the uninstaller, so the saver is not made current.
  bool WriteUninstallEntry() {
    std::string step = "Write the uninstall entry " + Quoted(name);
    switch (desktop.WriteUninstallEntry(name, installFolder)) {
      case uerWritten:
        result.uninstallEntryWritten = true;
        return true;
      case uerKeyNotCreated:
        Fail(step, "the key cannot be created", true);
        return false;
      case uerWriteFailed:
        Fail(step, "its values cannot be written");
        return true;
    }
    return true;
  }

private:
  const TSaverProject& project;
  const TSaverSources& sources;
  const TSaverDesktop& desktop;
  std::string name, installFolder, description;
};

}  // namespace

TSaverDesktop SystemDesktop() {
  return {GetProgramFilesDir(),
          GetSystemDir(),
          [](const std::string& folder) -> unsigned long {
            return CreateDirectoryA(folder.c_str(), nullptr) ? 0 : GetLastError();
          },
          WriteUninstallEntry,
          CreateSaverShortcut,
          [](std::string_view saverName) { MakeCurrentScreenSaver(saverName); }};
}

// The install folder is created one level deep. The saver program and its description must be
// written, or the sequence stops there; a movie, music or program file that cannot be copied is
// listed and the rest goes on.
TSetSaverResult SetAsCurrentSaver(const TSaverProject& project, const TSettings& settings, const TSaverSources& sources,
                                  const TSaverDesktop& desktop, const std::function<void()>& processMessages) {
  TSetSaverRun run(project, sources, desktop);
  run.result.stopped = true;
  try {
    if (!run.CreateInstallFolder() || !run.WriteDescription(settings) || !run.CopyDescriptions()) return run.result;
    processMessages();
    if (!run.WriteSaverProgram()) return run.result;
    processMessages();
    run.CopyMovies();
    processMessages();
    run.CopyMusic();
    processMessages();
    run.CopyProgramFiles();
    processMessages();
    if (!run.WriteUninstallEntry()) return run.result;
  } catch (const TFileError& error) {
    run.Fail("Set the screen saver", error.what());
    return run.result;
  }
  run.result.stopped = false;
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
