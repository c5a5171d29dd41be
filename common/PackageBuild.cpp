#include "PackageBuild.h"

#include "ByteStream.h"
#include "CodePage.h"
#include "FileError.h"
#include "Package.h"
#include "PathUtil.h"
#include "SaverProject.h"
#include "TextUtil.h"

#include <filesystem>

namespace {

constexpr char kDescriptionEntry[] = "Setup.dat";
constexpr char kTemporaryDescription[] = "Project.Ini";
constexpr char kTemporaryMpegLibrary[] = "tmpmpegdll.dll";

// The build's temporary files are removed however it ends.
class TTemporaryFiles {
public:
  ~TTemporaryFiles() {
    for (const std::string& file : files) Remove(file);
  }
  std::string Add(std::string file) {
    Remove(file);
    files.push_back(file);
    return file;
  }
  static void Remove(const std::string& file) {
    std::error_code error;
    std::filesystem::remove(PathFromAnsi(file), error);
  }

private:
  std::vector<std::string> files;
};

}  // namespace

// Writes the package: the stub, then Setup.dat, mpegdll.dll, Flash.bpk (size 0 when left
// out), the prepared movies and the music in list order, the directory and the trailer.
// Progress advances once for the stub and once per entry, by 100 div (M + K + 6) each time, so
// it never reaches 100. Raises at the first error or stop request; the unfinished package is
// then removed.
bool TSaverProject::BuildPackage(const std::string& fileName, const TSettings& settings, const TBuildOptions& options,
                                 const TBuildProgress& onProgress, std::stop_token stop) const {
  CheckSaverName(SaverName);
  const int step = int(100 / (PreparedFlashFiles.size() + MusicFiles.size() + 6));
  int position = 0;
  auto report = [&] {
    position += step;
    if (onProgress) onProgress(position);
  };

  TTemporaryFiles temporary;
  TPackageWriter writer(fileName, JoinPath(options.programFolder, kStubFileName));
  writer.StopOn(std::move(stop));
  report();

  // A description left behind by an earlier build would keep list keys this project no
  // longer has, so it is written fresh.
  const std::string description = temporary.Add(JoinPath(options.workFolder, kTemporaryDescription));
  if (!WriteDescription(description, settings)) throw TFileError("Cannot write the saver description \"" + description + "\"");
  const std::string mpegLibrary = temporary.Add(JoinPath(options.workFolder, kTemporaryMpegLibrary));
  CopyFileBytes(JoinPath(options.programFolder, kMpegLibraryFileName), mpegLibrary);

  std::vector<TEntrySource> entries = {
    {kDescriptionEntry, description},
    {kMpegLibraryFileName, mpegLibrary},
    {kFlashControlFileName, options.includeFlash ? JoinPath(options.programFolder, kFlashControlFileName) : std::string()},
  };
  for (size_t i = 0; i < PreparedFlashFiles.size(); ++i)
    entries.push_back({"Flash" + IntToStr((long long)i) + ".swf", PreparedFlashFiles[i]});
  for (size_t j = 0; j < MusicFiles.size(); ++j)
    entries.push_back({"Music" + IntToStr((long long)j) + ExtractFileExt(MusicFiles[j]), MusicFiles[j]});

  writer.AddEntries(entries, options.threads, [&](size_t index) {
    if (index == 0) TTemporaryFiles::Remove(description);
    if (index == 1) TTemporaryFiles::Remove(mpegLibrary);
    report();
  });
  writer.Finish(SaverName);
  return true;
}
