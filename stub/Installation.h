#pragma once
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "Package.h"

// What the install and uninstall sequences show while they run: the window paints it, tests
// record it.
class TSequenceView {
public:
  virtual ~TSequenceView() = default;
  virtual void ShowStatus(const std::string& text) = 0;
  virtual void StepProgress() = 0;
  virtual void FillProgress() = 0;
  // Lets the window repaint and answer between steps.
  virtual void ProcessMessages() = 0;
};

// One step that did not work: its status text and the error.
struct TStepFailure {
  std::string step;
  std::string error;
};

// Writes or removes the saver's items in the user's own account; lists the steps that failed.
using TUserStep = std::function<std::vector<TStepFailure>(const std::string& saverName)>;

// What an install run left: installed is false when a step the saver cannot live without failed
// and everything the run wrote was removed again.
struct TInstallResult {
  bool installed = true;
  std::vector<TStepFailure> failures;
};

// The installer's package: read and checked whole before anything is written, so a damaged or
// hostile package is refused with its reason (a TFileError) and leaves no trace.
class TPackageInstall {
public:
  explicit TPackageInstall(const std::string& packageFile);

  const std::string& SaverName() const { return saverName; }
  int ProgressStep() const { return progressStep; }
  const std::vector<std::string>& EntryDirectory() const { return entryDirectory; }

  // The install sequence into installFolder (ending in a backslash) and the system folder, then
  // the user's items (the current saver and the desktop shortcut). An install folder that cannot be
  // made is raised (a TFileError) before anything is written. When the saver program, the
  // uninstall entry or the uninstaller fails, the run is undone; every other step that fails is
  // listed in the result and the rest goes on.
  TInstallResult Install(const std::string& installFolder, TSequenceView& view, const TUserStep& installUserItems);

private:
  bool InstallDescription();
  bool CreateSaverFile();
  bool InstallFlashControl();
  bool InstallAudioLibrary();
  bool InstallMedia();
  bool RegisterFlashControl();
  bool UpdateRegistry();
  bool CreateUninstaller();
  bool CopyDescriptionToSystem();
  // Sets the status (unless empty), steps the bar and, when asked, lets messages through.
  void BeginStep(const std::string& status, bool processMessages);
  void Fail(const std::string& step, const std::string& error);
  void ExtractEntry(size_t index, const std::string& target);
  void CopyStubImage(const std::string& target, bool playerMode);
  // Removes what this run wrote: files, the uninstall entry, the folder levels it made.
  void RollBack();
  // Extracts one entry; a failure is listed under the current status.
  bool ExtractStep(size_t index, const std::string& target);
  std::string FreeMovieName(int index) const;
  std::string FreeMusicName(int index, const std::string& extension) const;

  std::string packageFile;
  TPackageReader reader;
  std::vector<std::string> entryDirectory;
  std::string saverName;
  int progressStep = 0;
  size_t movieCount = 0;

  // Set while the sequence runs.
  TSequenceView* view = nullptr;
  std::string installFolder, systemFolder, status;
  bool flashControlCopied = false;
  std::vector<TStepFailure> failures;
  std::vector<std::string> written;
  std::string createdFolder;  // the topmost level the run made, empty when the folder existed
  bool entryWritten = false;
};

// A folder the user typed: a full path on a drive ("C:\\...") or a share ("\\\\server\\share..."),
// every level a plain name.
bool IsFolderPath(std::string_view text);
// The folder text, a backslash, the saver name and a backslash.
std::string InstallFolderFor(std::string_view folderText, std::string_view saverName);

// "Install Quillora succeed." when every step worked, otherwise the steps that failed and
// whether the saver was installed.
std::string InstallResultText(const TInstallResult& result);
