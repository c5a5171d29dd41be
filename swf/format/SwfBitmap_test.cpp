#include "SwfBitmap.h"
#include "SwfTestRender_p.h"

#include <gtest/gtest.h>

#define STB_IMAGE_WRITE_STATIC
#define STB_IMAGE_WRITE_IMPLEMENTATION
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wunused-function"
#pragma GCC diagnostic ignored "-Wconversion"
#pragma GCC diagnostic ignored "-Wsign-conversion"
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#include <stb_image_write.h>
#pragma GCC diagnostic pop

namespace {

// Lossless tag body after the id: format, size, table size when colour-mapped, zlib data.
std::vector<uint8_t> LosslessBody(uint8_t format, uint16_t width, uint16_t height, int tableEntries, const std::vector<uint8_t>& raw) {
  TBitWriter w;
  w.U8(format);
  w.U16(width);
  w.U16(height);
  if (format == 3) w.U8(uint8_t(tableEntries - 1));
  w.Append(Zlib(raw));
  return w.bytes;
}

std::shared_ptr<const TBitmap> Decode(uint16_t tagCode, std::vector<uint8_t> data, std::shared_ptr<std::vector<uint8_t>> tables = nullptr) {
  TBitmapSource source;
  source.tagCode = tagCode;
  source.data = std::move(data);
  source.jpegTables = std::move(tables);
  return DecodeBitmap(source);
}

uint32_t Argb(uint32_t a, uint32_t r, uint32_t g, uint32_t b) {
  return a << 24 | r << 16 | g << 8 | b;
}

std::vector<uint8_t> EncodeImage(bool png, int width, int height, const std::vector<uint8_t>& rgb) {
  std::vector<uint8_t> out;
  auto sink = [](void* context, void* data, int size) {
    auto* bytes = static_cast<std::vector<uint8_t>*>(context);
    bytes->insert(bytes->end(), static_cast<uint8_t*>(data), static_cast<uint8_t*>(data) + size);
  };
  if (png) stbi_write_png_to_func(sink, &out, width, height, 3, rgb.data(), width * 3);
  else stbi_write_jpg_to_func(sink, &out, width, height, 3, rgb.data(), 100);
  return out;
}

// An 8 x 8 image: left half red, right half blue.
std::vector<uint8_t> SplitImage() {
  std::vector<uint8_t> rgb;
  for (int i = 0; i < 64; ++i) {
    bool left = i % 8 < 4;
    rgb.insert(rgb.end(), {uint8_t(left ? 255 : 0), 0, uint8_t(left ? 0 : 255)});
  }
  return rgb;
}

void ExpectSplitImage(const std::shared_ptr<const TBitmap>& b, uint32_t alpha = 255) {
  ASSERT_TRUE(b);
  ASSERT_EQ(b->width, 8);
  ASSERT_EQ(b->height, 8);
  uint32_t left = b->pixels[8 * 3 + 1], right = b->pixels[8 * 3 + 6];
  EXPECT_EQ(left >> 24, alpha);
  EXPECT_NEAR(double((left >> 16) & 0xFF), alpha, 12);
  EXPECT_NEAR(double(left & 0xFF), 0, 12);
  EXPECT_NEAR(double(right & 0xFF), alpha, 12);
  EXPECT_NEAR(double((right >> 16) & 0xFF), 0, 12);
}

}  // namespace

// Row padding to four bytes, the three layouts, and how each tag treats alpha.
TEST(SwfBitmap, LosslessLayouts) {
  // 8-bit colour-mapped, 3 wide: rows padded to 4; index 2 is past the table.
  auto mapped = Decode(20, LosslessBody(3, 3, 2, 2, {255, 0, 0, 0, 0, 255, /**/ 0, 1, 2, 9, /**/ 1, 1, 0, 9}));
  ASSERT_TRUE(mapped);
  EXPECT_EQ(mapped->pixels, (std::vector<uint32_t>{Argb(255, 255, 0, 0), Argb(255, 0, 0, 255), Argb(255, 0, 0, 0),
                                                   Argb(255, 0, 0, 255), Argb(255, 0, 0, 255), Argb(255, 255, 0, 0)}));
  // The same in Lossless2: RGBA table entries, and an index past the table is transparent.
  auto mapped2 = Decode(36, LosslessBody(3, 3, 1, 1, {10, 20, 30, 40, /**/ 0, 0, 5, 9}));
  ASSERT_TRUE(mapped2);
  EXPECT_EQ(mapped2->pixels, (std::vector<uint32_t>{Argb(40, 10, 20, 30), Argb(40, 10, 20, 30), 0}));
  // 15-bit, big-endian words, 5 bits widened to 8; one pixel pads its row to 4 bytes.
  auto pix15 = Decode(20, LosslessBody(4, 1, 2, 0, {0x7C, 0x00, 0, 0, /**/ 0x00, 0x1F, 0, 0}));
  ASSERT_TRUE(pix15);
  EXPECT_EQ(pix15->pixels, (std::vector<uint32_t>{Argb(255, 255, 0, 0), Argb(255, 0, 0, 255)}));
  // 24-bit ignores its first byte; Lossless2 ARGB keeps its (premultiplied) alpha.
  EXPECT_EQ(Decode(20, LosslessBody(5, 1, 1, 0, {7, 1, 2, 3}))->pixels[0], Argb(255, 1, 2, 3));
  EXPECT_EQ(Decode(36, LosslessBody(5, 1, 1, 0, {128, 100, 50, 0}))->pixels[0], Argb(128, 100, 50, 0));
}

TEST(SwfBitmap, BadLosslessDataDecodesToNothing) {
  EXPECT_FALSE(Decode(20, LosslessBody(5, 2, 2, 0, {1, 2, 3, 4})));  // data for one pixel of four
  EXPECT_FALSE(Decode(36, LosslessBody(4, 1, 1, 0, {0, 0, 0, 0})));  // 15-bit has no alpha form
  EXPECT_FALSE(Decode(20, LosslessBody(9, 1, 1, 0, {0, 0, 0, 0})));
  EXPECT_FALSE(Decode(20, {3, 1}));
  // A huge size with a few bytes of data is refused before anything is allocated for it.
  EXPECT_FALSE(Decode(20, LosslessBody(5, 60000, 60000, 0, {0, 0, 0, 0})));
  EXPECT_FALSE(Decode(20, LosslessBody(5, 8000, 8000, 0, {0, 0, 0, 0})));
}

TEST(SwfBitmap, JpegPngAndGif) {
  std::vector<uint8_t> jpeg = EncodeImage(false, 8, 8, SplitImage());
  ExpectSplitImage(Decode(21, jpeg));
  // The stray end-and-start pair of old files, before the image or before its frame header.
  std::vector<uint8_t> prefixed = {0xFF, 0xD9, 0xFF, 0xD8};
  prefixed.insert(prefixed.end(), jpeg.begin(), jpeg.end());
  ExpectSplitImage(Decode(21, prefixed));
  std::vector<uint8_t> inside = jpeg;
  inside.insert(inside.begin() + 2, {0xFF, 0xD9, 0xFF, 0xD8});
  ExpectSplitImage(Decode(21, inside));
  // Without its end marker.
  ExpectSplitImage(Decode(21, std::vector<uint8_t>(jpeg.begin(), jpeg.end() - 2)));
  ExpectSplitImage(Decode(21, EncodeImage(true, 8, 8, SplitImage())));
  // GIF: the first frame, two red pixels.
  std::vector<uint8_t> gif = {0x47, 0x49, 0x46, 0x38, 0x39, 0x61, 0x02, 0x00, 0x01, 0x00, 0xf0, 0x00, 0x00, 0xff, 0x00, 0x00,
                              0x00, 0x00, 0x00, 0x21, 0xf9, 0x04, 0x00, 0x00, 0x00, 0x00, 0x00, 0x2c, 0x00, 0x00, 0x00, 0x00,
                              0x02, 0x00, 0x01, 0x00, 0x00, 0x02, 0x02, 0x04, 0x0a, 0x00, 0x3b};
  auto g = Decode(21, gif);
  ASSERT_TRUE(g);
  EXPECT_EQ(g->pixels, (std::vector<uint32_t>{Argb(255, 255, 0, 0), Argb(255, 255, 0, 0)}));
  EXPECT_FALSE(Decode(21, {0xFF, 0xD8, 1, 2, 3}));
}

// DefineBits: the file's shared tables and the image's frame and scan make one stream.
TEST(SwfBitmap, JpegTablesJoinTheImage) {
  std::vector<uint8_t> jpeg = EncodeImage(false, 8, 8, SplitImage());
  size_t frame = 2;  // the tables run from after the start marker to the frame header
  while (frame + 1 < jpeg.size() && !(jpeg[frame] == 0xFF && jpeg[frame + 1] == 0xC0)) frame += 2 + (size_t(jpeg[frame + 2]) << 8 | jpeg[frame + 3]);
  ASSERT_LT(frame, jpeg.size());
  auto tables = std::make_shared<std::vector<uint8_t>>(jpeg.begin(), jpeg.begin() + std::ptrdiff_t(frame));
  tables->insert(tables->end(), {0xFF, 0xD9});
  std::vector<uint8_t> image = {0xFF, 0xD8};
  image.insert(image.end(), jpeg.begin() + std::ptrdiff_t(frame), jpeg.end());
  ExpectSplitImage(Decode(6, image, tables));
}

// JPEG3: colour counts as premultiplied, so no channel exceeds the alpha; a plane of the wrong
// size leaves the image opaque.
TEST(SwfBitmap, JpegAlphaPlane) {
  std::vector<uint8_t> jpeg = EncodeImage(false, 8, 8, SplitImage());
  auto withAlpha = [&](const std::vector<uint8_t>& alpha) {
    TBitWriter w;
    w.U32(uint32_t(jpeg.size()));
    w.Append(jpeg);
    w.Append(Zlib(alpha));
    return Decode(35, w.bytes);
  };
  ExpectSplitImage(withAlpha(std::vector<uint8_t>(64, 100)), 100);
  ExpectSplitImage(withAlpha(std::vector<uint8_t>(63, 100)), 255);
}

namespace {

// A grey square bitmap of the given side, as a movie's dictionary holds it.
std::shared_ptr<const TBitmapSource> GreySquare(uint16_t side) {
  auto s = std::make_shared<TBitmapSource>();
  s->tagCode = 20;
  s->data = LosslessBody(5, side, side, 0, std::vector<uint8_t>(size_t(side) * side * 4, 0x40));
  return s;
}

}  // namespace

TEST(SwfBitmap, CacheStaysWithinItsBudget) {
  TBitmapCache cache(100 * 100 * 4 * 2);
  auto a = GreySquare(100), b = GreySquare(100), c = GreySquare(100);
  const TBitmap* first = cache.Get(a);
  ASSERT_TRUE(first);
  EXPECT_EQ(cache.Get(a), first);  // decoded once
  cache.Get(b);
  EXPECT_EQ(cache.Bytes(), 100u * 100 * 4 * 2);
  cache.Get(c);  // a, least recently used, goes
  EXPECT_EQ(cache.Bytes(), 100u * 100 * 4 * 2);
  auto big = GreySquare(300);  // larger than the whole budget: kept alone while it is drawn
  EXPECT_EQ(cache.Get(big)->width, 300);
  EXPECT_EQ(cache.Bytes(), 300u * 300 * 4);
  EXPECT_EQ(cache.Get(nullptr), nullptr);
}

// A player shows one movie after another with the same renderer: the bitmaps of a movie that is
// gone (its sources held by the cache alone) go at the next decode, however large the budget.
TEST(SwfBitmap, CacheLetsGoOfBitmapsOfMoviesThatAreGone) {
  TBitmapCache cache;
  auto kept = GreySquare(10);
  std::weak_ptr<const TBitmapSource> gone;
  {
    auto shown = GreySquare(100);
    gone = shown;
    cache.Get(shown);
    cache.Get(kept);
  }
  EXPECT_EQ(cache.Bytes(), (100u * 100 + 10 * 10) * 4);  // nothing decoded since
  cache.Get(GreySquare(20));
  EXPECT_TRUE(gone.expired());
  EXPECT_EQ(cache.Bytes(), (10u * 10 + 20 * 20) * 4);  // the one still held stays
}

namespace {

// A 2 x 1 bitmap (red, blue) filling a 100 x 100 twip square, one bitmap pixel per `scale` twips.
std::vector<uint8_t> BitmapSquare(uint8_t fillType, double scale) {
  TBitWriter w;
  w.U16(1);
  w.Rect(0, 2000, 0, 2000);
  w.U8(1);
  w.U8(fillType);
  w.U16(7);
  w.Matrix(0, 0, scale, scale);
  w.U8(0);
  ShapeRecords(w, {Box(0, 0, 400, 400)});
  return Tag(32, w.bytes);
}

TBgraImage ShowBitmapSquare(uint8_t fillType, double scale, const TTestPlace& place, int version = 10) {
  std::vector<uint8_t> tags = Join({Tag(20, Join({{7, 0}, LosslessBody(5, 2, 1, 0, {0, 255, 0, 0, 0, 0, 0, 255})}), true),
                                    BitmapSquare(fillType, scale), PlaceObject2(place), ShowFrame(), End()});
  std::vector<uint8_t> bytes = Movie(tags);
  bytes[3] = uint8_t(version);
  auto movie = MovieOf(bytes);
  TSwfPlayer player(movie);
  return RenderFrame(player);
}

}  // namespace

TEST(SwfBitmap, FillsTileClipAndTakeTheColourTransform) {
  // Unsmoothed, one bitmap pixel per 5 device pixels: red, blue, then repeated or clamped.
  TBgraImage tiled = ShowBitmapSquare(0x42, 100, Placed(1, 1));
  EXPECT_EQ(PixelAt(tiled, 2, 2), kRed);
  EXPECT_EQ(PixelAt(tiled, 7, 2), kBlue);
  EXPECT_EQ(PixelAt(tiled, 12, 2), kRed);
  TBgraImage clipped = ShowBitmapSquare(0x43, 100, Placed(1, 1));
  EXPECT_EQ(PixelAt(clipped, 12, 2), kBlue);
  EXPECT_EQ(PixelAt(clipped, 17, 19), kBlue);
  // Smoothed in a version 8 file: the middle of the two pixels mixes them.
  TBgraImage smooth = ShowBitmapSquare(0x41, 100, Placed(1, 1));
  TRgba middle = PixelAt(smooth, 5, 2);
  EXPECT_NEAR(middle.r, 128, 30);
  EXPECT_NEAR(middle.b, 128, 30);
  // Files before version 8 draw it unsmoothed.
  EXPECT_EQ(PixelAt(ShowBitmapSquare(0x41, 100, Placed(1, 1), 7), 4, 2), kRed);
  // A colour transform taking red away and adding green.
  TTestPlace place = Placed(1, 1);
  place.hasColorTransform = true;
  place.mult[0] = 0;
  place.add[1] = 255;
  TBgraImage tinted = ShowBitmapSquare(0x43, 100, place);
  EXPECT_EQ(PixelAt(tinted, 2, 2), (TRgba{0, 255, 0, 255}));
  EXPECT_EQ(PixelAt(tinted, 7, 2), (TRgba{0, 255, 255, 255}));
}

// A fill naming no bitmap draws nothing.
TEST(SwfBitmap, MissingBitmapFillsNothing) {
  auto movie = MovieOf(Movie(Join({BitmapSquare(0x41, 20), PlaceObject2(Placed(1, 1)), ShowFrame(), End()})));
  TSwfPlayer player(movie);
  EXPECT_EQ(PixelAt(RenderFrame(player), 5, 5), kWhite);
}
