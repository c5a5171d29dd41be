#include "SwfDeviceFont.h"
#include "SwfEditText.h"
#include "SwfText.h"
#include "SwfTestRender_p.h"

#include <gtest/gtest.h>

namespace {

// DefineFont2 (or 3, coordinates 20 times finer) with one glyph for 'A': a box half an EM wide
// and one EM tall, standing on the baseline; with a layout, an advance of 3/4 EM, ascent 1 EM.
std::vector<uint8_t> DefineFont(uint16_t tagCode, uint16_t id, bool layout = false) {
  int32_t unit = tagCode == 75 ? 20 : 1;
  TBitWriter glyph;
  ShapeRecords(glyph, {Box(0, -1024 * unit, 512 * unit, 0)});
  TBitWriter w;
  w.U16(id);
  w.U8(layout ? 0x84 : 0x04);  // wide codes
  w.U8(0);
  w.U8(1);
  w.U8('F');
  w.U16(1);
  w.U16(4);  // the glyph follows the one offset and the code table offset
  w.U16(uint16_t(4 + glyph.bytes.size()));
  w.Append(glyph.bytes);
  w.U16('A');
  if (layout) {
    w.U16(uint16_t(1024 * unit));
    w.U16(0);
    w.U16(0);
    w.U16(uint16_t(768 * unit));
    w.Rect(0, 0, 0, 0);
    w.U16(0);
  }
  return Tag(tagCode, w.bytes, true);
}

// Two glyphs 200 twips high from (20, 300), the second 200 twips on; the first record sets no
// colour, so its glyph is not seen.
std::vector<uint8_t> DefineText(uint16_t id, uint16_t fontId) {
  TBitWriter w;
  w.U16(id);
  w.Rect(0, 400, 0, 400);
  w.Matrix();
  w.U8(1);
  w.U8(10);
  w.U8(0x8B);  // font, x and y, no colour
  w.U16(fontId);
  w.U16(20);
  w.U16(0);
  w.U16(200);
  w.U8(1);
  w.UB(0, 1);
  w.SB(0, 10);
  w.U8(0x87);  // colour, x and y
  for (uint8_t v : {0, 0, 255}) w.U8(v);
  w.U16(20);
  w.U16(300);
  w.U8(2);
  w.UB(0, 1);
  w.SB(200, 10);
  w.UB(0, 1);
  w.SB(200, 10);
  w.U8(0);
  return Tag(11, w.bytes, true);
}

}  // namespace

TEST(SwfText, GlyphsAtTheirHeightsAdvancesAndColour) {
  for (uint16_t fontTag : {48, 75}) {
    SCOPED_TRACE(fontTag);
    auto movie = MovieOf(Movie(Join({DefineFont(fontTag, 5), DefineText(1, 5), PlaceObject2(Placed(1, 1)), ShowFrame(), End()})));
    ASSERT_EQ(movie->fonts.at(5)->GlyphOf('A'), 0);
    TSwfPlayer player(movie);
    TBgraImage image = RenderFrame(player);
    EXPECT_EQ(PixelAt(image, 3, 10), kBlue);
    EXPECT_EQ(PixelAt(image, 8, 10), kWhite);
    EXPECT_EQ(PixelAt(image, 13, 10), kBlue);
    EXPECT_EQ(PixelAt(image, 3, 3), kWhite);  // above the glyphs' top
    EXPECT_EQ(PixelAt(image, 3, 17), kWhite);  // below the baseline
  }
}

// A text naming a font the file lacks, or glyphs past its end, draws nothing and does not fail.
TEST(SwfText, MissingFontOrGlyphDrawsNothing) {
  auto movie = MovieOf(Movie(Join({DefineText(1, 9), PlaceObject2(Placed(1, 1)), ShowFrame(), End()})));
  TSwfPlayer player(movie);
  EXPECT_EQ(PixelAt(RenderFrame(player), 3, 10), kWhite);
  std::vector<uint8_t> cut = DefineFont(48, 5);
  cut.resize(cut.size() - 6);  // the glyph and code table cut short
  movie = MovieOf(Movie(Join({cut, DefineText(1, 5), PlaceObject2(Placed(1, 1)), ShowFrame(), End()})));
  TSwfPlayer player2(movie);
  EXPECT_EQ(PixelAt(RenderFrame(player2), 3, 10), kWhite);
}

namespace {

// A field over the whole 20 x 20 pixel stage with text 200 twips high in font 5.
std::vector<uint8_t> DefineEditText(uint16_t id, const std::string& text, uint8_t align, bool html = false, bool wrap = false) {
  TBitWriter w;
  w.U16(id);
  w.Rect(0, 400, 0, 400);
  w.U8(uint8_t(0x80 | 0x04 | 0x01 | (wrap ? 0x60 : 0)));  // text, colour, font; word wrap and multiline
  w.U8(uint8_t(0x20 | 0x01 | (html ? 0x02 : 0)));  // layout, outlines
  w.U16(5);
  w.U16(200);
  for (uint8_t v : {255, 0, 0, 255}) w.U8(v);
  w.U8(align);
  w.U16(0);
  w.U16(0);
  w.U16(0);
  w.U16(0);
  w.Str("");
  w.Str(text);
  return Tag(37, w.bytes, true);
}

TBgraImage ShowField(const std::vector<uint8_t>& field) {
  auto movie = MovieOf(Movie(Join({DefineFont(48, 5, true), field, PlaceObject2(Placed(1, 1)), ShowFrame(), End()})));
  TSwfPlayer player(movie);
  return RenderFrame(player);
}

}  // namespace

// One 'A' is 100 twips wide and advances 150; the field keeps 40 twips of gutter each side.
TEST(SwfEditText, AlignmentAndWordWrap) {
  struct TCase {
    uint8_t align;
    int inside, outside;  // pixel columns on the first line
  } cases[] = {{0, 3, 12}, {1, 13, 8}, {2, 10, 3}};
  for (const TCase& c : cases) {
    SCOPED_TRACE(int(c.align));
    TBgraImage image = ShowField(DefineEditText(1, "A", c.align));
    EXPECT_EQ(PixelAt(image, c.inside, 8), kRed);
    EXPECT_EQ(PixelAt(image, c.outside, 8), kWhite);
  }
  // "AA AA" does not fit in 320 twips: the second word goes to the next line, 200 twips down.
  TBgraImage wrapped = ShowField(DefineEditText(1, "AA AA", 0, false, true));
  EXPECT_EQ(PixelAt(wrapped, 3, 8), kRed);
  EXPECT_EQ(PixelAt(wrapped, 17, 8), kWhite);
  EXPECT_EQ(PixelAt(wrapped, 3, 14), kRed);
  // HTML text: the paragraph ends a line, and only multiline fields show the second one.
  TBgraImage html = ShowField(DefineEditText(1, "<p>A</p><p>A</p>", 0, true, true));
  EXPECT_EQ(PixelAt(html, 3, 8), kRed);
  EXPECT_EQ(PixelAt(html, 3, 14), kRed);
}

// Text is cut at the field's bounds less the gutter (360 twips): the second line's glyphs
// (rows 12 to 21) show down to row 17, the third 'A' of a line (columns 17 to 21) in column 17.
TEST(SwfEditText, TextIsCutAtTheBoundsLessTheGutter) {
  TBgraImage wrapped = ShowField(DefineEditText(1, "AA AA", 0, false, true));
  EXPECT_EQ(PixelAt(wrapped, 3, 17), kRed);
  EXPECT_EQ(PixelAt(wrapped, 3, 18), kWhite);
  EXPECT_EQ(PixelAt(wrapped, 3, 19), kWhite);
  TBgraImage wide = ShowField(DefineEditText(1, "AAA", 0));
  EXPECT_EQ(PixelAt(wide, 17, 8), kRed);
  EXPECT_EQ(PixelAt(wide, 18, 8), kWhite);
}

TEST(SwfEditText, HtmlTagsAndEntities) {
  TTextRun base;
  base.color = {0, 0, 0, 255};
  auto plain = [&](const std::u16string& html) {
    std::u16string all;
    for (const TTextRun& run : ParseHtmlText(html, base)) all += run.text;
    return all;
  };
  EXPECT_EQ(plain(u"<p align=\"left\">a</p><p>b</p>"), u"a\nb");
  EXPECT_EQ(plain(u"x<br/>y<BR>z"), u"x\ny\nz");
  EXPECT_EQ(plain(u"&lt;&amp;&gt;&#65;&#x42;&bogus; &quot;"), u"<&>AB&bogus; \"");
  EXPECT_EQ(plain(u"<unknown>t</unknown><a href='x'>u</a>"), u"tu");
  std::vector<TTextRun> runs = ParseHtmlText(u"<font color=\"#FF8000\" size=\"20\" face=\"_serif\">r<b>b</b></font><i>n</i>", base);
  ASSERT_EQ(runs.size(), 3u);
  EXPECT_EQ(runs[0].text, u"r");
  EXPECT_EQ(runs[0].color, (TRgba{255, 128, 0, 255}));
  EXPECT_EQ(runs[0].heightTwips, 400);
  EXPECT_EQ(runs[0].face, "_serif");
  EXPECT_TRUE(runs[1].bold);
  EXPECT_EQ(runs[1].heightTwips, 400);
  EXPECT_EQ(runs[2].color, base.color);
  EXPECT_TRUE(runs[2].italic);
  EXPECT_FALSE(runs[2].bold);
}

#ifndef _WIN32
// The portable build draws device text with Debian's DejaVu fonts.
TEST(SwfEditText, DeviceTextUsesTheFreeFont) {
  std::shared_ptr<TFont> font = DeviceFont("_sans", false, false, {u'I', u' '});
  ASSERT_TRUE(font) << "fonts-dejavu-core is not installed";
  ASSERT_GE(font->GlyphOf(u'I'), 0);
  EXPECT_FALSE(font->glyphs[size_t(font->GlyphOf(u'I'))].layers.at(0).edges.empty());
  EXPECT_GT(font->ascent, 600);
  EXPECT_GT(font->advances[size_t(font->GlyphOf(u' '))], 100);
  TEditText field;
  field.bounds = {0, 400, 0, 400};
  field.height = 300;
  field.text = u"IIII";
  TShape shape = LayoutEditText(field, {});
  ASSERT_FALSE(shape.layers.at(1).edges.empty());
  EXPECT_EQ(shape.layers[1].fills.at(0).color, (TRgba{0, 0, 0, 255}));
}
#endif
