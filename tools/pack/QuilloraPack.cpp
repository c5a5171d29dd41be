// quillora-pack: reads and writes Quillora's files from the command line.
#include "PackCommand.h"
#include "ProjectCommands.h"

#include <exception>
#include <iostream>
#include <string_view>

namespace {

struct TCommand {
  std::string_view name;
  std::string_view usage;
  int (*run)(const TCommandArgs& args);
};

constexpr TCommand kCommands[] = {
  {"info", "info FILE            the project's settings, lists and names as JSON", RunInfo},
  {"playlist", "playlist FILE        the playlists an installed saver would play, as JSON", RunPlaylist},
};

int Usage() {
  std::cerr << "usage: quillora-pack COMMAND ARGUMENTS\n";
  for (const TCommand& command : kCommands) std::cerr << "  quillora-pack " << command.usage << "\n";
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) return Usage();
  std::string_view name = argv[1];
  TCommandArgs args(argv + 2, argv + argc);
  for (const TCommand& command : kCommands) {
    if (command.name != name) continue;
    try {
      return command.run(args);
    } catch (const TUsageError&) {
      return Usage();
    } catch (const std::exception& error) {
      std::cerr << "quillora-pack " << name << ": " << error.what() << "\n";
      return 1;
    }
  }
  return Usage();
}
