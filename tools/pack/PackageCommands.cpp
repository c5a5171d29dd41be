/*
 * Builds saver packages and takes them apart again. A build parses its arguments, loads the
 * project, prepares the movies in a temporary work folder and hands those copies to the project's
 * BuildPackage. The other commands open an existing package through TPackageReader to list its
 * entries, extract them or copy its stub image. Wrong arguments raise TUsageError, other failures
 * detected here a runtime_error with a message for the user.
 */
#include "PackageCommands.h"

#include "CodePage.h"
#include "JsonWriter.h"
#include "MovieProbe.h"
#include "Package.h"
#include "PackageBuild.h"
#include "PathUtil.h"
#include "SaverProject.h"
#include "TextUtil.h"
#include "unSettings.h"

#include <filesystem>
#include <iostream>
#include <random>
#include <stdexcept>
#include <thread>

#ifdef _WIN32
#include <windows.h>
#endif

namespace fs = std::filesystem;

namespace {

constexpr unsigned kDefaultThreads = 2;

// Installer.bpk and its companions ship beside the tool, as they do beside the authoring program.
std::string ProgramFolder() {
#ifdef _WIN32
  // A full buffer means a truncated path, so it grows until the path fits.
  std::string path(MAX_PATH, '\0');
  while (true) {
    DWORD length = GetModuleFileNameA(nullptr, path.data(), DWORD(path.size()));
    if (length == 0) throw std::runtime_error("cannot find the folder of quillora-pack");
    // On truncation the call returns the buffer size itself, so only a smaller length means a
    // complete path.
    if (length < path.size()) {
      path.resize(length);
      return AnsiFromPath(PathFromAnsi(path).parent_path());
    }
    path.resize(path.size() * 2);
  }
#else
  // On Linux this link points to the running executable.
  return fs::read_symlink("/proc/self/exe").parent_path().string();
#endif
}

// A folder of the build's own in the temporary folder, removed however the build ends.
class TWorkFolder {
public:
  TWorkFolder() {
    std::random_device random;
    for (int attempt = 0; attempt < 100; ++attempt) {
      fs::path candidate = fs::temp_directory_path() / ("quillora-pack-" + std::to_string(random()));
      // Returns false when the folder already exists, so a folder made by another run is never
      // adopted; the next random name is tried instead.
      if (fs::create_directory(candidate)) {
        path = AnsiFromPath(candidate);
        return;
      }
    }
    throw std::runtime_error("cannot create a work folder in " + AnsiFromPath(fs::temp_directory_path()));
  }
  ~TWorkFolder() {
    // The error_code form reports failure without throwing, which matters in a destructor that may
    // run while another exception unwinds.
    std::error_code error;
    fs::remove_all(PathFromAnsi(path), error);
  }
  // A copy would remove the folder while the first object still uses it.
  TWorkFolder(const TWorkFolder&) = delete;
  TWorkFolder& operator=(const TWorkFolder&) = delete;
  std::string path;
};

// The prepared copies the authoring program would make when the movies are listed: a .swf file
// as it is, a projector's movie taken out, muted when movie sound is off.
std::vector<std::string> PrepareMovies(const std::vector<std::string>& movies, const std::string& folder, bool soundEnabled) {
  std::vector<std::string> prepared;
  for (const std::string& movie : movies) {
    // Numbered by position, TmpFlash0.swf, TmpFlash1.swf and so on, so movies with the same name
    // from different folders do not collide.
    std::string target = JoinPath(folder, "TmpFlash" + IntToStr((long long)prepared.size()) + ".swf");
    std::string extension = ExtractFileExt(movie);
    if (!fs::is_regular_file(PathFromAnsi(movie))) throw std::runtime_error("the movie \"" + movie + "\" does not exist");
    if (SameText(extension, ".swf")) {
      prepared.push_back(PrepareMovieCopy(movie, target, soundEnabled));
    } else if (SameText(extension, ".exe") && IsProjectorFile(movie)) {
      prepared.push_back(PrepareProjectorCopy(movie, target, soundEnabled));
    } else {
      throw std::runtime_error("\"" + movie + "\" is neither a .swf movie nor a projector");
    }
  }
  return prepared;
}

struct TBuildArgs {
  std::string project, output, from;
  bool includeFlash = false;
  unsigned threads = kDefaultThreads;
};

// Options may come in any order around the project name, and a repeated option replaces its
// earlier value. An option lacking its value, such as a final -o, falls through to the last branch
// and is rejected, as is a second project name.
TBuildArgs ParseBuildArgs(const TCommandArgs& args) {
  TBuildArgs parsed;
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& arg = args[i];
    bool hasValue = i + 1 < args.size();
    if (arg == "-o" && hasValue) {
      parsed.output = args[++i];
    } else if (arg == "--from" && hasValue) {
      parsed.from = args[++i];
    } else if (arg == "--include-flash") {
      parsed.includeFlash = true;
    } else if (arg == "--threads" && hasValue) {
      auto value = ParseInteger(args[++i]);
      // The range is checked on the parsed number before the cast, so -1 cannot turn into a huge
      // unsigned count.
      if (!value || *value < 1 || *value > 4) throw TUsageError();
      parsed.threads = unsigned(*value);
    } else if (parsed.project.empty() && !arg.empty() && arg[0] != '-') {
      parsed.project = arg;
    } else {
      throw TUsageError();
    }
  }
  if (parsed.project.empty() || parsed.output.empty()) throw TUsageError();
  return parsed;
}

}  // namespace

int RunBuild(const TCommandArgs& args) {
  TBuildArgs parsed = ParseBuildArgs(args);
  TSaverProject project;
  TSettings settings;
  if (!fs::is_regular_file(PathFromAnsi(parsed.project))) throw std::runtime_error("the project \"" + parsed.project + "\" does not exist");
  if (!project.LoadFromFile(parsed.project, settings)) throw std::runtime_error("cannot read the project \"" + parsed.project + "\"");
  if (project.FlashFiles.empty()) throw std::runtime_error("the project lists no movies");
  if (project.SaverName.empty()) throw std::runtime_error("the project has no saver name");

  // Created only after the project has passed its checks, and alive until the function returns,
  // because BuildPackage is given the prepared copies inside it.
  TWorkFolder work;
  project.PreparedFlashFiles = PrepareMovies(project.FlashFiles, work.path, settings.EnableMovieSound);
  TBuildOptions options{parsed.from.empty() ? ProgramFolder() : parsed.from, work.path, parsed.includeFlash, parsed.threads};
  // Progress goes to standard error, apart from any results on standard output.
  project.BuildPackage(parsed.output, settings, options, [](int percent) { std::cerr << "progress " << percent << "%\n"; });
  return 0;
}

int RunList(const TCommandArgs& args) {
  if (args.size() != 1) throw TUsageError();
  TPackageReader reader(args[0]);
  TJsonWriter json;
  json.BeginObject().Key("stubSize").Number(reader.StubSize()).Key("saverName").String(reader.SaverName());
  json.Key("entries").BeginArray();
  for (const TPackageEntry& entry : reader.Entries())
    json.BeginObject().Key("name").String(entry.name).Key("offset").Number(entry.offset).Key("size").Number(entry.size).EndObject();
  std::cout << json.EndArray().EndObject().Text() << "\n";
  return 0;
}

// Entry names come from the package: every name is checked before anything is written.
int RunExtract(const TCommandArgs& args) {
  if (args.size() != 2) throw TUsageError();
  TPackageReader reader(args[0]);
  const auto& entries = reader.Entries();
  // A separate pass before the folder is created: one bad name among many leaves nothing
  // extracted. Entries of size 0 are not written below, so their names are not tested.
  for (const TPackageEntry& entry : entries)
    if (entry.size > 0 && !IsPlainFileName(entry.name)) throw std::runtime_error("refusing the entry name \"" + entry.name + "\": not a plain file name");
  fs::create_directories(PathFromAnsi(args[1]));
  for (size_t i = 0; i < entries.size(); ++i)
    if (entries[i].size > 0) reader.ExtractEntry(i, JoinPath(args[1], entries[i].name));
  return 0;
}

int RunStubImage(const TCommandArgs& args) {
  if (args.size() != 3 || (args[2] != "--player" && args[2] != "--uninstaller")) throw TUsageError();
  TPackageReader reader(args[0]);
  // The flag is true for --player and false for --uninstaller, the only other value let through
  // above.
  reader.CopyStubImage(args[1], args[2] == "--player");
  return 0;
}
