/*
 * Tells uncompressed movies from projectors, makes copies of either with or without sound, reads
 * frame rectangles and converts colours; the path returned for a copy is the target path passed
 * in.
 */
#pragma once
#include <cstdint>
#include <string>

// A movie's frame rectangle in pixels.
struct TMovieRect {
  int32_t Left = 0;
  int32_t Top = 0;
  int32_t Right = 0;
  int32_t Bottom = 0;
  bool operator==(const TMovieRect&) const = default;
};

bool IsMovieFile(const std::string& fileName);
bool IsProjectorFile(const std::string& fileName);
void ExtractProjectorMovie(const std::string& projectorFile, const std::string& movieFile);
std::string PrepareMovieCopy(const std::string& sourceFile, const std::string& targetFile, bool soundEnabled);
std::string PrepareProjectorCopy(const std::string& sourceFile, const std::string& targetFile, bool soundEnabled);
void MuteMovie(const std::string& fileName) noexcept;
void MuteMovieCopy(const std::string& fileName) noexcept;
// Leaves rect as the caller set it unless an uncompressed movie's rectangle is read whole.
void ReadMovieFrameRect(const std::string& fileName, TMovieRect& rect);
uint32_t ColorToFlashColor(uint32_t color);
