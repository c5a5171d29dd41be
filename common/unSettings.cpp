#include "unSettings.h"

#include "IniText.h"
#include "TextUtil.h"

#include <array>
#include <cstdio>

namespace {

struct TNamedColor {
  std::string_view name;
  uint32_t value;
};

constexpr uint32_t kSystemColor = 0xFF000000;

// Windows colour values (0x00BBGGRR) with names; system colours are the system-colour index
// above kSystemColor. Reading accepts every name, writing uses a name wherever one exists.
constexpr std::array<TNamedColor, 50> kNamedColors = {{
  {"clBlack", 0x000000}, {"clMaroon", 0x000080}, {"clGreen", 0x008000}, {"clOlive", 0x008080},
  {"clNavy", 0x800000}, {"clPurple", 0x800080}, {"clTeal", 0x808000}, {"clGray", 0x808080},
  {"clSilver", 0xC0C0C0}, {"clRed", 0x0000FF}, {"clLime", 0x00FF00}, {"clYellow", 0x00FFFF},
  {"clBlue", 0xFF0000}, {"clFuchsia", 0xFF00FF}, {"clAqua", 0xFFFF00}, {"clWhite", 0xFFFFFF},
  {"clMoneyGreen", 0xC0DCC0}, {"clSkyBlue", 0xF0CAA6}, {"clCream", 0xF0FBFF}, {"clMedGray", 0xA4A0A0},
  {"clScrollBar", kSystemColor + 0}, {"clBackground", kSystemColor + 1},
  {"clActiveCaption", kSystemColor + 2}, {"clInactiveCaption", kSystemColor + 3},
  {"clMenu", kSystemColor + 4}, {"clWindow", kSystemColor + 5}, {"clWindowFrame", kSystemColor + 6},
  {"clMenuText", kSystemColor + 7}, {"clWindowText", kSystemColor + 8},
  {"clCaptionText", kSystemColor + 9}, {"clActiveBorder", kSystemColor + 10},
  {"clInactiveBorder", kSystemColor + 11}, {"clAppWorkSpace", kSystemColor + 12},
  {"clHighlight", kSystemColor + 13}, {"clHighlightText", kSystemColor + 14},
  {"clBtnFace", kSystemColor + 15}, {"clBtnShadow", kSystemColor + 16},
  {"clGrayText", kSystemColor + 17}, {"clBtnText", kSystemColor + 18},
  {"clInactiveCaptionText", kSystemColor + 19}, {"clBtnHighlight", kSystemColor + 20},
  {"clInfoText", kSystemColor + 23}, {"clInfoBk", kSystemColor + 24}, {"clHotLight", kSystemColor + 26},
  {"clGradientActiveCaption", kSystemColor + 27}, {"clGradientInactiveCaption", kSystemColor + 28},
  {"clMenuHighlight", kSystemColor + 29}, {"clMenuBar", kSystemColor + 30},
  {"clNone", 0x1FFFFFFF}, {"clDefault", 0x20000000},
}};

std::string BoolText(bool value) { return value ? "1" : "0"; }

}  // namespace

std::optional<uint32_t> ColorFromText(std::string_view text) {
  for (const TNamedColor& color : kNamedColors)
    if (SameText(color.name, TrimBlanks(text))) return color.value;
  if (auto number = ParseInteger(text)) return uint32_t(*number);
  return std::nullopt;
}

std::string ColorToText(uint32_t color) {
  for (const TNamedColor& named : kNamedColors)
    if (named.value == color) return std::string(named.name);
  char text[10];
  std::snprintf(text, sizeof text, "$%08X", unsigned(color));
  return text;
}

// A missing key or a text that is no integer gives the default, as the profile readers do.
int64_t ReadIniInteger(const TIniText& ini, std::string_view section, std::string_view key, int64_t defaultValue) {
  auto text = ini.ReadString(section, key);
  if (!text) return defaultValue;
  return ParseInteger(*text).value_or(defaultValue);
}

// The three-way choices (size, quality) are taken only when the value read is 0, 1 or 2.
std::optional<uint8_t> ReadIniChoice(const TIniText& ini, std::string_view section, std::string_view key, int64_t defaultValue) {
  int64_t value = ReadIniInteger(ini, section, key, defaultValue);
  if (value < 0 || value > 2) return std::nullopt;
  return uint8_t(value);
}

bool ReadIniBool(const TIniText& ini, std::string_view section, std::string_view key, bool defaultValue) {
  return ReadIniInteger(ini, section, key, defaultValue ? 1 : 0) != 0;
}

TSettings::TSettings(TSettingsFlavour flavour) : flavour(flavour) { LoadDefaults(); }

void TSettings::LoadDefaults() {
  MovieSize = flavour == TSettingsFlavour::Stub ? 0 : 1;
  MovieQuality = 1;
  MovieSequence = true;
  MusicSequence = true;
  ExitMouseMove = true;
  ExitMouseClick = true;
  ExitKeyPress = true;
  ShowCursor = false;
  MovieBackgroundColor = kColorWhite;
  EnableMovieSound = true;
  EnableTransparent = false;
  TransparentValue = 20;
}

// Copies the values; each object keeps its own flavour, which decides what its file holds.
void TSettings::Assign(const TSettings& source) {
  TSettingsFlavour own = flavour;
  *this = source;
  flavour = own;
}

bool TSettings::LoadFromFile(const std::string& fileName) {
  TIniText ini;
  return ini.LoadFromFile(fileName) && ReadFrom(ini);
}

// Missing keys take the read defaults, which are not all the built-in ones: ExitMouseMove keeps
// the value it had.
bool TSettings::ReadFrom(const TIniText& ini) {
  return ReadSettingsSection(ini, *this, {1, ExitMouseMove}, flavour == TSettingsFlavour::Authoring);
}

// Keys in their fixed order; other sections and keys of the file stay as they are.
void TSettings::WriteTo(TIniText& ini) const {
  const char* s = kSettingsSection;
  ini.WriteString(s, "MovieSize", IntToStr(MovieSize));
  ini.WriteString(s, "MovieQuality", IntToStr(MovieQuality));
  ini.WriteString(s, "MovieSequence", BoolText(MovieSequence));
  ini.WriteString(s, "MusicSequence", BoolText(MusicSequence));
  ini.WriteString(s, "ExitMouseMove", BoolText(ExitMouseMove));
  ini.WriteString(s, "ExitMouseClick", BoolText(ExitMouseClick));
  ini.WriteString(s, "ExitKeyPress", BoolText(ExitKeyPress));
  ini.WriteString(s, "ShowCursor", BoolText(ShowCursor));
  ini.WriteString(s, "MovieBackgroundColor", ColorToText(MovieBackgroundColor));
  if (flavour == TSettingsFlavour::Authoring) ini.WriteString(s, "EnableMovieSound", BoolText(EnableMovieSound));
  ini.WriteString(s, "EnableTransparent", BoolText(EnableTransparent));
  ini.WriteString(s, "TransparentValue", IntToStr(TransparentValue));
}

bool TSettings::SaveToFile(const std::string& fileName) const {
  TIniText ini;
  if (!ini.LoadFromFile(fileName)) return false;
  WriteTo(ini);
  return ini.SaveToFile(fileName);
}
