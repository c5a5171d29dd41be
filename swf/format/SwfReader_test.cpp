/*
 * Reads small byte sequences back through TSwfReader, NextTag, ReadSwfBytes and ReadSwfFile and
 * compares the results with values worked out by hand. Inputs are literal bytes or come from the
 * test builder, so the field order of a structure is checked against separately written data. The
 * first tests cover single fields, the middle ones structures, overruns and tags, and the last
 * ones whole movies and errors. A reader only views its bytes, so each array or vector is a named
 * local that outlives its reader.
 */
#include "SwfReader.h"
#include "SwfTestBuilder_p.h"

#include "FileError.h"
#include "TestFiles.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>

TEST(SwfReader, BitFieldsReadMostSignificantBitFirstAcrossBytes) {
  const uint8_t bytes[] = {0b10110011, 0b11000000};
  TSwfReader r(bytes);
  EXPECT_EQ(r.UB(1), 1u);
  EXPECT_EQ(r.UB(3), 0b011u);
  // The four low bits 0011 of the first byte, then the top bits 11 of the second, give 001111.
  EXPECT_EQ(r.UB(6), 0b001111u);  // spans into the second byte
  EXPECT_EQ(r.UB(0), 0u);
  EXPECT_FALSE(r.Overrun());
}

TEST(SwfReader, SignedAndFixedFields) {
  struct Case { uint8_t byte; int bits; int32_t value; };
  const Case cases[] = {
    {0b11100000, 4, -2}, {0b01100000, 4, 6}, {0b10000000, 1, -1}, {0b00000000, 1, 0}, {0b11111111, 8, -1},
  };
  // The top bit of the field is its sign: 1110 is raw 14, and filling the bits above it with ones
  // gives -2. A one-bit field can therefore hold only 0 and -1.
  for (const Case& c : cases) {
    TSwfReader r(std::span<const uint8_t>(&c.byte, 1));
    EXPECT_EQ(r.SB(c.bits), c.value) << int(c.byte) << " " << c.bits;
  }
  const uint8_t fixed[] = {0b01100000, 0, 0};  // FB[19] raw 0x30000 = 3.0
  TSwfReader r(fixed);
  EXPECT_DOUBLE_EQ(r.FB(19), 3.0);
}

// A byte-aligned read after bit fields skips the unused bits of the partial byte.
TEST(SwfReader, ByteReadsAndStructuresStartOnTheNextByte) {
  const uint8_t bytes[] = {0b10100000, 0x34, 0x12, 0xFF};
  TSwfReader r(bytes);
  EXPECT_EQ(r.UB(3), 0b101u);
  EXPECT_EQ(r.U16(), 0x1234);
  EXPECT_EQ(r.UB(2), 0b11u);
  r.Align();
  // A bit read takes its whole byte at once, so nothing remains although six bits of 0xFF went
  // unread.
  EXPECT_EQ(r.Remaining(), 0u);
}

TEST(SwfReader, RectMatrixAndColourTransformFieldOrder) {
  TBitWriter w;
  w.Rect(-20, 400, 40, 600, 12);
  // Matrix: scale (2, 0.5), rotate skew (0.25, -0.75), translate (100, -50).
  w.UB(1, 1); w.UB(20, 5); w.SB(2 * 65536, 20); w.SB(65536 / 2, 20);
  w.UB(1, 1); w.UB(20, 5); w.SB(65536 / 4, 20); w.SB(-3 * 65536 / 4, 20);
  w.UB(10, 5); w.SB(100, 10); w.SB(-50, 10);
  // The matrix takes 46 + 46 + 25 = 117 bits, so three padding bits follow before the next
  // structure starts on byte 15.
  w.Align();
  // CXFORM with alpha: add flag first, yet the multiply terms come first in the data.
  w.UB(1, 1); w.UB(1, 1); w.UB(10, 4);
  w.SB(128, 10); w.SB(256, 10); w.SB(-256, 10); w.SB(64, 10);
  w.SB(10, 10); w.SB(-20, 10); w.SB(30, 10); w.SB(-40, 10);
  w.Align();
  // A marker byte: it reads back as 0xAB only if the structures before it consumed exactly their
  // own bytes.
  w.U8(0xAB);
  TSwfReader r(w.bytes);
  TSwfRect rect = r.Rect();
  EXPECT_EQ(rect.xMin, -20);
  EXPECT_EQ(rect.xMax, 400);
  EXPECT_EQ(rect.yMin, 40);
  EXPECT_EQ(rect.yMax, 600);
  TSwfMatrix m = r.Matrix();
  EXPECT_DOUBLE_EQ(m.a, 2);
  EXPECT_DOUBLE_EQ(m.d, 0.5);
  EXPECT_DOUBLE_EQ(m.b, 0.25);
  EXPECT_DOUBLE_EQ(m.c, -0.75);
  EXPECT_DOUBLE_EQ(m.tx, 100);
  EXPECT_DOUBLE_EQ(m.ty, -50);
  TColorTransform cx = r.CxForm(true);
  EXPECT_EQ(cx.mult[0], 128);
  EXPECT_EQ(cx.mult[2], -256);
  EXPECT_EQ(cx.mult[3], 64);
  EXPECT_EQ(cx.add[1], -20);
  EXPECT_EQ(cx.add[3], -40);
  EXPECT_EQ(r.U8(), 0xAB);
  EXPECT_FALSE(r.Overrun());
}

TEST(SwfReader, ReadingPastTheEndGivesZerosAndIsNoticed) {
  const uint8_t bytes[] = {1, 2, 3};
  TSwfReader r(bytes);
  TSwfReader sub = r.Sub(2);
  EXPECT_EQ(sub.U16(), 0x0201);
  EXPECT_EQ(sub.U8(), 0);  // cannot reach byte 3
  EXPECT_TRUE(sub.Overrun());
  // Sub moved the parent past both bytes at once, and the overrun in the sub-reader neither moves
  // nor marks the parent.
  EXPECT_EQ(r.U8(), 3);
  EXPECT_EQ(r.U32(), 0u);
  EXPECT_TRUE(r.Overrun());
  EXPECT_EQ(r.String(), "");
}

TEST(SwfReader, TagHeadersShortLongAndCutShort) {
  std::vector<uint8_t> list = Join({Tag(9, {1, 2, 3}), Tag(26, {4, 5}, true), End(), Tag(1, {})});
  TSwfReader r(list);
  TSwfTag tag;
  ASSERT_TRUE(NextTag(r, tag));
  EXPECT_EQ(tag.code, 9);
  EXPECT_EQ(tag.body.Remaining(), 3u);
  ASSERT_TRUE(NextTag(r, tag));
  EXPECT_EQ(tag.code, 26);
  EXPECT_EQ(tag.body.U16(), 0x0504);
  ASSERT_TRUE(NextTag(r, tag));
  EXPECT_EQ(tag.code, 0);
  // A tag claiming more than the data holds gets only what is there.
  std::vector<uint8_t> cut = {uint8_t(9 << 6 | 0x3F), 0, 0xFF, 0xFF, 0xFF, 0x7F, 1, 2};
  TSwfReader c(cut);
  ASSERT_TRUE(NextTag(c, tag));
  // The long length field says 0x7FFFFFFF, but NextTag trims it to the two bytes left before
  // cutting the body.
  EXPECT_EQ(tag.body.Remaining(), 2u);
  EXPECT_FALSE(NextTag(c, tag));
}

TEST(SwfReader, CompressedAndPlainMoviesReadTheSame) {
  std::vector<uint8_t> tags = Join({Background(1, 2, 3), ShowFrame(), End()});
  TSwfData plain = ReadSwfBytes(Movie(tags, 550, 400));
  TSwfData packed = ReadSwfBytes(Movie(tags, 550, 400, true));
  EXPECT_EQ(plain.header.signature, 'F');
  EXPECT_EQ(packed.header.signature, 'C');
  // The bodies can match because they leave out the eight plain header bytes, where the signatures
  // differ.
  EXPECT_EQ(plain.body, packed.body);
  EXPECT_EQ(packed.header.frameRect.xMax, 11000);
  EXPECT_EQ(packed.header.frameRect.yMax, 8000);
  EXPECT_DOUBLE_EQ(packed.header.frameRate, 12);
}

TEST(SwfReader, FrameRateIsFractionByteFirst) {
  std::vector<uint8_t> movie = Movie(Join({ShowFrame(), End()}));
  // The rectangle's 85 bits round up to 11 bytes, after the 8 plain ones. The rate word becomes
  // 0x0C80: 12 from the high byte plus 128 / 256.
  size_t rateAt = 8 + 11;  // after the 5 + 4 * 20 bit rectangle
  movie[rateAt] = 0x80;
  movie[rateAt + 1] = 0x0C;
  EXPECT_DOUBLE_EQ(ReadSwfBytes(movie).header.frameRate, 12.5);
}

TEST(SwfReader, DeclaredLengthLimitsTheBodyAndDamagedStreamsKeepWhatDecoded) {
  std::vector<uint8_t> tags = Join({Background(1, 2, 3), ShowFrame(), End()});
  std::vector<uint8_t> plain = Movie(tags);
  plain[4] = uint8_t(plain.size() - 3);  // declares three bytes fewer
  // The declared length counts the 8 plain bytes too, so BodyLimit takes them off before the body
  // is cut.
  EXPECT_EQ(ReadSwfBytes(plain).body.size(), plain.size() - 3 - 8);
  std::vector<uint8_t> packed = Movie(tags, 20, 20, true);
  packed.resize(packed.size() - 6);  // Adler-32 and some data gone
  TSwfData data = ReadSwfBytes(packed);
  // An 11-byte rectangle, the rate and the frame count need 15 bytes; with fewer,
  // ParseHeaderFields would throw instead of returning a partial movie.
  EXPECT_GE(data.body.size(), 16u);
}

// The last case passes the signature check but declares 9 bytes, leaving a body of one. 0xF8
// starts with 11111, so four 31-bit fields should follow where three bits remain, and the overrun
// makes ParseHeaderFields throw.
TEST(SwfReader, RejectsWhatIsNotAPlayableMovie) {
  const std::vector<std::vector<uint8_t>> bad = {
    {}, {'F', 'W', 'S'}, {'Z', 'W', 'S', 13, 20, 0, 0, 0, 0, 0, 0, 0}, {'G', 'I', 'F', '8', '9', 'a', 0, 0},
    {'F', 'W', 'S', 5, 9, 0, 0, 0, 0xF8},  // rectangle cut short
  };
  for (const auto& bytes : bad) EXPECT_THROW(ReadSwfBytes(bytes), std::exception);
}

TEST(SwfReader, MissingOrBadFileRaisesAFileError) {
  EXPECT_THROW(ReadSwfFile("no-such-movie.swf"), TFileError);
  std::string name = FreshTestFolder("swf_reader") + "/not-a-movie.swf";
  // Long enough to fill the 8-byte head, so the letters are what fails; ReadSwfFile turns that
  // runtime_error into a TFileError naming the file.
  WriteFileText(name, "hello, world");
  EXPECT_THROW(ReadSwfFile(name), TFileError);
}
