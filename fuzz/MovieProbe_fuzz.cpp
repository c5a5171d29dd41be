// Any bytes as a movie or projector: no probe crashes or hangs, muting keeps the length, touches
// nothing of a file that is not an uncompressed movie, and a second mute changes nothing.
#include "FileError.h"
#include "FuzzFile.h"
#include "MovieProbe.h"

#include <cstdlib>
#include <cstring>
#include <filesystem>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const std::string movie = FuzzFileName("movie.swf"), extracted = FuzzFileName("extracted.swf");
  WriteFuzzFile(movie, data, size);
  TMovieRect rect;
  ReadMovieFrameRect(movie, rect);
  bool isMovie = IsMovieFile(movie);
  if (!isMovie && rect != TMovieRect{}) std::abort();

  std::filesystem::remove(extracted);
  bool projector = IsProjectorFile(movie);
  ExtractProjectorMovie(movie, extracted);
  if (std::filesystem::exists(extracted) != projector) std::abort();
  if (projector && ReadFuzzFile(extracted).compare(0, 3, "FWS") != 0) std::abort();

  MuteMovie(movie);
  std::string once = ReadFuzzFile(movie);
  if (once.size() != size) std::abort();
  if (!isMovie && std::memcmp(once.data(), data, size) != 0) std::abort();
  MuteMovie(movie);
  if (ReadFuzzFile(movie) != once) std::abort();
  return 0;
}
