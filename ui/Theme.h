#pragma once
#include <windows.h>

#include <string>

// Colours and fonts of the themed look. Read from the theme file "quillora.sui" (INI text:
// section Colors with "R,G,B" values, section Fonts with "Name,points[,bold]"); a missing file
// or key keeps the built-in value.
struct TThemeFont {
  std::string Name;
  int Points;
  bool Bold;
  bool operator==(const TThemeFont&) const = default;
};

struct TTheme {
  COLORREF Face = RGB(231, 231, 231);
  COLORREF Border = RGB(79, 107, 160);
  COLORREF BorderHidden = RGB(127, 127, 127);
  COLORREF DropButton = RGB(218, 228, 246);
  COLORREF Selection = RGB(57, 115, 196);
  COLORREF SelectionText = RGB(255, 255, 255);
  COLORREF Text = RGB(0, 0, 0);
  COLORREF DisabledText = RGB(160, 160, 160);
  COLORREF DisabledBorder = RGB(176, 176, 176);
  COLORREF Field = RGB(255, 255, 255);
  COLORREF ButtonTop = RGB(255, 255, 255);
  COLORREF ButtonBottom = RGB(214, 222, 236);
  COLORREF ButtonHot = RGB(248, 179, 48);
  COLORREF CheckMark = RGB(33, 161, 33);
  COLORREF Link = RGB(0, 0, 255);
  COLORREF TitleTop = RGB(248, 248, 248);
  COLORREF TitleBottom = RGB(212, 212, 212);
  COLORREF TitleStripe = RGB(226, 226, 226);
  COLORREF TitleText = RGB(0, 0, 0);
  COLORREF TitleInactiveText = RGB(128, 128, 128);
  COLORREF CloseButton = RGB(220, 86, 74);
  COLORREF MinimizeButton = RGB(232, 178, 55);
  COLORREF ControlBoxButton = RGB(160, 170, 190);
  COLORREF MenuFrame = RGB(127, 127, 127);
  COLORREF Shadow = RGB(160, 160, 160);
  TThemeFont ControlFont{"MS Sans Serif", 8, false};
  TThemeFont TitleFont{"Tahoma", 8, true};

  bool LoadFromFile(const std::string& fileName);
  bool operator==(const TTheme&) const = default;
};

TTheme& Theme();
std::string ThemeFileBeside(const std::string& programPath);
HFONT ThemeCreateFont(const TThemeFont& font, bool bold, bool underline);
HBRUSH ThemeBrush(COLORREF color);
