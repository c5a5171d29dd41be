#include "PlayingFlash.h"

#include <cstdio>

#include "PathUtil.h"
#include "TextUtil.h"

TPlayingFlash::TPlayingFlash(int isProjector, std::string preparedFile)
    : IsProjector(isProjector), PreparedFile(std::move(preparedFile)) {}

// The prepared copy is the program's own file: it goes with the last entry that refers to it.
TPlayingFlash::~TPlayingFlash() { std::remove(PreparedFile.c_str()); }

std::string PreparedCopyName(const std::string& workFolder, int number) {
  return JoinPath(workFolder, "TmpFlash" + IntToStr(number) + ".swf");
}
