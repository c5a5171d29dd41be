/*
 * Holds the one theme of the program, reads its colours and fonts from an INI text and hands out
 * the GDI objects made from them. LoadFromFile walks two tables that tie key names to fields of
 * TTheme, and the parsers return either a complete value or nothing. Brushes, pens and fonts are
 * made at first request and kept in caches looked up by their properties. A theme loaded later
 * therefore gets new objects for its new colours, while the earlier ones stay in the cache.
 */
#include "Theme.h"

#include <array>
#include <charconv>
#include <map>

#include "GdiScope.h"
#include "Handle.h"
#include "IniText.h"
#include "PathUtil.h"
#include "TextUtil.h"

namespace {

// Ties a key of the file to the field it sets; the member pointer lets one loop fill all of them.
struct TColorKey {
  const char* key;
  COLORREF TTheme::*field;
};

// LoadFromFile sets only colours listed here, so a new colour field needs a row to be read from
// the file.
constexpr std::array kColorKeys{
    TColorKey{"Face", &TTheme::Face},
    TColorKey{"Border", &TTheme::Border},
    TColorKey{"BorderHidden", &TTheme::BorderHidden},
    TColorKey{"DropButton", &TTheme::DropButton},
    TColorKey{"Selection", &TTheme::Selection},
    TColorKey{"SelectionText", &TTheme::SelectionText},
    TColorKey{"Text", &TTheme::Text},
    TColorKey{"DisabledText", &TTheme::DisabledText},
    TColorKey{"DisabledBorder", &TTheme::DisabledBorder},
    TColorKey{"Field", &TTheme::Field},
    TColorKey{"ButtonTop", &TTheme::ButtonTop},
    TColorKey{"ButtonBottom", &TTheme::ButtonBottom},
    TColorKey{"ButtonHot", &TTheme::ButtonHot},
    TColorKey{"CheckMark", &TTheme::CheckMark},
    TColorKey{"Link", &TTheme::Link},
    TColorKey{"TitleTop", &TTheme::TitleTop},
    TColorKey{"TitleBottom", &TTheme::TitleBottom},
    TColorKey{"TitleStripe", &TTheme::TitleStripe},
    TColorKey{"TitleText", &TTheme::TitleText},
    TColorKey{"TitleInactiveText", &TTheme::TitleInactiveText},
    TColorKey{"CloseButton", &TTheme::CloseButton},
    TColorKey{"MinimizeButton", &TTheme::MinimizeButton},
    TColorKey{"ControlBoxButton", &TTheme::ControlBoxButton},
    TColorKey{"MenuFrame", &TTheme::MenuFrame},
    TColorKey{"Shadow", &TTheme::Shadow},
};

struct TFontKey {
  const char* key;
  TThemeFont TTheme::*field;
};

constexpr std::array kFontKeys{
    TFontKey{"Control", &TTheme::ControlFont},
    TFontKey{"Title", &TTheme::TitleFont},
};

// Splits "a,b,c" at commas, each part trimmed.
std::vector<std::string_view> SplitFields(std::string_view text) {
  // The parts are views, not copies, so the text must outlive them; ParseFont copies the name for
  // this reason.
  std::vector<std::string_view> parts;
  size_t start = 0;
  for (;;) {
    size_t comma = text.find(',', start);
    // Without a further comma, npos as the length takes the rest of the text. Empty parts are
    // kept: "1,,3" gives three parts, and an empty text gives one empty part.
    parts.push_back(TrimBlanks(text.substr(start, comma == std::string_view::npos ? comma : comma - start)));
    if (comma == std::string_view::npos) return parts;
    start = comma + 1;
  }
}

std::optional<COLORREF> ParseColor(std::string_view text) {
  auto parts = SplitFields(text);
  if (parts.size() != 3) return std::nullopt;
  int rgb[3];
  for (int i = 0; i < 3; ++i) {
    auto value = ParseInteger(parts[i]);
    // One bad part rejects the whole colour: "255,300,0" gives nothing, not a clipped colour. The
    // range is checked before the value is narrowed to int.
    if (!value || *value < 0 || *value > 255) return std::nullopt;
    rgb[i] = static_cast<int>(*value);
  }
  return RGB(rgb[0], rgb[1], rgb[2]);
}

std::optional<TThemeFont> ParseFont(std::string_view text) {
  auto parts = SplitFields(text);
  // The form is name, points and an optional weight, as in "Arial, 9, bold"; a name must be
  // present.
  if (parts.size() < 2 || parts.size() > 3 || parts[0].empty()) return std::nullopt;
  auto points = ParseInteger(parts[1]);
  if (!points || *points < 6 || *points > 72) return std::nullopt;
  bool bold = parts.size() == 3 && SameText(parts[2], "bold");
  // An unknown third word rejects the whole font instead of counting as normal.
  if (parts.size() == 3 && !bold && !SameText(parts[2], "normal")) return std::nullopt;
  return TThemeFont{std::string(parts[0]), static_cast<int>(*points), bold};
}

}  // namespace

// The theme is created at the first call and shared by all callers, so changes made through the
// reference are seen everywhere.
TTheme& Theme() {
  static TTheme theme;
  return theme;
}

// Keys that are missing or malformed keep their built-in value: a damaged theme file must not
// make the program unusable. Returns false only when the file cannot be read.
bool TTheme::LoadFromFile(const std::string& fileName) {
  TIniText ini;
  if (!ini.LoadFromFile(fileName)) return false;
  for (const auto& entry : kColorKeys) {
    // Each key stands alone: one that fails to parse does not keep the later ones from being
    // applied.
    if (auto text = ini.ReadString("Colors", entry.key))
      if (auto color = ParseColor(*text)) this->*entry.field = *color;
  }
  for (const auto& entry : kFontKeys) {
    if (auto text = ini.ReadString("Fonts", entry.key))
      if (auto font = ParseFont(*text)) this->*entry.field = *font;
  }
  return true;
}

std::string ThemeFileBeside(const std::string& programPath) {
  auto slash = programPath.find_last_of("\\/");
  // A program path without a folder leaves the folder part empty.
  std::string folder = slash == std::string::npos ? std::string() : programPath.substr(0, slash);
  return JoinPath(folder, "quillora.sui");
}

HFONT ThemeCreateFont(const TThemeFont& font, bool bold, bool underline, UINT dpi) {
  // A negative height asks for the character height without the internal leading, which is how
  // point sizes are meant: 9 points at 96 DPI give 9 * 96 / 72 = 12, passed as -12. The caller
  // owns the font that is returned.
  int height = -MulDiv(font.Points, int(dpi), 72);
  return CreateFontA(height, 0, 0, 0, bold || font.Bold ? FW_BOLD : FW_NORMAL, FALSE, underline, FALSE,
                     DEFAULT_CHARSET, OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY,
                     DEFAULT_PITCH | FF_DONTCARE, font.Name.c_str());
}

HBRUSH TThemeGdi::Brush(COLORREF color) {
  // Looking up a new colour adds an empty entry, which is filled at once. If creation fails the
  // entry stays empty and the next request tries again. The handle stays with the cache, so
  // callers must not delete it.
  TGdiObject& brush = brushes[color];
  if (!brush) brush.Reset(CreateSolidBrush(color));
  return static_cast<HBRUSH>(brush.Get());
}

// A wider pen keeps to the inside of the shapes it outlines, as the one-pixel pen does.
HPEN TThemeGdi::Pen(COLORREF color, int width) {
  // The width is part of the key, as the same colour is used with different line widths at
  // different densities.
  TGdiObject& pen = pens[{color, width}];
  if (!pen) pen.Reset(CreatePen(width > 1 ? PS_INSIDEFRAME : PS_SOLID, width, color));
  return static_cast<HPEN>(pen.Get());
}

HFONT TThemeGdi::Font(const TThemeFont& font, bool bold, UINT dpi) {
  // Either source of boldness gives the same key, so a bold font and a normal one requested in
  // bold share one object. The density is in the key so that windows on different monitors each
  // get their own size.
  TGdiObject& made = fonts[{font.Name, font.Points, bold || font.Bold, dpi}];
  if (!made) made.Reset(ThemeCreateFont(font, bold, false, dpi));
  return static_cast<HFONT>(made.Get());
}

// These shortcuts return handles owned by the shared theme's caches; callers select them and leave
// the deleting to the theme.
HBRUSH ThemeBrush(COLORREF color) { return Theme().Gdi.Brush(color); }
HPEN ThemePen(COLORREF color, int width) { return Theme().Gdi.Pen(color, width); }
HFONT ThemeFont(const TThemeFont& font, bool bold, UINT dpi) { return Theme().Gdi.Font(font, bold, dpi); }
