#include "SwfText.h"
#include "SwfTestRender_p.h"

#include <gtest/gtest.h>

namespace {

// DefineFont2 (or 3, coordinates 20 times finer) with one glyph for 'A': a box half an EM wide
// and one EM tall, standing on the baseline.
std::vector<uint8_t> DefineFont(uint16_t tagCode, uint16_t id) {
  int32_t unit = tagCode == 75 ? 20 : 1;
  TBitWriter glyph;
  ShapeRecords(glyph, {Box(0, -1024 * unit, 512 * unit, 0)});
  TBitWriter w;
  w.U16(id);
  w.U8(0x04);  // wide codes
  w.U8(0);
  w.U8(1);
  w.U8('F');
  w.U16(1);
  w.U16(4);  // the glyph follows the one offset and the code table offset
  w.U16(uint16_t(4 + glyph.bytes.size()));
  w.Append(glyph.bytes);
  w.U16('A');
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
