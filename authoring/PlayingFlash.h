#pragma once
#include <string>

// A movie entry's prepared movie copy. Entries hold it through a shared pointer: while an entry
// is moved two entries share it, and the copy on disk goes only with the last of them.
class TPlayingFlash {
public:
  TPlayingFlash(int isProjector, std::string preparedFile);
  ~TPlayingFlash();
  TPlayingFlash(const TPlayingFlash&) = delete;
  TPlayingFlash& operator=(const TPlayingFlash&) = delete;

  const int IsProjector;
  const std::string PreparedFile;
};

std::string PreparedCopyName(const std::string& workFolder, int number);
