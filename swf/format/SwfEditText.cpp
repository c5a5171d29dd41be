/*
 * Turns a text field's tag into a shape that can be drawn. DecodeEditText reads the settings and
 * the initial text; LayoutEditText then splits that text into styled runs (through ParseHtmlText
 * when the field holds HTML), gives the characters a font and an advance, breaks them into lines
 * and places glyphs and underlines from the top down. The placed characters point into the run
 * list and the fonts, so both must stay alive and unmoved until the last line is drawn. Positions
 * are in twips, 20 to a pixel; font metrics are in font units until scaled.
 */
#include "SwfEditText.h"

#include "SwfDeviceFont.h"
#include "SwfText.h"

#include <algorithm>
#include <cmath>

namespace {

// DecodeString stops at this many characters, so a huge string in a tag cannot make decoding and
// layout run on without bound.
constexpr size_t kMaxFieldChars = 20000;

// Text of version 6 files and later is UTF-8; earlier files store single-byte characters.
std::u16string DecodeString(const std::string& bytes, int version) {
  std::u16string out;
  for (size_t i = 0; i < bytes.size() && out.size() < kMaxFieldChars;) {
    uint32_t c = uint8_t(bytes[i++]);
    if (version >= 6 && c >= 0xC0) {
      // The lead byte tells how many continuation bytes follow, and the shifted mask strips its
      // length bits. For C3 A9, more is 1 and c becomes 0xC3 & 0x1F = 3, then 3 << 6 | 0x29 =
      // 0xE9. A sequence cut short ends at the first byte that is not a continuation, which is
      // then read as a character of its own.
      int more = c >= 0xF0 ? 3 : c >= 0xE0 ? 2 : 1;
      c &= 0x3F >> more;
      for (int k = 0; k < more && i < bytes.size() && (uint8_t(bytes[i]) & 0xC0) == 0x80; ++k) c = c << 6 | (uint8_t(bytes[i++]) & 0x3F);
    }
    // A char16_t cannot hold a code above 0xFFFF and no surrogate pairs are made, so such a
    // character becomes a single '?'.
    out.push_back(c > 0xFFFF ? u'?' : char16_t(c));
  }
  return out;
}

std::string Narrow(const std::u16string& s) {
  std::string out;
  for (char16_t c : s) out.push_back(c < 0x80 ? char(c) : '?');
  return out;
}

std::u16string Lower(std::u16string s) {
  for (char16_t& c : s)
    if (c >= u'A' && c <= u'Z') c = char16_t(c - u'A' + u'a');
  return s;
}

// The value of `name="…"` (or unquoted) inside a tag's text.
std::u16string Attribute(const std::u16string& tag, const std::u16string& name) {
  // The search runs on a lower-case copy of the same length, so positions found there also fit the
  // original tag, from which the value is cut with its case kept. `name` must be given in lower
  // case.
  std::u16string lower = Lower(tag);
  size_t at = lower.find(name + u"=");
  if (at == std::u16string::npos) return {};
  size_t from = at + name.size() + 1;
  if (from < tag.size() && (tag[from] == u'"' || tag[from] == u'\'')) {
    size_t end = tag.find(tag[from], from + 1);
    return tag.substr(from + 1, end == std::u16string::npos ? std::u16string::npos : end - from - 1);
  }
  size_t end = tag.find_first_of(u" >", from);
  return tag.substr(from, end == std::u16string::npos ? std::u16string::npos : end - from);
}

// Returns 0 for a name it does not know or a number that is malformed or above 0xFFFF;
// ParseHtmlText then shows the '&' as plain text. "#65" and "#x41" both give 'A'.
char16_t Entity(const std::u16string& name) {
  static const std::pair<const char16_t*, char16_t> kEntities[] = {
      {u"lt", u'<'}, {u"gt", u'>'}, {u"amp", u'&'}, {u"quot", u'"'}, {u"apos", u'\''}, {u"nbsp", u'\u00A0'}};
  for (auto [n, c] : kEntities)
    if (name == n) return c;
  if (name.size() > 1 && name[0] == u'#') {
    bool hex = name.size() > 2 && (name[1] == u'x' || name[1] == u'X');
    uint32_t v = 0;
    for (size_t i = hex ? 2 : 1; i < name.size(); ++i) {
      char16_t d = name[i];
      int digit = d >= u'0' && d <= u'9' ? d - u'0' : hex && d >= u'a' && d <= u'f' ? d - u'a' + 10 : hex && d >= u'A' && d <= u'F' ? d - u'A' + 10 : -1;
      // Testing v before it grows keeps it within 32 bits however many digits follow.
      if (digit < 0 || v > 0xFFFF) return 0;
      v = v * (hex ? 16 : 10) + uint32_t(digit);
    }
    return v <= 0xFFFF ? char16_t(v) : 0;
  }
  return 0;
}

// Accepts just the form "#RRGGBB": "#FF8000" gives 255, 128, 0. Alpha comes from the fallback, as
// the notation has none, and anything else returns the fallback whole.
TRgba HtmlColor(const std::u16string& value, TRgba fallback) {
  if (value.size() != 7 || value[0] != u'#') return fallback;
  uint32_t v = 0;
  for (size_t i = 1; i < 7; ++i) {
    char16_t d = value[i];
    int digit = d >= u'0' && d <= u'9' ? d - u'0' : d >= u'a' && d <= u'f' ? d - u'a' + 10 : d >= u'A' && d <= u'F' ? d - u'A' + 10 : -1;
    if (digit < 0) return fallback;
    v = v * 16 + uint32_t(digit);
  }
  return {uint8_t(v >> 16), uint8_t(v >> 8), uint8_t(v), fallback.a};
}

// A line of laid-out characters, each with the font and height it is drawn in.
struct TPlacedChar {
  char16_t code;
  // Both pointers are borrowed: the run belongs to LayoutEditText's run list, the font to the font
  // table or to its list of device fonts.
  const TTextRun* run;
  const TFont* font;
  double advance;
};

struct TLine {
  std::vector<TPlacedChar> chars;
  // False on a line made by word wrap, so that the indent applies to a paragraph's first line
  // alone.
  bool paragraphStart = true;
  double Width() const {
    double w = 0;
    for (const auto& c : chars) w += c.advance;
    return w;
  }
};

// Twips per font unit: a 240-twip run in a font with a 1024-unit EM square gives about 0.234.
double Scale(const TPlacedChar& c) {
  return c.run->heightTwips / c.font->emSquare;
}

// A missing glyph, or a font without advances, takes half the text height, so 240-twip text moves
// on by 120 and characters do not pile up on one spot.
double Advance(const TFont& font, int glyph, double heightTwips) {
  if (glyph >= 0 && size_t(glyph) < font.advances.size()) return font.advances[size_t(glyph)] * heightTwips / font.emSquare;
  return heightTwips / 2.0;
}

// Breaks at '\n', and with word wrap at the last space that keeps the line inside `width`.
std::vector<TLine> BreakLines(const std::vector<TPlacedChar>& chars, bool wordWrap, double width) {
  std::vector<TLine> lines(1);
  for (const TPlacedChar& c : chars) {
    if (c.code == u'\n') {
      lines.emplace_back();
      continue;
    }
    TLine& line = lines.back();
    line.chars.push_back(c);
    // A line may run over by trailing spaces, and a single character stays on its line even if it
    // is wider than the field, so no character is pushed on forever.
    if (!wordWrap || line.Width() <= width || line.chars.size() == 1 || c.code == u' ') continue;
    auto space = std::find_if(line.chars.rbegin(), line.chars.rend(), [](const TPlacedChar& p) { return p.code == u' '; });
    // `cut` is the index just after the last space. In "ab cd" with 'd' running over, cut is 3:
    // "cd" moves to the next line and "ab" stays, the space between them being dropped. Without a
    // space just the last character moves.
    size_t cut = space == line.chars.rend() ? line.chars.size() - 1 : size_t(line.chars.rend() - space);
    TLine next;
    next.paragraphStart = false;
    next.chars.assign(line.chars.begin() + std::ptrdiff_t(cut), line.chars.end());
    line.chars.resize(space == line.chars.rend() ? cut : cut - 1);
    // This may reallocate `lines` and leave `line` dangling, so the old line has to be shortened
    // before it.
    lines.push_back(std::move(next));
  }
  return lines;
}

// Adds a filled rectangle to the shape's last layer, which must exist already. With lineTwips 0 it
// gets no outline.
void AppendBox(TShape& shape, const TSwfRect& r, TRgba fill, int lineTwips, TRgba line) {
  TShapeLayer& layer = shape.layers.back();
  TFillStyle f;
  f.color = fill;
  layer.fills.push_back(f);
  // Style indices count from 1, with 0 meaning none, so the size after the push is the index of
  // the style just added.
  uint16_t fillIndex = uint16_t(layer.fills.size()), lineIndex = 0;
  if (lineTwips > 0) {
    TLineStyle l;
    l.widthTwips = uint16_t(lineTwips);
    l.color = line;
    layer.lines.push_back(l);
    lineIndex = uint16_t(layer.lines.size());
  }
  int32_t xs[] = {r.xMin, r.xMax, r.xMax, r.xMin, r.xMin}, ys[] = {r.yMin, r.yMin, r.yMax, r.yMax, r.yMin};
  for (int i = 0; i < 4; ++i)
    layer.edges.push_back({xs[i], ys[i], (xs[i] + xs[i + 1]) / 2, (ys[i] + ys[i + 1]) / 2, xs[i + 1], ys[i + 1], false, 0, fillIndex, lineIndex});
}

}  // namespace

TEditText DecodeEditText(TSwfReader& r, int version) {
  TEditText f;
  f.bounds = r.Rect();
  uint8_t flags0 = r.U8(), flags1 = r.U8();
  f.wordWrap = flags0 & 0x40;
  f.multiline = flags0 & 0x20;
  f.password = flags0 & 0x10;
  f.border = flags1 & 0x08;
  f.html = flags1 & 0x02;
  f.useOutlines = flags1 & 0x01;
  if (flags0 & 0x01) f.fontId = r.U16();
  // This string is not kept, but it must be read to reach the fields after it; the same holds for
  // the 16-bit value under flag 0x02 below.
  if (flags1 & 0x80) r.String();
  if (flags0 & 0x01 || flags1 & 0x80) f.height = r.U16();
  if (flags0 & 0x04) f.color = r.Rgba();
  if (flags0 & 0x02) r.U16();
  if (flags1 & 0x20) {
    f.align = r.U8();
    f.leftMargin = r.U16();
    f.rightMargin = r.U16();
    f.indent = r.S16();
    f.leading = r.S16();
  }
  f.variableName = r.String();
  if (flags0 & 0x80) f.text = DecodeString(r.String(), version);
  // The text is the last thing read, so a tag that ends early loses it instead of showing a
  // damaged string.
  if (r.Overrun()) f.text.clear();
  return f;
}

// The tags a field's HTML text commonly holds: p and br end lines, font sets colour, size and
// face, b, i and u style the text; entities are decoded and every other tag is dropped.
std::vector<TTextRun> ParseHtmlText(const std::u16string& html, const TTextRun& base) {
  std::vector<TTextRun> runs;
  // The stack of open styles. The base at the bottom is never popped, so styles.back() is valid
  // throughout.
  std::vector<TTextRun> styles{base};
  auto emit = [&](char16_t c) {
    const TTextRun& s = styles.back();
    if (runs.empty() || runs.back().color != s.color || runs.back().heightTwips != s.heightTwips || runs.back().face != s.face ||
        runs.back().bold != s.bold || runs.back().italic != s.italic || runs.back().underline != s.underline) {
      // A new run begins only when the style differs from the last run's, so neighbouring
      // characters of equal style share one run even across tags. The copied style's own text is
      // cleared before characters are added.
      runs.push_back(s);
      runs.back().text.clear();
    }
    runs.back().text.push_back(c);
  };
  for (size_t i = 0; i < html.size();) {
    if (html[i] == u'<') {
      size_t end = html.find(u'>', i);
      // A '<' that is never closed ends the parse, and the text after it is dropped.
      if (end == std::u16string::npos) break;
      std::u16string tag = html.substr(i + 1, end - i - 1);
      i = end + 1;
      std::u16string name = Lower(tag.substr(0, tag.find_first_of(u" /")));
      bool closing = !tag.empty() && tag[0] == u'/';
      // The first name came out empty for a closing tag because its search stopped at the leading
      // slash, so the name is taken again from after it.
      if (closing) name = Lower(tag.substr(1, tag.find_first_of(u" >", 1) - 1));
      if (name == u"br" || (name == u"p" && closing)) emit(u'\n');
      bool styling = name == u"font" || name == u"b" || name == u"i" || name == u"u";
      if (!styling) continue;
      if (closing) {
        if (styles.size() > 1) styles.pop_back();
        continue;
      }
      TTextRun s = styles.back();
      if (name == u"b") s.bold = true;
      if (name == u"i") s.italic = true;
      if (name == u"u") s.underline = true;
      if (name == u"font") {
        s.color = HtmlColor(Attribute(tag, u"color"), s.color);
        std::u16string size = Attribute(tag, u"size");
        // Three digits at most, and nothing but digits, so stoi cannot throw. Size "12" gives 240
        // twips; a relative size such as "+2" fails the test and leaves the height as it was.
        if (!size.empty() && size.size() < 4 && std::all_of(size.begin(), size.end(), [](char16_t c) { return c >= u'0' && c <= u'9'; }))
          s.heightTwips = std::clamp(std::stoi(Narrow(size)), 1, 1000) * 20;
        std::u16string face = Attribute(tag, u"face");
        if (!face.empty()) s.face = Narrow(face);
      }
      styles.push_back(s);
      continue;
    }
    if (html[i] == u'&') {
      size_t end = html.find(u';', i);
      // The semicolon must come within nine characters of the '&', so a stray ampersand does not
      // swallow text up to some distant semicolon.
      char16_t c = end != std::u16string::npos && end - i < 10 ? Entity(html.substr(i + 1, end - i - 1)) : 0;
      if (c) {
        emit(c);
        i = end + 1;
        continue;
      }
    }
    emit(html[i] == u'\r' ? u'\n' : html[i]);
    ++i;
  }
  while (!runs.empty() && !runs.back().text.empty() && runs.back().text.back() == u'\n') runs.back().text.pop_back();
  return runs;
}

// Lines inside the bounds less a two-pixel gutter and the margins, one below the other by the
// fonts' ascent, descent and the field's leading; glyphs from the embedded font when the field
// uses outlines, else from the device fonts. The border and background are the first layer,
// the text and its underlines the second.
TShape LayoutEditText(const TEditText& field, const TFontTable& fonts) {
  TShape shape;
  shape.bounds = field.bounds;
  shape.layers.emplace_back();
  if (field.border) AppendBox(shape, field.bounds, {255, 255, 255, 255}, 20, {0, 0, 0, 255});
  // Opened even without a border, so the text is in the second layer either way, and AppendBox
  // puts the underlines there too.
  shape.layers.emplace_back();
  auto embedded = fonts.find(field.fontId);
  const TFont* fieldFont = embedded != fonts.end() ? embedded->second.get() : nullptr;
  TTextRun base;
  base.color = field.color;
  base.heightTwips = field.height;
  base.face = fieldFont ? fieldFont->name : "_sans";
  base.bold = fieldFont && fieldFont->bold;
  base.italic = fieldFont && fieldFont->italic;
  TTextRun plain = base;
  plain.text = field.text;
  std::vector<TTextRun> runs = field.html ? ParseHtmlText(field.text, base) : std::vector<TTextRun>{plain};
  // Without all three the field falls back to device fonts, even if its font is in the table.
  bool outlines = field.useOutlines && fieldFont && !fieldFont->glyphs.empty();
  std::vector<std::shared_ptr<TFont>> deviceFonts;
  std::vector<TPlacedChar> chars;
  for (TTextRun& run : runs) {
    // Line breaks escape the masking so that the next step can still turn them into spaces in a
    // single-line field. Both steps come before the device font is requested, so it is asked for
    // the characters really drawn.
    if (field.password) std::replace_if(run.text.begin(), run.text.end(), [](char16_t c) { return c != u'\n'; }, u'*');
    if (!field.multiline) std::replace(run.text.begin(), run.text.end(), u'\n', u' ');
    const TFont* font = fieldFont;
    if (!outlines) {
      // The list owns the fonts while placed characters hold raw pointers to them; growing it
      // moves the shared pointers, not the fonts.
      deviceFonts.push_back(DeviceFont(run.face, run.bold, run.italic, std::vector<uint16_t>(run.text.begin(), run.text.end())));
      font = deviceFonts.back().get();
    }
    if (!font) continue;
    for (char16_t c : run.text) chars.push_back({c, &run, font, c == u'\n' ? 0 : Advance(*font, font->GlyphOf(c), run.heightTwips)});
  }
  double left = field.bounds.xMin + kTextGutterTwips + field.leftMargin;
  double width = double(field.bounds.xMax) - field.bounds.xMin - 2 * kTextGutterTwips - field.leftMargin - field.rightMargin;
  double top = field.bounds.yMin + kTextGutterTwips;
  for (const TLine& line : BreakLines(chars, field.wordWrap && field.multiline, width)) {
    double ascent = 0, descent = 0;
    for (const auto& c : line.chars) {
      ascent = std::max(ascent, c.font->ascent * Scale(c));
      descent = std::max(descent, c.font->descent * Scale(c));
    }
    // An empty line has no character to measure, so it takes the field's height split 80 to 20:
    // 240 gives an ascent of 192 and a descent of 48.
    if (line.chars.empty()) {
      ascent = field.height * 0.8;
      descent = field.height * 0.2;
    }
    if (top > field.bounds.yMax) break;
    double baseline = top + ascent;
    double x = left + (line.paragraphStart ? field.indent : 0);
    double slack = width - line.Width();
    if (field.align == 1) x += slack;
    if (field.align == 2) x += slack / 2;
    for (const auto& c : line.chars) {
      int glyph = c.font->GlyphOf(c.code);
      // A character without a glyph draws nothing here but still moves x by its advance.
      if (glyph >= 0) AppendGlyph(shape, c.font->glyphs[size_t(glyph)], {Scale(c), 0, 0, Scale(c), x, baseline}, c.run->color);
      if (c.run->underline) {
        // For 240-twip text the underline starts 20 twips below the baseline and is 20 thick, the
        // minimum; it thickens only above a height of 400.
        int32_t y = int32_t(baseline + c.run->heightTwips / 12.0);
        AppendBox(shape, {int32_t(x), int32_t(x + c.advance), y, y + std::max(20, c.run->heightTwips / 20)}, c.run->color, 0, {});
      }
      x += c.advance;
    }
    top = baseline + descent + field.leading;
  }
  return shape;
}
