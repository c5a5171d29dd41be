/*
 * Decodes embedded fonts into glyph shapes with their character codes and metrics. DefineFont
 * holds outlines alone and gets its name and codes from a later DecodeFontInfo call; DefineFont2
 * and 3 bring everything in one tag. Codes, advances and glyphs are parallel lists joined by glyph
 * index, which is how GlyphOf's result is used.
 */
#include "SwfFont.h"

#include "SwfTags.h"

#include <algorithm>

namespace {

// Glyph i runs from its offset to the next one (or to `end`); offsets count from the table's start.
void ReadGlyphs(std::span<const uint8_t> table, const std::vector<uint32_t>& offsets, size_t end, TFont& font) {
  end = std::min(end, table.size());
  for (size_t i = 0; i < offsets.size(); ++i) {
    size_t from = offsets[i], to = i + 1 < offsets.size() ? offsets[i + 1] : end;
    TShape glyph;
    // An empty or impossible range still adds an empty glyph, so later glyphs keep the index their
    // codes and advances use.
    if (from < to && to <= table.size()) {
      TSwfReader r(table.subspan(from, to - from));
      DecodeShapeRecords(r, 1, glyph, false);
    }
    glyph.nonZero = true;
    font.glyphs.push_back(std::move(glyph));
  }
}

std::string ReadName(TSwfReader& r) {
  size_t length = r.U8();
  std::span<const uint8_t> bytes = r.Bytes(length);
  std::string name(bytes.begin(), bytes.end());
  while (!name.empty() && name.back() == '\0') name.pop_back();
  return name;
}

TFont DecodeFont1(TSwfReader& r) {
  TFont font;
  std::span<const uint8_t> table = r.Bytes(r.Remaining());
  TSwfReader o(table);
  // The table has no count: its first offset points just past the offsets, two bytes each, so a
  // first offset of 10 means 5 glyphs.
  size_t count = std::min<size_t>(o.U16() / 2, kMaxGlyphsPerFont);
  std::vector<uint32_t> offsets;
  offsets.push_back(count ? uint32_t(count * 2) : 0);
  for (size_t i = 1; i < count && !o.Overrun(); ++i) offsets.push_back(o.U16());
  if (count) ReadGlyphs(table, offsets, table.size(), font);
  return font;
}

// DefineFont2 and 3: glyphs found by their offsets, then codes and, with a layout, metrics.
TFont DecodeFont2(TSwfReader& r, bool version3) {
  TFont font;
  uint8_t flags = r.U8();
  r.U8();
  font.name = ReadName(r);
  font.bold = flags & 0x01;
  font.italic = flags & 0x02;
  font.emSquare = version3 ? 20480 : 1024;
  bool wideOffsets = flags & 0x08, wideCodes = flags & 0x04, layout = flags & 0x80;
  size_t count = std::min<size_t>(r.U16(), kMaxGlyphsPerFont);
  std::span<const uint8_t> table = r.Bytes(r.Remaining());
  if (r.Overrun() || count == 0) return font;
  TSwfReader o(table);
  std::vector<uint32_t> offsets;
  for (size_t i = 0; i < count && !o.Overrun(); ++i) offsets.push_back(wideOffsets ? o.U32() : o.U16());
  // The code table's offset follows the glyph offsets and also marks the end of the last glyph.
  size_t codeOffset = wideOffsets ? o.U32() : o.U16();
  if (o.Overrun()) return font;
  ReadGlyphs(table, offsets, codeOffset, font);
  if (codeOffset >= table.size()) return font;
  TSwfReader c(table.subspan(codeOffset));
  for (size_t i = 0; i < count; ++i) font.codes.push_back(wideCodes ? c.U16() : c.U8());
  // Partial lists are thrown away: without codes GlyphOf finds nothing, and without advances text
  // layout uses its default width.
  if (c.Overrun()) font.codes.clear();
  if (!layout || c.Overrun()) return font;
  font.ascent = c.U16();
  font.descent = c.U16();
  font.leading = c.S16();
  for (size_t i = 0; i < count; ++i) font.advances.push_back(c.S16());
  if (c.Overrun()) font.advances.clear();
  return font;
}

}  // namespace

int TFont::GlyphOf(uint16_t code) const {
  auto it = std::find(codes.begin(), codes.end(), code);
  // The first of duplicate codes wins. A result of 0 or more is a valid index into glyphs, so
  // callers may use it unchecked.
  return it == codes.end() || size_t(it - codes.begin()) >= glyphs.size() ? -1 : int(it - codes.begin());
}

bool IsFontTag(uint16_t tagCode) {
  return tagCode == kTagDefineFont || tagCode == kTagDefineFont2 || tagCode == kTagDefineFont3;
}

bool IsFontInfoTag(uint16_t tagCode) {
  return tagCode == kTagDefineFontInfo || tagCode == kTagDefineFontInfo2;
}

// Any tag other than DefineFont and DefineFont3 is read as DefineFont2, so callers should ask
// IsFontTag first.
TFont DecodeFont(uint16_t tagCode, TSwfReader& r) {
  return tagCode == kTagDefineFont ? DecodeFont1(r) : DecodeFont2(r, tagCode == kTagDefineFont3);
}

// Names the characters of a DefineFont's glyphs, in glyph order.
void DecodeFontInfo(uint16_t tagCode, TSwfReader& r, TFont& font) {
  font.name = ReadName(r);
  uint8_t flags = r.U8();
  // Bold and italic sit one bit higher here than in DefineFont2's flags.
  font.bold = flags & 0x02;
  font.italic = flags & 0x04;
  if (tagCode == kTagDefineFontInfo2) r.U8();
  bool wide = flags & 0x01;
  font.codes.clear();
  // The glyph count limits the codes, so the font's glyphs must be decoded before this runs.
  while (!r.Overrun() && r.Remaining() >= (wide ? 2u : 1u) && font.codes.size() < font.glyphs.size())
    font.codes.push_back(wide ? r.U16() : r.U8());
}
