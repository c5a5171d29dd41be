#pragma once
#include "SwfFont.h"
#include "SwfReader.h"
#include "SwfShape.h"

#include <cstdint>
#include <string>
#include <vector>

// A text field as its tag defines it; the initial text is drawn once, as the field shows it
// before any script changes it.
struct TEditText {
  TSwfRect bounds;
  bool wordWrap = false, multiline = false, password = false, border = false, html = false, useOutlines = false;
  uint16_t fontId = 0, height = 240;
  TRgba color{0, 0, 0, 255};
  uint8_t align = 0;  // 0 left, 1 right, 2 centre, 3 justify (drawn left)
  int leftMargin = 0, rightMargin = 0, indent = 0, leading = 0;
  std::string variableName;
  std::u16string text;
};

struct TAvmObject;

// A text field on a display list: its tag's settings as scripts change them.
struct TTextField {
  TEditText edit;
  TAvmObject* object = nullptr;  // its script object, made when a script first sees it
};

// One run of text in one style, as plain or HTML text gives it; '\n' ends a line.
struct TTextRun {
  std::u16string text;
  TRgba color;
  int heightTwips = 240;
  std::string face;
  bool bold = false, italic = false, underline = false;
};

// Text keeps this far inside a field's bounds, and shows only there.
constexpr int kTextGutterTwips = 40;

TEditText DecodeEditText(TSwfReader& body, int version);
std::vector<TTextRun> ParseHtmlText(const std::u16string& html, const TTextRun& base);
TShape LayoutEditText(const TEditText& field, const TFontTable& fonts);
