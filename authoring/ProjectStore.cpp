#include "ProjectStore.h"

#include "IniText.h"
#include "SaverProject.h"
#include "unSettings.h"

namespace {

constexpr const char* kProjectSections[] = {kSettingsSection, kFlashListSection, kMusicListSection,
                                            kSaverInformationSection};

bool HasProjectSection(const TIniText& ini) {
  for (const char* section : kProjectSections)
    if (ini.HasSection(section)) return true;
  return false;
}

}  // namespace

// The file is read into a new project and a copy of the settings; only a file that reads as a
// project replaces them, so a wrong choice in the dialog loses nothing.
std::optional<std::string> OpenProjectFile(const std::string& fileName, TSaverProject& project, TSettings& settings) {
  TIniText ini;
  if (!ini.LoadFromFile(fileName)) return "The file \"" + fileName + "\" cannot be read.";
  TSaverProject loaded;
  TSettings loadedSettings = settings;
  if (!HasProjectSection(ini) || !loaded.LoadFromFile(fileName, loadedSettings))
    return "The file \"" + fileName + "\" is not a valid Quillora project.";
  loaded.Settings = project.Settings;
  project = std::move(loaded);
  settings = loadedSettings;
  return std::nullopt;
}

// Written fresh and safely: keys of a longer earlier project do not survive, and a save that
// fails leaves the earlier file as it was.
std::optional<std::string> SaveProjectFile(const std::string& fileName, const TSaverProject& project,
                                           const TSettings& settings) {
  if (project.SaveToNewFile(fileName, settings)) return std::nullopt;
  return "The project cannot be saved to \"" + fileName + "\".";
}
