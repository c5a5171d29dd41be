#include "FileOpen.h"

// Other systems have no share modes, so an exclusive open is an ordinary one here; the Windows
// half is in win/FileOpen_win.cpp.
std::FILE* OpenForWriting(const std::string& fileName, TWriteMode mode) {
  constexpr const char* kModes[] = {"wb", "ab", "wb", "wbx"};
  return std::fopen(fileName.c_str(), kModes[int(mode)]);
}
