#include "SaverProject.h"

#include "IniText.h"
#include "TextUtil.h"
#include "unSettings.h"

namespace {

void WriteList(TIniText& ini, const char* section, const char* keyPrefix, const std::vector<std::string>& paths) {
  for (size_t i = 0; i < paths.size(); ++i) ini.WriteString(section, keyPrefix + IntToStr((long long)i), paths[i]);
}

}  // namespace

std::string TSaverProject::ExtractValue(std::string_view line) {
  size_t equals = line.find('=');
  return std::string(equals == std::string_view::npos ? line : line.substr(equals + 1));
}

// List sections are read in file order and their key names are never interpreted.
std::vector<std::string> ReadListValues(const TIniText& ini, std::string_view section) {
  std::vector<std::string> values;
  for (const std::string& line : ini.ReadSectionLines(section)) values.push_back(TSaverProject::ExtractValue(line));
  return values;
}

bool TSaverProject::WriteDescription(const std::string& fileName, const TSettings& settings) const {
  return WriteFile(fileName, settings, PreparedFlashFiles);
}

bool TSaverProject::SaveToFile(const std::string& fileName, const TSettings& settings) const {
  return WriteFile(fileName, settings, FlashFiles);
}

// Settings, both lists and the saver information go into the file's existing text in one
// replacing write, so a failed save leaves the previous file whole. Keys are named by list
// position; an existing file keeps keys this project does not write (callers wanting a fresh
// file delete it first).
bool TSaverProject::WriteFile(const std::string& fileName, const TSettings& settings,
                              const std::vector<std::string>& movies) const {
  TIniText ini;
  if (!ini.LoadFromFile(fileName)) return false;
  WriteInto(ini, settings, movies);
  return ini.SaveToFile(fileName);
}

// A project file written from nothing, so no key of a longer earlier project survives; the
// earlier file is replaced only once the new text is written in full.
bool TSaverProject::SaveToNewFile(const std::string& fileName, const TSettings& settings) const {
  TIniText ini;
  WriteInto(ini, settings, FlashFiles);
  return ini.SaveToFile(fileName);
}

void TSaverProject::WriteInto(TIniText& ini, const TSettings& settings, const std::vector<std::string>& movies) const {
  settings.WriteTo(ini);
  WriteList(ini, kFlashListSection, "Flash", movies);
  WriteList(ini, kMusicListSection, "Music", MusicFiles);
  ini.WriteString(kSaverInformationSection, "SaverName", SaverName);
  ini.WriteString(kSaverInformationSection, "InstallFile", InstallFile);
}

// A file that does not exist loads as defaults and empty lists. Settings that fail to read
// leave the project untouched. Prepared copies are not read: they are made anew when the movies
// are listed again.
bool TSaverProject::LoadFromFile(const std::string& fileName, TSettings& settings) {
  TIniText ini;
  if (!ini.LoadFromFile(fileName) || !settings.ReadFrom(ini)) return false;
  FlashFiles = ReadListValues(ini, kFlashListSection);
  MusicFiles = ReadListValues(ini, kMusicListSection);
  SaverName = ini.ReadString(kSaverInformationSection, "SaverName").value_or("");
  InstallFile = ini.ReadString(kSaverInformationSection, "InstallFile").value_or("");
  return true;
}
