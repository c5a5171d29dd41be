// The installer window's pictures as it loads them at each density: the drawing made for the
// largest art step the density reaches, at that drawing's own size, with its alpha.
#include <windows.h>

#include <gtest/gtest.h>

#include "Art.h"
#include "InstallerArt.h"

namespace {

TEST(InstallerArt, TheFolderPictureIsTheDrawingForTheDensity) {
  const struct {
    UINT dpi;
    int side;
  } cases[] = {{96, 16}, {120, 16}, {144, 24}, {168, 24}, {192, 32}, {288, 32}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.dpi);
    HBITMAP picture = LoadArt(IDB_FOLDER, c.dpi);
    ASSERT_NE(picture, nullptr);
    DIBSECTION dib{};
    ASSERT_EQ(GetObjectA(picture, sizeof dib, &dib), int(sizeof dib));
    EXPECT_EQ(dib.dsBm.bmWidth, c.side);
    EXPECT_EQ(dib.dsBm.bmHeight, c.side);
    ASSERT_EQ(dib.dsBm.bmBitsPixel, 32);
    int clear = 0, opaque = 0;
    const auto* pixels = static_cast<const BYTE*>(dib.dsBm.bmBits);
    for (int i = 0; i < c.side * c.side; ++i) {
      clear += pixels[4 * i + 3] == 0;
      opaque += pixels[4 * i + 3] == 255;
    }
    EXPECT_GT(clear, 0) << "a picture on a transparent ground";
    EXPECT_GT(opaque, c.side) << "a picture, not an empty square";
    DeleteObject(picture);
  }
}

}  // namespace
