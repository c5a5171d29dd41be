#pragma once
// Set As Current Saver: the project installed on this machine as the current screen saver, without
// building a package: the saver's items written straight from the program's own files.
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "SaverProject.h"
#include "UninstallEntry.h"
#include "unSettings.h"

// Where the saver's items go and the calls that register it: the system's own by default; tests
// give folders of their own and calls that fail as they do without administrator rights.
struct TSaverDesktop {
  std::string ProgramFilesDir;  // each folder ends in a backslash
  std::string SystemDir;
  // 0 or the system's error code.
  std::function<unsigned long(const std::string& folder)> CreateFolder;
  std::function<TUninstallEntryResult(std::string_view saverName, std::string_view installFolder)> WriteUninstallEntry;
  std::function<bool(std::string_view saverName)> DeleteUninstallEntry;
  std::function<void(std::string_view saverName)> CreateSaverShortcut;
  std::function<void(std::string_view saverName)> MakeCurrentScreenSaver;
};

TSaverDesktop SystemDesktop();

// Where the program's own files lie: "Installer.bpk", "mpegdll.dll" and "quillora.sui" in the
// program folder; the prepared movie copies and the temporary description in the work folder.
struct TSaverSources {
  std::string ProgramFolder;
  std::string WorkFolder;
};

struct TSetSaverFailure {
  std::string step;
  std::string error;
  bool rightsNeeded = false;  // refused for want of administrator rights
};

struct TSetSaverResult {
  // The saver program and its description are in place and the uninstall entry was written.
  bool Succeeded() const { return uninstallEntryWritten && failures.empty(); }
  bool uninstallEntryWritten = false;
  // The sequence stopped at a failure: what it wrote was removed again, the saver not made current.
  bool stopped = false;
  // The user chose not to install into a folder that holds other files: nothing was written.
  bool declined = false;
  std::vector<TSetSaverFailure> failures;
};

// Runs the whole sequence; processMessages lets the window repaint between groups of copies, and
// confirm asks the user a yes-or-no question. Names from the project lead no write outside the
// saver's own items, and nothing of another program is taken over.
TSetSaverResult SetAsCurrentSaver(const TSaverProject& project, const TSettings& settings, const TSaverSources& sources,
                                  const TSaverDesktop& desktop, const std::function<void()>& processMessages,
                                  const std::function<bool(const std::string& question)>& confirm);

struct TSetSaverMessage {
  std::string text;
  std::string caption;
  bool warning = false;
};

// "Set screen saver succeed." when everything worked; otherwise what failed, and when rights
// were missing, that they are needed.
TSetSaverMessage SetSaverMessage(const TSetSaverResult& result);
