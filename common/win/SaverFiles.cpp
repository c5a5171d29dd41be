#include "SaverFiles.h"

#include <windows.h>

#include "IniText.h"
#include "PathUtil.h"
#include "SaverProject.h"
#include "TextUtil.h"

namespace {

constexpr char kDescriptionName[] = "Setup.dat";
constexpr const char* kFixedNames[] = {"mpegdll.dll", "quillora.sui"};
constexpr const char* kListSections[] = {"FlashList", "MusicList"};

uint64_t SizeOf(const std::string& path) {
  WIN32_FILE_ATTRIBUTE_DATA data{};
  if (!GetFileAttributesExA(path.c_str(), GetFileExInfoStandard, &data)) return 0;
  return (uint64_t(data.nFileSizeHigh) << 32) | data.nFileSizeLow;
}

bool Listed(const std::vector<std::string>& names, std::string_view name) {
  for (const std::string& known : names)
    if (SameText(known, name)) return true;
  return false;
}

}  // namespace

// A listed value names its installed copy in the folder; an older description may name the
// author's original, whose copy lies in the folder under the same file name. Only the file name
// is taken, so no value leads a delete outside the folder.
std::vector<std::string> SaverOwnFiles(const std::string& installFolder) {
  std::vector<std::string> names;
  TIniText ini;
  if (ini.LoadFromFile(installFolder + kDescriptionName))
    for (const char* section : kListSections)
      for (const std::string& line : ini.ReadSectionLines(section)) {
        std::string name = ExtractFileName(TSaverProject::ExtractValue(line));
        bool reserved = SameText(name, kDescriptionName) || SameText(name, "Uninstall.exe");
        if (IsPlainFileName(name) && !reserved && !Listed(names, name)) names.push_back(name);
      }
  for (const char* name : kFixedNames)
    if (!Listed(names, name)) names.push_back(name);
  names.push_back(kDescriptionName);
  return names;
}

// The uninstaller is the saver program's stub image and the system description a copy of
// "Setup.dat", so both count by those: the size is right even before they are written.
uint32_t SaverSizeKiB(const std::string& systemFolder, const std::string& saverName, const std::string& installFolder) {
  uint64_t bytes = 2 * (SizeOf(JoinPath(systemFolder, saverName + ".scr")) + SizeOf(installFolder + kDescriptionName));
  for (const std::string& name : SaverOwnFiles(installFolder))
    if (!SameText(name, kDescriptionName)) bytes += SizeOf(installFolder + name);
  return uint32_t((bytes + 1023) / 1024);
}
