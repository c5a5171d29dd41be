#include "InstallTarget.h"

#include <windows.h>

#include "Handle.h"
#include "IniText.h"
#include "TextUtil.h"
#include "UninstallEntry.h"

namespace {

// The long form where the file exists, so that an 8.3 path and the path the installer wrote compare
// equal.
std::string ComparablePath(const std::string& path) {
  char buffer[MAX_PATH] = "";
  DWORD length = GetLongPathNameA(path.c_str(), buffer, sizeof buffer);
  return length == 0 || length >= sizeof buffer ? path : std::string(buffer, length);
}

bool HoldsFiles(const std::string& folder) {
  WIN32_FIND_DATAA found{};
  TFindHandle find(FindFirstFileA((folder + "*").c_str(), &found));
  for (bool more = find.Valid(); more; more = FindNextFileA(find.Get(), &found)) {
    std::string_view name = found.cFileName;
    if (name != "." && name != "..") return true;
  }
  return false;
}

bool IsEarlierInstallOf(std::string_view saverName, const std::string& folder) {
  TIniText ini;
  return ini.LoadFromFile(folder + "Setup.dat") &&
         ini.ReadString("SaverInformation", "SaverName").value_or("") == saverName;
}

}  // namespace

// The entry belongs to this saver when it starts the uninstaller of this very folder; an entry of
// the same saver installed elsewhere is another's too, since the new one would replace it.
TInstallTarget CheckInstallTarget(std::string_view saverName, const std::string& installFolder) {
  std::string name(saverName);
  std::optional<std::string> program = UninstallEntryProgram(saverName);
  std::string uninstaller = installFolder + "Uninstall.exe";
  if (program && !SameText(ComparablePath(*program), ComparablePath(uninstaller)))
    return {itsForeignEntry, "The list of installed programs already holds \"" + name + "\"" +
                                 (program->empty() ? std::string() : ", installed by \"" + *program + "\"") +
                                 ". Uninstall it first, then install this screen saver again."};
  if (HoldsFiles(installFolder) && !IsEarlierInstallOf(saverName, installFolder))
    return {itsForeignFiles, "The folder \"" + installFolder + "\" already holds files that are not part of \"" + name +
                                 "\". Install the screen saver into it anyway? Its uninstaller removes only the "
                                 "screen saver's own files."};
  return {};
}
