#pragma once
#include <windows.h>

// A program's pictures at a density. Each bitmap is drawn for 100 % at its resource id, for
// 150 % (144 DPI) at the id plus kArtAt150 and for 200 % (192 DPI) at the id plus kArtAt200
// (cmake/Art.cmake makes the three); the largest drawing not larger than the density asks for
// is shown at its own size, never stretched.
constexpr int kArtAt150 = 100;
constexpr int kArtAt200 = 200;
int ArtSize(int designed, UINT dpi);
HBITMAP LoadArt(int id, UINT dpi);
