/*
 * Flattens static text into an ordinary shape and gathers its characters as a string. DecodeText
 * walks the text records, keeping font, colour, height and pen position, and hands each visible
 * glyph to AppendGlyph, which maps the outline into the text's single layer with a fill index from
 * FillOf.
 */
#include "SwfText.h"

#include "SwfTags.h"

#include <algorithm>
#include <cmath>

namespace {

// Limits gathered characters and drawn glyphs, each by its own count.
constexpr size_t kMaxGlyphsPerText = 100000;

// Rounds to whole twips, clamping first so that the conversion to 32 bits stays in range.
int32_t Twips(double v) {
  return int32_t(std::clamp(std::lround(v), -(1L << 30), 1L << 30));
}

// Returns a 1-based index, since 0 means no fill on an edge; a colour seen before reuses its
// style.
uint16_t FillOf(TShapeLayer& layer, TRgba color) {
  for (size_t i = 0; i < layer.fills.size(); ++i)
    if (layer.fills[i].color == color) return uint16_t(i + 1);
  TFillStyle fill;
  fill.color = color;
  layer.fills.push_back(fill);
  return uint16_t(layer.fills.size());
}

}  // namespace

bool IsTextTag(uint16_t tagCode) {
  return tagCode == kTagDefineText || tagCode == kTagDefineText2;
}

// Glyphs become edges of the text's one layer, filled with one solid style per colour and
// the non-zero rule, as glyph outlines are meant to be filled.
void AppendGlyph(TShape& text, const TShape& glyph, const TSwfMatrix& m, TRgba color) {
  if (text.layers.empty()) text.layers.emplace_back();
  text.nonZero = true;
  TShapeLayer& layer = text.layers.back();
  // Checked once per glyph, so a glyph that is begun is added whole.
  if (layer.edges.size() >= kMaxEdgesPerShape) return;
  uint16_t fill = FillOf(layer, color);
  for (const TShapeLayer& source : glyph.layers) {
    for (const TShapeEdge& g : source.edges) {
      TShapeEdge e = g;
      e.x0 = Twips(m.MapX(g.x0, g.y0));
      e.y0 = Twips(m.MapY(g.x0, g.y0));
      e.cx = Twips(m.MapX(g.cx, g.cy));
      e.cy = Twips(m.MapY(g.cx, g.cy));
      e.x1 = Twips(m.MapX(g.x1, g.y1));
      e.y1 = Twips(m.MapY(g.x1, g.y1));
      // Sides without a fill stay 0, which keeps the inside of the outline apart from the outside.
      e.fill0 = g.fill0 ? fill : 0;
      e.fill1 = g.fill1 ? fill : 0;
      e.line = 0;
      layer.edges.push_back(e);
    }
  }
}

// Text records carry font, colour, position and height forward; each glyph advances the pen.
// Glyphs drawn before any colour is set are transparent, as in the players that define it.
TShape DecodeText(uint16_t tagCode, TSwfReader& r, const TFontTable& fonts, std::u16string& characters) {
  TShape text;
  text.bounds = r.Rect();
  TSwfMatrix textMatrix = r.Matrix();
  int glyphBits = r.U8(), advanceBits = r.U8();
  const TFont* font = nullptr;
  TRgba color{0, 0, 0, 0};
  double x = 0, y = 0, height = 0;
  size_t drawn = 0;
  while (!r.Overrun() && r.Remaining() > 0) {
    uint8_t flags = r.U8();
    if (flags == 0) break;
    if (flags & 0x08) {
      auto it = fonts.find(r.U16());
      // With an unknown font nothing is drawn or gathered, but the advances still move the pen.
      font = it == fonts.end() ? nullptr : it->second.get();
    }
    if (flags & 0x04) color = tagCode == kTagDefineText2 ? r.Rgba() : r.Rgb();
    if (flags & 0x01) x = r.S16();
    if (flags & 0x02) {
      double line = r.S16();
      // Only a changed baseline breaks the line: going from 200 to 440 adds a newline, while a new
      // record at 440 does not.
      if (!characters.empty() && line != y) characters += u'\n';
      y = line;
    }
    // The height shares the font's flag but is stored after the offsets, so it cannot be read
    // together with the font id.
    if (flags & 0x08) height = r.U16();
    int count = r.U8();
    for (int i = 0; i < count && !r.Overrun(); ++i) {
      uint32_t index = r.UB(glyphBits);
      int32_t advance = r.SB(advanceBits);
      if (font && index < font->codes.size() && characters.size() < kMaxGlyphsPerText) characters += char16_t(font->codes[index]);
      if (font && index < font->glyphs.size() && color.a > 0 && ++drawn <= kMaxGlyphsPerText) {
        // Glyph units become text height: with an em square of 1024 and height 240, a point at 512
        // lands 120 from the pen.
        double scale = height / font->emSquare;
        TSwfMatrix place{scale, 0, 0, scale, x, y};
        AppendGlyph(text, font->glyphs[index], textMatrix * place, color);
      }
      x += advance;
    }
    // Glyph entries are bit-packed, and the next record starts on a whole byte.
    r.Align();
  }
  if (text.layers.empty()) text.layers.emplace_back();
  return text;
}
