#pragma once
#include <windows.h>

#include <map>
#include <string>
#include <tuple>

#include "Handle.h"

// Colours and fonts of the themed look. Read from the theme file "quillora.sui" (INI text:
// section Colors with "R,G,B" values, section Fonts with "Name,points[,bold]"); a missing file
// or key keeps the built-in value.
struct TThemeFont {
  std::string Name;
  int Points;
  bool Bold;
  bool operator==(const TThemeFont&) const = default;
};

// Brushes, pens and fonts of the look, made once each and freed with the theme that
// holds them. Brushes handed to the system in WM_CTLCOLOR answers must outlive the message.
class TThemeGdi {
public:
  TThemeGdi() = default;
  TThemeGdi(const TThemeGdi&) {}  // objects are made again on demand, never shared
  TThemeGdi& operator=(const TThemeGdi&) { return *this; }
  bool operator==(const TThemeGdi&) const { return true; }  // no part of the look

  HBRUSH Brush(COLORREF color);
  HPEN Pen(COLORREF color, int width);
  HFONT Font(const TThemeFont& font, bool bold, UINT dpi);

private:
  std::map<COLORREF, TGdiObject> brushes;
  std::map<std::pair<COLORREF, int>, TGdiObject> pens;
  std::map<std::tuple<std::string, int, bool, UINT>, TGdiObject> fonts;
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
  TThemeGdi Gdi;

  bool LoadFromFile(const std::string& fileName);
  bool operator==(const TTheme&) const = default;
};

TTheme& Theme();
std::string ThemeFileBeside(const std::string& programPath);
// Fonts at a pixel density (dots per inch).
HFONT ThemeCreateFont(const TThemeFont& font, bool bold, bool underline, UINT dpi);
// The current theme's cached objects.
HBRUSH ThemeBrush(COLORREF color);
HPEN ThemePen(COLORREF color, int width);
HFONT ThemeFont(const TThemeFont& font, bool bold, UINT dpi);
