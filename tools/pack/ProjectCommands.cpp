#include "ProjectCommands.h"

#include "JsonWriter.h"
#include "PlayFile.h"
#include "SaverProject.h"
#include "unSettings.h"

#include <iostream>
#include <type_traits>

namespace {

// The settings under their INI keys; the player's description has no EnableMovieSound.
template <typename TFields>
void WriteSettings(TJsonWriter& json, const TFields& s) {
  json.Key("settings").BeginObject();
  json.Key("MovieSize").Number(s.MovieSize).Key("MovieQuality").Number(s.MovieQuality);
  json.Key("MovieSequence").Bool(s.MovieSequence).Key("MusicSequence").Bool(s.MusicSequence);
  json.Key("ExitMouseMove").Bool(s.ExitMouseMove).Key("ExitMouseClick").Bool(s.ExitMouseClick);
  json.Key("ExitKeyPress").Bool(s.ExitKeyPress).Key("ShowCursor").Bool(s.ShowCursor);
  json.Key("MovieBackgroundColor").String(ColorToText(s.MovieBackgroundColor));
  if constexpr (std::is_same_v<TFields, TSettings>) json.Key("EnableMovieSound").Bool(s.EnableMovieSound);
  json.Key("EnableTransparent").Bool(s.EnableTransparent).Key("TransparentValue").Number(s.TransparentValue);
  json.EndObject();
}

}  // namespace

// Loads a project or description file the way the authoring program opens a project.
int RunInfo(const TCommandArgs& args) {
  if (args.size() != 1) throw TUsageError();
  TSaverProject project;
  TSettings settings;
  bool ok = project.LoadFromFile(args[0], settings);
  TJsonWriter json;
  json.BeginObject().Key("ok").Bool(ok);
  WriteSettings(json, settings);
  json.Key("flash").StringArray(project.FlashFiles).Key("music").StringArray(project.MusicFiles);
  json.Key("saverName").String(project.SaverName).Key("installFile").String(project.InstallFile);
  std::cout << json.EndObject().Text() << "\n";
  return 0;
}

// Reads an installed saver's description the way the player does, shuffles included.
int RunPlaylist(const TCommandArgs& args) {
  if (args.size() != 1) throw TUsageError();
  TPlayFile play(args[0]);
  TJsonWriter json;
  json.BeginObject();
  WriteSettings(json, play);
  json.Key("movies").StringArray(play.MovieList).Key("music").StringArray(play.MusicList);
  std::cout << json.EndObject().Text() << "\n";
  return 0;
}
