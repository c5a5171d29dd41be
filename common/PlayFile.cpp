#include "PlayFile.h"

#include "IniText.h"
#include "SaverProject.h"
#include "unSettings.h"

namespace {

// One generator per process, seeded once from the system's entropy source: reseeding from the
// clock before every draw (the old way) made quick successive draws repeat.
std::mt19937& SharedRandom() {
  static std::mt19937 random{std::random_device{}()};
  return random;
}

std::vector<std::string> PlayOrder(std::vector<std::string> items, bool inSequence) {
  if (inSequence || items.size() < 2) return items;
  return TakeInRandomOrder(std::move(items), SharedRandom());
}

}  // namespace

// Draws the entries one by one, each uniformly from those left, so every order is equally likely.
std::vector<std::string> TakeInRandomOrder(std::vector<std::string> items, std::mt19937& random) {
  std::vector<std::string> result;
  result.reserve(items.size());
  while (!items.empty()) {
    std::uniform_int_distribution<size_t> pick(0, items.size() - 1);
    size_t index = pick(random);
    result.push_back(std::move(items[index]));
    items.erase(items.begin() + std::ptrdiff_t(index));
  }
  return result;
}

// Never fails: a missing file or section gives the defaults, and so does a file that cannot be
// read, so that clicks and keys still end the saver. A colour text that is no colour ends the
// reading there, leaving every later field and both lists at their initial zero, false or empty
// value.
TPlayFile::TPlayFile(const std::string& fileName) {
  TIniText ini;
  ini.LoadFromFile(fileName);
  if (!ReadSettingsSection(ini, *this, {0, false}, false)) return;
  MovieList = PlayOrder(ReadListValues(ini, kFlashListSection), MovieSequence);
  MusicList = PlayOrder(ReadListValues(ini, kMusicListSection), MusicSequence);
}
