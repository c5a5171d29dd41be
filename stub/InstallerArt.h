#pragma once
// Resource ids of the installer window's pictures, shared by Installer.rc and the code that
// loads them (ui/Art.h): 32-bit BGRA bitmaps with premultiplied alpha.

#define IDB_FOLDER 101      // the folder button's picture, 16 x 16
#define IDB_FOLDER_150 201  // drawn for 150 %, 24 x 24
#define IDB_FOLDER_200 301  // drawn for 200 %, 32 x 32
