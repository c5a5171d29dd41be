#pragma once
#include <cstdint>
#include <random>
#include <string>
#include <string_view>
#include <vector>

// The installed saver's description as the player uses it: settings with the player's own
// defaults, and the two playlists in file order or shuffled once.
class TPlayFile {
public:
  explicit TPlayFile(const std::string& fileName);

  uint8_t MovieSize = 0;
  uint8_t MovieQuality = 0;
  bool MovieSequence = false;
  bool MusicSequence = false;
  bool ExitMouseMove = false;
  bool ExitMouseClick = false;
  bool ExitKeyPress = false;
  bool ShowCursor = false;
  uint32_t MovieBackgroundColor = 0;
  bool EnableTransparent = false;
  int32_t TransparentValue = 0;
  std::vector<std::string> MovieList;
  std::vector<std::string> MusicList;
};

std::vector<std::string> TakeInRandomOrder(std::vector<std::string> items, std::mt19937& random);
