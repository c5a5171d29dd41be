#include "AddFilesThread.h"

#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <stdexcept>
#include <utility>

#include "ByteStream.h"
#include "CodePage.h"
#include "FileError.h"
#include "FileOpen.h"
#include "MovieProbe.h"
#include "PathUtil.h"
#include "TextUtil.h"

namespace {

constexpr char kLineBreak[] = "\r\n";

bool FileExists(const std::string& fileName) {
  std::error_code error;
  return std::filesystem::is_regular_file(PathFromAnsi(fileName), error);
}

std::string Quoted(const TInvalidFile& file) {
  std::string text = "\"" + file.FileName + "\"";
  if (!file.Reason.empty()) text += " (" + file.Reason + ")";
  return text;
}

}  // namespace

bool TAddedBatch::Put(TAddedMovie movie) {
  std::lock_guard lock(mutex);
  movies.push_back(std::move(movie));
  return movies.size() == 1;
}

std::vector<TAddedMovie> TAddedBatch::Take() {
  std::lock_guard lock(mutex);
  return std::exchange(movies, {});
}

// Files in order: a missing file, a file of another kind or an .exe without a movie is invalid;
// any ".swf" file is taken as it is. A copy that cannot be made is reported with its reason
// instead of being listed as a copy that does not exist, and the files after it still go on.
std::vector<TInvalidFile> TAddFilesThread::Execute(std::stop_token stop) const {
  std::vector<TInvalidFile> invalid;
  for (const std::string& fileName : Files) {
    if (stop.stop_requested()) break;
    std::string extension = ExtractFileExt(fileName);
    int isProjector = SameText(extension, ".exe") ? 1 : 0;
    bool movie = FileExists(fileName) && (SameText(extension, ".swf") || (isProjector && IsProjectorFile(fileName)));
    if (!movie) {
      invalid.push_back({fileName, {}});
      continue;
    }
    try {
      auto flash = Prepare(fileName, isProjector);
      if (OnAdded) OnAdded({fileName, std::move(flash)});
    } catch (const std::exception& error) {
      invalid.push_back({fileName, error.what()});
    }
  }
  return invalid;
}

// The copy's number is taken and the counter raised in one step, so no two workers of one run
// try the same name; the name is then claimed by creating the file new, so a file that is
// already there (another program's copy in the same work folder) is passed over, never replaced.
std::string TAddFilesThread::ClaimCopyName() const {
  for (;;) {
    std::string name = PreparedCopyName(WorkFolder, (*CopyCounter)++);
    errno = 0;
    if (std::FILE* file = OpenForWriting(name, TWriteMode::CreateNew)) {
      std::fclose(file);
      return name;
    }
    if (errno != EEXIST) RaiseFileError("Cannot create", name);
  }
}

// The copy is written into the claimed file; one that fails half way goes with its entry-to-be.
std::shared_ptr<TPlayingFlash> TAddFilesThread::Prepare(const std::string& fileName, int isProjector) const {
  auto flash = std::make_shared<TPlayingFlash>(isProjector, ClaimCopyName());
  if (isProjector)
    ExtractProjectorMovie(fileName, flash->PreparedFile);
  else
    CopyFileBytes(fileName, flash->PreparedFile);
  if (!SoundEnabled) MuteMovieCopy(flash->PreparedFile);
  return flash;
}

// One invalid file: "File:", its name in quotes, "is not …"; several: "Files:", the names
// separated by ", ", "are not …". Lines end in CR LF.
std::string InvalidFilesMessage(const std::vector<TInvalidFile>& files) {
  if (files.size() == 1) return "File:" + std::string(kLineBreak) + Quoted(files[0]) + kLineBreak + "is not a valid shockwav flash.";
  std::string text = "Files:";
  for (size_t i = 0; i < files.size(); ++i) {
    text += kLineBreak + Quoted(files[i]);
    if (i + 1 < files.size()) text += ", ";
  }
  return text + kLineBreak + "are not valid shockwav flash.";
}
