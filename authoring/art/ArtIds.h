#pragma once
// Resource ids of the program's pictures, shared by Art.rc and the code that loads them.
// The bitmaps are 32-bit BGRA with premultiplied alpha: load them with LR_CREATEDIBSECTION
// and draw them with AlphaBlend.

#define IDI_QUILLORA 1         // program icon: 16, 32, 48 and 256 pixels
#define IDB_LARGE_ICONS 101    // navigation strip, eight 32 x 32 images: Flash Movie, Music,
                               // Settings, Build, each normal then selected
#define IDB_SMALL_ICONS 102    // menu strip, six 16 x 16 images: Exit, User Manual, About,
                               // Open Project, Save Project, Preview
#define IDB_ARROW_UP 103       // 16 x 16
#define IDB_ARROW_DOWN 104     // 16 x 16

// Each strip drawn for 150 % (144 DPI) and 200 % (192 DPI), its images 1.5 and 2 times as large,
// at the strip's id plus these (the steps LoadArt of ui/Art.h takes).
#define IDB_AT_150 100
#define IDB_AT_200 200
#define IDB_LARGE_ICONS_150 201
#define IDB_SMALL_ICONS_150 202
#define IDB_ARROW_UP_150 203
#define IDB_ARROW_DOWN_150 204
#define IDB_LARGE_ICONS_200 301
#define IDB_SMALL_ICONS_200 302
#define IDB_ARROW_UP_200 303
#define IDB_ARROW_DOWN_200 304
