#pragma once
#include <windows.h>

// The program's pictures at a density: the strips are drawn for 100, 150 and 200 % (art/), and
// the largest drawing not larger than the density asks for is shown at its own size, never
// stretched.
int ArtSize(int designed, UINT dpi);
HBITMAP LoadArt(int id, UINT dpi);
