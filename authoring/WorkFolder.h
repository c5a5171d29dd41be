#pragma once
#include <string>

// Where the program writes. Its own folder when it may write there, as it always did; a
// folder of the user's otherwise (the program folder under Program Files is not writable for
// a user who runs the program without elevation). Folders end in a backslash.
struct TWorkPlaces {
  std::string WorkFolder;     // prepared movie copies, "Project.Ini", "tmpmpegdll.dll"
  std::string SettingsFile;   // "Config.ini"
  std::string InstallFolder;  // where the installer file goes unless the user names another
};

TWorkPlaces ChooseWorkPlaces(const std::string& programFolder, const std::string& userFolder,
                             const std::string& documentsFolder);
// Whether a new file can be made in the folder (made and removed at once to find out).
bool FolderWritable(const std::string& folder);
// The user's own folder of the program, under the local application data folder.
std::string UserWorkFolder();
// The user's Documents folder.
std::string UserDocumentsFolder();
