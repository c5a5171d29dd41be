// quillora-pack: reads and writes Quillora's files from the command line.
#include "PackCommand.h"
#include "MovieCommands.h"
#include "PackageCommands.h"
#include "ProjectCommands.h"

#include <exception>
#include <iostream>
#include <ostream>
#include <string_view>

namespace {

// One subcommand: the word typed, its help text and the handler whose result becomes the exit
// code.
struct TCommand {
  std::string_view name;
  std::string_view usage;
  int (*run)(const TCommandArgs& args);
};

// Drives both the help text and the dispatch in main, so a new subcommand needs just an entry
// here. Names must be unique, since the first match wins. A usage text that runs over two lines
// carries its own line break and indent.
constexpr TCommand kCommands[] = {
  {"info", "info FILE            the project's settings, lists and names as JSON", RunInfo},
  {"playlist", "playlist FILE        the playlists an installed saver would play, as JSON", RunPlaylist},
  {"build", "build PROJECT -o PACKAGE [--from DIR] [--include-flash] [--threads N]\n"
            "                       builds the saver's package from Installer.bpk, mpegdll.dll, Flash.bpk in DIR", RunBuild},
  {"list", "list PACKAGE         the stub size, saver name and entries of a package, as JSON", RunList},
  {"extract", "extract PACKAGE DIR  inflates every included entry into DIR", RunExtract},
  {"stub-image", "stub-image PACKAGE OUT (--player | --uninstaller)\n"
                 "                       writes the stub image with the saver's or the uninstaller's marker", RunStubImage},
  {"movie-info", "movie-info FILE      signature, projector test and frame rectangle in pixels, as JSON", RunMovieInfo},
  {"mute", "mute FILE            patches an uncompressed movie in place so it plays without sound", RunMute},
  {"unprojector", "unprojector EXE OUT  writes the movie carried by a projector to OUT", RunUnprojector},
};

// The stream is a parameter because requested help goes to standard output, while the usage after
// a mistake goes to standard error.
void PrintUsage(std::ostream& out) {
  out << "usage: quillora-pack COMMAND ARGUMENTS\n";
  for (const TCommand& command : kCommands) out << "  quillora-pack " << command.usage << "\n";
}

// Wrong arguments: the usage on standard error, exit code 2.
int Usage() {
  PrintUsage(std::cerr);
  return 2;
}

bool AsksForHelp(std::string_view argument) { return argument == "--help" || argument == "-h" || argument == "help"; }

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) return Usage();
  std::string_view name = argv[1];
  if (AsksForHelp(name)) {
    PrintUsage(std::cout);
    return 0;
  }
  // Leaves out the program and command names, so a handler's args[0] is the first word after the
  // command. The argc test above keeps argv + 2 within the range.
  TCommandArgs args(argv + 2, argv + argc);
  for (const TCommand& command : kCommands) {
    if (command.name != name) continue;
    try {
      return command.run(args);
    } catch (const TUsageError&) {
      // TUsageError is itself a std::exception, so its handler has to come first; otherwise wrong
      // arguments would give exit code 1 and no usage.
      return Usage();
    } catch (const std::exception& error) {
      std::cerr << "quillora-pack " << name << ": " << error.what() << "\n";
      return 1;
    }
  }
  // Reached when no entry has the given name.
  return Usage();
}
