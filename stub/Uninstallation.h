#pragma once
#include <string>
#include <vector>

#include "Installation.h"

// The saver the uninstaller removes: its install folder (ending in a backslash), its name and
// the number of movies and music files its description lists.
struct TInstalledSaver {
  std::string folder;
  std::string name;
  size_t movieCount = 0;
  size_t musicCount = 0;
};

// The saver installed in the folder of the running uninstaller. Refused (a TFileError naming
// the reason) unless the folder holds a description with a plain saver name and the saver's
// uninstall entry names this folder's "Uninstall.exe": a stray copy in a download folder, or a
// name such as "..\win", removes nothing.
TInstalledSaver FindInstalledSaver(const std::string& programPath);

int UninstallProgressStep(const TInstalledSaver& saver);

// What an uninstall run left: the steps that failed and whether the install folder holds other
// files, so that it stays.
struct TUninstallResult {
  std::vector<TStepFailure> failures;
  bool folderKept = false;
};

// Removes the saver's own items: its program and system description, the files of its folder
// that its description names and the ones every saver has (never the running program), the
// user's items through removeUserItems (the shortcut, the current-saver setting when it names
// the saver) and its uninstall entry.
// When a delete fails, "Setup.dat" and the entry stay, so that the uninstall can run again.
TUninstallResult UninstallSaver(const TInstalledSaver& saver, const std::string& programPath, TSequenceView& view,
                                const TUserStep& removeUserItems);
// "Uninstall Quillora 'name' succeed." when everything went, otherwise what failed.
std::string UninstallResultText(const std::string& saverName, const std::string& folder, const TUninstallResult& result);

// The script that removes the uninstaller and, unless folder is empty, its folder once the
// uninstaller has ended; it gives up after about a minute and always deletes itself.
std::string SelfDeleteScript(const std::string& programPath, const std::string& folder);
// Writes "_deleteme.bat" into the parent of the program's folder and starts it hidden at idle
// priority; the folder is removed too unless kept. Writing errors are raised; a script that
// cannot be started is passed over.
void StartSelfDelete(const std::string& programPath, bool keepFolder);
