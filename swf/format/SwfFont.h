#pragma once
#include "SwfReader.h"
#include "SwfShape.h"

#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

// An embedded font: glyph outlines on its EM square, the character each glyph stands for and,
// when the file gives them, advances and line metrics in the same units.
struct TFont {
  std::string name;
  bool bold = false, italic = false;
  double emSquare = 1024;  // 20480 for DefineFont3
  std::vector<TShape> glyphs;
  std::vector<uint16_t> codes;
  std::vector<int16_t> advances;
  int ascent = 0, descent = 0, leading = 0;
  int GlyphOf(uint16_t code) const;  // -1 when the font has no glyph for it
};

using TFontTable = std::unordered_map<uint16_t, std::shared_ptr<TFont>>;

constexpr size_t kMaxGlyphsPerFont = 65535;

bool IsFontTag(uint16_t tagCode);
bool IsFontInfoTag(uint16_t tagCode);
TFont DecodeFont(uint16_t tagCode, TSwfReader& body);
void DecodeFontInfo(uint16_t tagCode, TSwfReader& body, TFont& font);
