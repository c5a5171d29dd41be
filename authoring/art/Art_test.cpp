// The pictures as the program loads them from its resources.
#include "ArtIds.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace {

// One strip and its expected layout: images squares of side pixels in a row, so 8 images of side
// 48 must load as a 384 x 48 bitmap.
struct TStripCase {
  int id;
  int images;
  int side;
};

// The scaled ids are built as sums, as 101 + 100 = 201 for the large icons at 150 %, so the
// spacing of the ids is tested along with the pictures.
constexpr TStripCase kStrips[] = {
    {IDB_LARGE_ICONS, 8, 32}, {IDB_SMALL_ICONS, 6, 16}, {IDB_ARROW_UP, 1, 16},
    {IDB_ARROW_DOWN, 1, 16},
    {IDB_LARGE_ICONS + IDB_AT_150, 8, 48}, {IDB_SMALL_ICONS + IDB_AT_150, 6, 24}, {IDB_ARROW_UP + IDB_AT_150, 1, 24},
    {IDB_ARROW_DOWN + IDB_AT_150, 1, 24},
    {IDB_LARGE_ICONS + IDB_AT_200, 8, 64}, {IDB_SMALL_ICONS + IDB_AT_200, 6, 32}, {IDB_ARROW_UP + IDB_AT_200, 1, 32},
    {IDB_ARROW_DOWN + IDB_AT_200, 1, 32},
};

// Matches the byte order of a 32-bit DIB in memory, which lets LoadStrip read the bitmap's bits
// through a cast.
struct TPixel {
  uint8_t b, g, r, a;
};

// The strip's pixels top down, as LoadImageA with LR_CREATEDIBSECTION gives them.
std::vector<TPixel> LoadStrip(int id, int& width, int& height) {
  HBITMAP bitmap = HBITMAP(LoadImageA(GetModuleHandleA(nullptr), MAKEINTRESOURCEA(id), IMAGE_BITMAP, 0, 0,
                                      LR_CREATEDIBSECTION));
  if (!bitmap) return {};
  DIBSECTION dib{};
  std::vector<TPixel> pixels;
  // GetObjectA fills a whole DIBSECTION only for a DIB section. In any other case the result stays
  // empty, and width and height keep the caller's values.
  if (GetObjectA(bitmap, sizeof dib, &dib) == sizeof dib && dib.dsBm.bmBitsPixel == 32) {
    width = dib.dsBm.bmWidth;
    height = dib.dsBm.bmHeight;
    const auto* bits = static_cast<const TPixel*>(dib.dsBm.bmBits);
    // The rows are taken as stored bottom up, so the last one in memory comes first. Rows of
    // 32-bit pixels need no padding, so y * width finds each row.
    for (int y = height - 1; y >= 0; --y) pixels.insert(pixels.end(), bits + y * width, bits + (y + 1) * width);
  }
  // The bits belong to the bitmap, so it may go only after they are copied.
  DeleteObject(bitmap);
  return pixels;
}

TEST(Art, StripsAreAlphaPicturesOfTheirSize) {
  for (const auto& strip : kStrips) {
    SCOPED_TRACE(strip.id);
    int width = 0, height = 0;
    std::vector<TPixel> pixels = LoadStrip(strip.id, width, height);
    ASSERT_FALSE(pixels.empty()) << "no 32-bit bitmap";
    EXPECT_EQ(width, strip.images * strip.side);
    EXPECT_EQ(height, strip.side);
    for (int image = 0; image < strip.images; ++image) {
      int clear = 0, covered = 0, notPremultiplied = 0;
      for (int y = 0; y < height; ++y) {
        for (int x = image * strip.side; x < (image + 1) * strip.side; ++x) {
          const TPixel& p = pixels[y * width + x];
          clear += p.a == 0;
          covered += p.a == 255;
          // With premultiplied alpha no colour may exceed its alpha: a red of 200 at alpha 128
          // counts as an error.
          notPremultiplied += p.r > p.a || p.g > p.a || p.b > p.a;
        }
      }
      EXPECT_GT(clear, 0) << "image " << image << " has no transparent background";
      EXPECT_GT(covered, strip.side) << "image " << image << " is (nearly) empty";
      EXPECT_EQ(notPremultiplied, 0) << "image " << image;
    }
  }
}

TEST(Art, SelectedNavigationIconsDifferFromNormalOnes) {
  int width = 0, height = 0;
  std::vector<TPixel> pixels = LoadStrip(IDB_LARGE_ICONS, width, height);
  // Also guards the indexing below, since a failed load leaves width at 0.
  ASSERT_EQ(width, 256);
  for (int page = 0; page < 4; ++page) {
    int differing = 0;
    for (int y = 0; y < 32; ++y) {
      for (int x = 0; x < 32; ++x) {
        // Each page takes 64 pixels, normal then selected: page 2 compares columns from 128 with
        // those from 160.
        const TPixel& normal = pixels[y * width + 64 * page + x];
        const TPixel& selected = pixels[y * width + 64 * page + 32 + x];
        differing += normal.r != selected.r || normal.g != selected.g || normal.b != selected.b;
      }
    }
    EXPECT_GT(differing, 100) << "page " << page;
  }
}

#pragma pack(push, 2)
// Packed to 2 so that an entry takes 14 bytes, as in the resource; default alignment would pad it
// to 16 and misplace every entry after the first.
struct TGroupIconEntry {
  BYTE width, height, colors, reserved;
  WORD planes, bitCount;
  DWORD bytes;
  WORD id;
};
#pragma pack(pop)

TEST(Art, ProgramIconHoldsEachSizeAndEachLoads) {
  HMODULE module = GetModuleHandleA(nullptr);
  HRSRC group = FindResourceA(module, MAKEINTRESOURCEA(IDI_QUILLORA), MAKEINTRESOURCEA(14));  // RT_GROUP_ICON
  ASSERT_NE(group, nullptr);
  auto* directory = static_cast<BYTE*>(LockResource(LoadResource(module, group)));
  ASSERT_NE(directory, nullptr);
  // Three WORDs precede the entries, the third being their count, hence index 2 here and offset 6
  // below.
  const WORD count = reinterpret_cast<const WORD*>(directory)[2];
  const auto* entries = reinterpret_cast<const TGroupIconEntry*>(directory + 6);
  std::vector<int> sizes;
  // A byte cannot hold 256, so the format stores that width as 0.
  for (WORD i = 0; i < count; ++i) sizes.push_back(entries[i].width ? entries[i].width : 256);
  EXPECT_EQ(sizes, (std::vector<int>{16, 32, 48, 256}));

  for (int size : sizes) {
    SCOPED_TRACE(size);
    int id = LookupIconIdFromDirectoryEx(directory, TRUE, size, size, LR_DEFAULTCOLOR);
    HRSRC image = FindResourceA(module, MAKEINTRESOURCEA(id), MAKEINTRESOURCEA(3));  // RT_ICON
    ASSERT_NE(image, nullptr);
    HICON icon = CreateIconFromResourceEx(static_cast<BYTE*>(LockResource(LoadResource(module, image))),
                                          SizeofResource(module, image), TRUE, 0x00030000, size, size, LR_DEFAULTCOLOR);
    ASSERT_NE(icon, nullptr);
    ICONINFO info{};
    ASSERT_TRUE(GetIconInfo(icon, &info));
    BITMAP colour{};
    GetObjectA(info.hbmColor, sizeof colour, &colour);
    EXPECT_EQ(colour.bmWidth, size);
    // GetIconInfo creates both bitmaps for the caller, so DestroyIcon does not free them.
    DeleteObject(info.hbmColor);
    DeleteObject(info.hbmMask);
    DestroyIcon(icon);
  }
}

}  // namespace
