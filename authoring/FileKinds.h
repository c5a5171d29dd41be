#pragma once
// The list and the player a file goes to, by its extension.
#include <cstdint>
#include <string>
#include <string_view>

// Which player the last audition used: none yet, the media player (".wav", ".mid") or the MPEG
// player (".mp3").
enum TMusicKind : uint8_t { mkNone = 0, mkWav = 1, mkMp3 = 2, mkMid = 3 };

TMusicKind MusicKindOf(std::string_view fileName, TMusicKind previous);

enum class TCommandLineTarget { Skip, Music, Movie };

TCommandLineTarget CommandLineTargetOf(std::string_view fileName);
std::string CommandLineFileName(std::string_view argument, std::string_view programFolder);
