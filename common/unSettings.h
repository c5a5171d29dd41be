#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "IniText.h"

// The authoring program carries every field; the stub's copy has no EnableMovieSound and starts
// with "Original Size".
enum class TSettingsFlavour { Authoring, Stub };

class TSettings {
public:
  explicit TSettings(TSettingsFlavour flavour = TSettingsFlavour::Authoring);

  uint8_t MovieSize;
  uint8_t MovieQuality;
  bool MovieSequence;
  bool MusicSequence;
  bool ExitMouseMove;
  bool ExitMouseClick;
  bool ExitKeyPress;
  bool ShowCursor;
  uint32_t MovieBackgroundColor;
  bool EnableMovieSound;
  bool EnableTransparent;
  int32_t TransparentValue;

  TSettingsFlavour Flavour() const { return flavour; }
  void LoadDefaults();
  void Assign(const TSettings& source);
  bool LoadFromFile(const std::string& fileName);
  bool ReadFrom(const TIniText& ini);
  bool SaveToFile(const std::string& fileName) const;
  void WriteTo(TIniText& ini) const;

private:
  TSettingsFlavour flavour;
};

inline constexpr char kSettingsSection[] = "Settings";
inline constexpr uint32_t kColorWhite = 0x00FFFFFF;

// What a missing key reads as where the two readers of the section differ.
struct TSettingsReadDefaults {
  int64_t movieQuality;
  bool exitMouseMove;
};

std::optional<uint32_t> ColorFromText(std::string_view text);
std::string ColorToText(uint32_t color);
int64_t ReadIniInteger(const TIniText& ini, std::string_view section, std::string_view key, int64_t defaultValue);
std::optional<uint8_t> ReadIniChoice(const TIniText& ini, std::string_view section, std::string_view key, int64_t defaultValue);
bool ReadIniBool(const TIniText& ini, std::string_view section, std::string_view key, bool defaultValue);

// Reads the "Settings" section key by key into any record with the settings' field names. A
// colour text that is neither a name nor a number ends the reading there (false): the fields
// before it hold the file's values and the later ones keep what they had.
template <typename TFields>
bool ReadSettingsSection(const TIniText& ini, TFields& f, const TSettingsReadDefaults& defaults, bool withMovieSound) {
  const char* s = kSettingsSection;
  if (auto size = ReadIniChoice(ini, s, "MovieSize", 0)) f.MovieSize = *size;
  if (auto quality = ReadIniChoice(ini, s, "MovieQuality", defaults.movieQuality)) f.MovieQuality = *quality;
  f.MovieSequence = ReadIniBool(ini, s, "MovieSequence", true);
  f.MusicSequence = ReadIniBool(ini, s, "MusicSequence", true);
  f.ExitMouseMove = ReadIniBool(ini, s, "ExitMouseMove", defaults.exitMouseMove);
  f.ExitMouseClick = ReadIniBool(ini, s, "ExitMouseClick", true);
  f.ExitKeyPress = ReadIniBool(ini, s, "ExitKeyPress", true);
  f.ShowCursor = ReadIniBool(ini, s, "ShowCursor", false);
  auto color = ColorFromText(ini.ReadString(s, "MovieBackgroundColor").value_or("clWhite"));
  if (!color) return false;
  f.MovieBackgroundColor = *color;
  if constexpr (requires { f.EnableMovieSound; }) {
    if (withMovieSound) f.EnableMovieSound = ReadIniBool(ini, s, "EnableMovieSound", true);
  }
  f.EnableTransparent = ReadIniBool(ini, s, "EnableTransparent", false);
  f.TransparentValue = int32_t(ReadIniInteger(ini, s, "TransparentValue", 20));
  return true;
}
