/*
 * Keeps a saver project's lists and names and carries them to and from INI text. The three public
 * writers all end in WriteInto; they differ in which movie list they pass and in whether the text
 * already in the file is kept. Settings are handed in by the caller on each save and load.
 */
#pragma once
#include <functional>
#include <stop_token>
#include <string>
#include <string_view>
#include <vector>

class TIniText;
class TSettings;
struct TBuildOptions;

// The saver being made: movies as listed and their prepared copies, music, name and output file.
class TSaverProject {
public:
  std::vector<std::string> FlashFiles;
  // WriteDescription writes these in place of FlashFiles, under the same section and keys.
  std::vector<std::string> PreparedFlashFiles;
  std::vector<std::string> MusicFiles;
  TSettings* Settings = nullptr;
  std::string SaverName;
  std::string InstallFile;

  bool WriteDescription(const std::string& fileName, const TSettings& settings) const;
  bool SaveToFile(const std::string& fileName, const TSettings& settings) const;
  bool SaveToNewFile(const std::string& fileName, const TSettings& settings) const;
  bool LoadFromFile(const std::string& fileName, TSettings& settings);
  static std::string ExtractValue(std::string_view line);
  bool BuildPackage(const std::string& fileName, const TSettings& settings, const TBuildOptions& options,
                    const std::function<void(int)>& onProgress = {}, std::stop_token stop = {}) const;

private:
  bool WriteFile(const std::string& fileName, const TSettings& settings, const std::vector<std::string>& movies) const;
  void WriteInto(TIniText& ini, const TSettings& settings, const std::vector<std::string>& movies) const;
};

// TPlayFile reads the two list sections by these same constants, so changing a name makes existing
// files load with empty lists.
inline constexpr char kFlashListSection[] = "FlashList";
inline constexpr char kMusicListSection[] = "MusicList";
inline constexpr char kSaverInformationSection[] = "SaverInformation";

std::vector<std::string> ReadListValues(const TIniText& ini, std::string_view section);
