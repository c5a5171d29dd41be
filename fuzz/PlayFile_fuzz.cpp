// Any bytes as an installed saver's description: the player reads settings and playlists without
// failing, and each playlist holds the listed entries, in file order when it plays in sequence.
#include "FuzzFile.h"
#include "IniText.h"
#include "PlayFile.h"
#include "SaverProject.h"

#include <algorithm>
#include <cstdlib>

namespace {

void CheckPlaylist(std::vector<std::string> played, std::vector<std::string> listed, bool inSequence) {
  if (!inSequence) {
    std::sort(played.begin(), played.end());
    std::sort(listed.begin(), listed.end());
  }
  if (played != listed) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const std::string description = FuzzFileName("Setup.ini");
  WriteFuzzFile(description, data, size);
  TPlayFile play(description);
  if (play.MovieSize > 2 || play.MovieQuality > 2) std::abort();
  TIniText ini;
  if (!ini.LoadFromFile(description)) std::abort();
  if (play.MovieList.empty() && play.MusicList.empty()) return 0;
  CheckPlaylist(play.MovieList, ReadListValues(ini, kFlashListSection), play.MovieSequence);
  CheckPlaylist(play.MusicList, ReadListValues(ini, kMusicListSection), play.MusicSequence);
  return 0;
}
