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
// and writes fail there as they would have.
TWorkPlaces ChooseWorkPlaces(const std::string& programFolder, const std::string& userFolder) {
  bool useProgramFolder = FolderWritable(programFolder) || userFolder.empty() ||
                          !(FolderExists(userFolder) || CreateFolderPath(userFolder));
  std::string folder = useProgramFolder ? programFolder : userFolder;
  return {folder, folder + kSettingsFileName};
}

std::string UserWorkFolder() {
  char path[MAX_PATH] = "";
  if (FAILED(SHGetFolderPathA(nullptr, CSIDL_LOCAL_APPDATA, nullptr, SHGFP_TYPE_CURRENT, path))) return {};
  std::string folder = path;
  if (folder.empty()) return {};
  if (folder.back() != '\\') folder += '\\';
  return folder + "Quillora\\";
}
