#include "WorkFolder.h"

#include <windows.h>

#include <shlobj.h>

#include "Folders.h"

namespace {

constexpr char kSettingsFileName[] = "Config.ini";

}  // namespace

// The probe gets a name no file of the folder has, so nothing there is touched.
bool FolderWritable(const std::string& folder) {
  char probe[MAX_PATH + 1] = "";
  if (folder.empty() || !GetTempFileNameA(folder.c_str(), "qlr", 0, probe)) return false;
  DeleteFileA(probe);
  return true;
}

// The user's folder is made when it is needed; if even that fails, the program folder is kept
// and writes fail there as they would have. The installer a user builds is a document of theirs:
// it goes beside the program only where the user may write.
TWorkPlaces ChooseWorkPlaces(const std::string& programFolder, const std::string& userFolder,
                             const std::string& documentsFolder) {
  bool programWritable = FolderWritable(programFolder);
  bool useProgramFolder =
      programWritable || userFolder.empty() || !(FolderExists(userFolder) || CreateFolderPath(userFolder));
  std::string folder = useProgramFolder ? programFolder : userFolder;
  std::string installFolder = programWritable || documentsFolder.empty() ? programFolder : documentsFolder;
  return {folder, folder + kSettingsFileName, installFolder};
}

namespace {

std::string ShellFolder(int csidl) {
  char path[MAX_PATH] = "";
  if (FAILED(SHGetFolderPathA(nullptr, csidl, nullptr, SHGFP_TYPE_CURRENT, path))) return {};
  std::string folder = path;
  if (!folder.empty() && folder.back() != '\\') folder += '\\';
  return folder;
}

}  // namespace

std::string UserWorkFolder() {
  std::string folder = ShellFolder(CSIDL_LOCAL_APPDATA);
  return folder.empty() ? folder : folder + "Quillora\\";
}

std::string UserDocumentsFolder() { return ShellFolder(CSIDL_PERSONAL); }
