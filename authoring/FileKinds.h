#pragma once
// The list and the player a file goes to, by its extension.
#include <cstdint>
#include <string>
#include <string_view>

// Which player the last audition used: none yet, the media player (".wav", ".mid") or the MPEG
// player (".mp3").
enum TAuditionKind : uint8_t { akNone = 0, akWav = 1, akMp3 = 2, akMid = 3 };

TAuditionKind AuditionKindOf(std::string_view fileName, TAuditionKind previous);

enum class TCommandLineTarget { Skip, Music, Movie };

TCommandLineTarget CommandLineTargetOf(std::string_view fileName);
std::string CommandLineFileName(std::string_view argument, std::string_view programFolder);
