/*
 * Implements the subcommands that work on a single movie or projector file. Each checks its
 * argument count first, then the file, and leaves the real work to the movie functions. Results go
 * to standard output as JSON; failures leave as exceptions, so a normal return is always 0.
 */
#include "MovieCommands.h"

#include "CodePage.h"
#include "JsonWriter.h"
#include "MovieProbe.h"

#include <filesystem>
#include <fstream>
#include <iostream>
#include <stdexcept>

int RunMovieInfo(const TCommandArgs& args) {
  if (args.size() != 1) throw TUsageError();
  if (!std::filesystem::is_regular_file(PathFromAnsi(args[0]))) throw std::runtime_error("\"" + args[0] + "\" is not a file");
  TMovieRect rect;
  ReadMovieFrameRect(args[0], rect);
  TJsonWriter json;
  json.BeginObject().Key("movie").Bool(IsMovieFile(args[0])).Key("projector").Bool(IsProjectorFile(args[0]));
  json.Key("frameRect").BeginArray().Number(rect.Left).Number(rect.Top).Number(rect.Right).Number(rect.Bottom).EndArray();
  std::cout << json.EndObject().Text() << "\n";
  return 0;
}

// MuteMovie itself stays silent on files it cannot patch; here the user is told.
int RunMute(const TCommandArgs& args) {
  if (args.size() != 1) throw TUsageError();
  const std::string& file = args[0];
  if (!std::filesystem::is_regular_file(PathFromAnsi(file))) throw std::runtime_error("\"" + file + "\" is not a file");
  // Opening for both reading and writing neither creates nor empties the file. The temporary
  // stream closes at the end of this statement, before MuteMovie runs.
  if (!std::fstream(file, std::ios::in | std::ios::out | std::ios::binary)) throw std::runtime_error("cannot open \"" + file + "\" for writing");
  if (!IsMovieFile(file)) throw std::runtime_error("\"" + file + "\" is not an uncompressed (FWS) movie; it was left unchanged");
  MuteMovie(file);
  return 0;
}

int RunUnprojector(const TCommandArgs& args) {
  if (args.size() != 2) throw TUsageError();
  // Tested before extraction, so a wrong input file is reported before any output is written.
  if (!IsProjectorFile(args[0])) throw std::runtime_error("\"" + args[0] + "\" is not a projector with an uncompressed movie");
  ExtractProjectorMovie(args[0], args[1]);
  return 0;
}
