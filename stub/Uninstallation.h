#pragma once
#include <string>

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

// Removes the saver's program and system description, every file of its folder but the running
// program, its desktop shortcut and its uninstall entry. Failed deletions pass silently.
void UninstallSaver(const TInstalledSaver& saver, const std::string& programPath, TSequenceView& view);

// The script that removes the uninstaller and its folder once the uninstaller has ended; it
// gives up after about a minute and always deletes itself.
std::string SelfDeleteScript(const std::string& programPath, const std::string& folder);
// Writes "_deleteme.bat" into the parent of the program's folder and starts it hidden at idle
// priority. Writing errors are raised; a script that cannot be started is passed over.
void StartSelfDelete(const std::string& programPath);
