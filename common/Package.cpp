#include "Package.h"

#include "ByteStream.h"
#include "CodePage.h"
#include "FileError.h"
#include "PackageStream.h"
#include "PathUtil.h"
#include "TextUtil.h"

#include <algorithm>
#include <charconv>
#include <condition_variable>
#include <cstdio>
#include <exception>
#include <filesystem>
#include <mutex>
#include <optional>
#include <thread>
#include <zlib.h>

namespace {

// An entry compressed ahead of its turn waits here: in memory up to this size, then in a
// temporary file of a unique name beside the package, so a few entries in flight stay inside the
// memory budget.
constexpr size_t kSpoolMemory = 8 * 1024 * 1024;
constexpr unsigned kMaxThreads = 4;

void ThrowIfStopped(const std::stop_token& stop) {
  if (stop.stop_requested()) throw TFileError("The package was not finished: its build was stopped");
}

std::string SizeText(uint64_t bytes) { return IntToStr((long long)bytes) + " bytes"; }

std::string LimitMessage(const std::string& fileName, uint64_t sizeLimit) {
  return "Cannot write \"" + fileName + "\": the package would reach " + SizeText(sizeLimit) +
         ", and a package must stay below that size";
}

class TEntrySpool : public TByteSink {
public:
  TEntrySpool(uint64_t sizeLimit, const std::string& packageName, const std::stop_token& stop)
      : sizeLimit(sizeLimit), packageName(packageName), stop(stop) {}
  ~TEntrySpool() override {
    spill.reset();
    if (!spillName.empty()) std::remove(spillName.c_str());
  }

  void Write(std::span<const uint8_t> bytes) override {
    ThrowIfStopped(stop);
    size += bytes.size();
    if (size >= sizeLimit) throw TFileError(LimitMessage(packageName, sizeLimit));
    if (!spill && memory.size() + bytes.size() <= kSpoolMemory) {
      memory.append(reinterpret_cast<const char*>(bytes.data()), bytes.size());
      return;
    }
    if (!spill) {
      spill = TFileSink::CreateTemporaryBeside(packageName);
      spillName = spill->FileName();
    }
    spill->Write(bytes);
  }

  // The memory part is reserved once, as large as the entry can need within the budget: a
  // buffer grown by doubling would pass the budget (up to twice it) and hold old and new at once.
  void Reserve(uint64_t sourceSize) {
    uLong bounded = uLong(std::min<uint64_t>(sourceSize, kSpoolMemory));
    memory.reserve(size_t(std::min<uint64_t>(compressBound(bounded), kSpoolMemory)));
  }

  void Seal() {
    if (spill) spill->Close();
  }

  void AppendTo(TByteSink& target) {
    target.Write(std::span(reinterpret_cast<const uint8_t*>(memory.data()), memory.size()));
    if (!spillName.empty()) {
      TFileSource in(spillName);
      CopyStream(in, target);
    }
  }

  uint64_t Size() const { return size; }

private:
  std::string spillName;
  uint64_t sizeLimit;
  const std::string& packageName;
  const std::stop_token& stop;
  std::string memory;
  std::unique_ptr<TFileSink> spill;
  uint64_t size = 0;
};

void CompressEntry(const TEntrySource& entry, TByteSink& target) {
  TFileSource source(entry.fileName);
  CompressFileToStream(source, target);
}

void SpoolEntry(const TEntrySource& entry, TEntrySpool& spool) {
  TFileSource source(entry.fileName);
  spool.Reserve(source.Size());
  CompressFileToStream(source, spool);
}

std::optional<int32_t> ParseDirectoryNumber(std::string_view text) {
  int32_t value = 0;
  auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (text.empty() || error != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return value;
}

int32_t ReadInt32LE(const uint8_t* bytes) {
  return int32_t(uint32_t(bytes[0]) | uint32_t(bytes[1]) << 8 | uint32_t(bytes[2]) << 16 | uint32_t(bytes[3]) << 24);
}

void WriteUInt32LE(uint8_t* bytes, uint32_t value) {
  for (int i = 0; i < 4; ++i) bytes[i] = uint8_t(value >> (8 * i));
}

}  // namespace

// Counts the package's length on every write, so a growing entry stops at the size limit
// instead of after it.
class TPackageWriter::TLimitedSink : public TByteSink {
public:
  explicit TLimitedSink(TPackageWriter& writer) : writer(writer) {}
  void Write(std::span<const uint8_t> bytes) override {
    ThrowIfStopped(writer.stop);
    writer.CheckLimit(writer.length + bytes.size());
    writer.out->Write(bytes);
    writer.length += bytes.size();
  }

private:
  TPackageWriter& writer;
};

// The package starts as a copy of the stub; an existing file of that name is replaced. It is
// held open exclusively from the stub copy to the trailer, so no other writer mixes in.
TPackageWriter::TPackageWriter(const std::string& fileName, const std::string& stubFile, uint64_t sizeLimit)
    : fileName(fileName), sizeLimit(sizeLimit) {
  TFileSource stub(stubFile);
  CheckLimit(stub.Size());
  out = std::make_unique<TFileSink>(fileName, TWriteMode::ReplaceExclusive);
  try {
    CopyStream(stub, *out);
  } catch (...) {
    out.reset();
    std::error_code error;
    std::filesystem::remove(PathFromAnsi(fileName), error);
    throw;
  }
  length = stub.Size();
}

// A package without its directory and trailer cannot be installed; it is removed rather than
// left behind looking like a finished build.
TPackageWriter::~TPackageWriter() {
  if (finished) return;
  out.reset();
  std::error_code error;
  std::filesystem::remove(PathFromAnsi(fileName), error);
}

void TPackageWriter::CheckLimit(uint64_t newLength) const {
  if (newLength >= sizeLimit) throw TFileError(LimitMessage(fileName, sizeLimit));
}

void TPackageWriter::Record(std::string_view name, uint64_t offset, uint64_t size) {
  lines.emplace_back(name);
  lines.push_back(IntToStr((long long)offset));
  lines.push_back(IntToStr((long long)size));
}

void TPackageWriter::AddEntry(const TEntrySource& entry) {
  uint64_t offset = length;
  if (!entry.fileName.empty()) {
    TLimitedSink sink(*this);
    CompressEntry(entry, sink);
  }
  Record(entry.name, offset, length - offset);
}

// Entries go in directory order; with more than one thread they are compressed ahead of their
// turn and appended in order. Each entry is its own zlib stream, so the bytes are the same as
// with one thread.
void TPackageWriter::AddEntries(const std::vector<TEntrySource>& entries, unsigned threads, const std::function<void(size_t)>& onEntry) {
  if (threads > 1 && entries.size() > 1) {
    AddEntriesInParallel(entries, std::min(threads, kMaxThreads), onEntry);
    return;
  }
  for (size_t i = 0; i < entries.size(); ++i) {
    AddEntry(entries[i]);
    if (onEntry) onEntry(i);
  }
}

void TPackageWriter::AddEntriesInParallel(const std::vector<TEntrySource>& entries, unsigned threads, const std::function<void(size_t)>& onEntry) {
  struct TSlot {
    std::unique_ptr<TEntrySpool> spool;
    std::exception_ptr error;
    bool done = false;
  };
  std::vector<TSlot> slots(entries.size());
  std::mutex mutex;
  std::condition_variable changed;
  size_t nextToStart = 0, nextToAppend = 0;
  bool stopping = false;

  // A worker runs at most `threads` entries ahead of the one being appended, which bounds
  // the spools alive at once.
  auto work = [&] {
    while (true) {
      size_t index;
      {
        std::unique_lock lock(mutex);
        changed.wait(lock, [&] { return stopping || nextToStart >= entries.size() || nextToStart < nextToAppend + threads; });
        if (stopping || nextToStart >= entries.size()) return;
        index = nextToStart++;
      }
      std::unique_ptr<TEntrySpool> spool;
      std::exception_ptr error;
      try {
        spool = std::make_unique<TEntrySpool>(sizeLimit, fileName, stop);
        if (!entries[index].fileName.empty()) SpoolEntry(entries[index], *spool);
        spool->Seal();
      } catch (...) {
        error = std::current_exception();
      }
      std::lock_guard lock(mutex);
      slots[index].spool = std::move(spool);
      slots[index].error = error;
      slots[index].done = true;
      changed.notify_all();
    }
  };

  std::vector<std::jthread> workers;
  auto stop = [&] {
    {
      std::lock_guard lock(mutex);
      stopping = true;
    }
    changed.notify_all();
    workers.clear();
  };
  for (unsigned t = 0; t < threads; ++t) workers.emplace_back(work);
  try {
    for (size_t i = 0; i < entries.size(); ++i) {
      std::unique_ptr<TEntrySpool> spool;
      {
        std::unique_lock lock(mutex);
        changed.wait(lock, [&] { return slots[i].done; });
        if (slots[i].error) std::rethrow_exception(slots[i].error);
        spool = std::move(slots[i].spool);
      }
      uint64_t offset = length;
      if (!entries[i].fileName.empty()) {
        TLimitedSink sink(*this);
        spool->AppendTo(sink);
      }
      Record(entries[i].name, offset, length - offset);
      spool.reset();
      {
        std::lock_guard lock(mutex);
        nextToAppend = i + 1;
      }
      changed.notify_all();
      if (onEntry) onEntry(i);
    }
  } catch (...) {
    stop();
    throw;
  }
  stop();
}

// The directory text (every line ends in CR LF, the saver name last), then its offset and
// length as the trailer.
void TPackageWriter::Finish(std::string_view saverName) {
  CheckSaverName(saverName);
  std::string text;
  for (const std::string& line : lines) text += line + "\r\n";
  text += std::string(saverName) + "\r\n";
  if (text.size() >= kDirectorySizeLimit) throw TFileError("Cannot write \"" + fileName + "\": the entry directory would reach " + SizeText(kDirectorySizeLimit));
  uint64_t directoryOffset = length;
  CheckLimit(directoryOffset + text.size() + 8);
  uint8_t trailer[8];
  WriteUInt32LE(trailer, uint32_t(directoryOffset));
  WriteUInt32LE(trailer + 4, uint32_t(text.size()));
  out->Write(std::span(reinterpret_cast<const uint8_t*>(text.data()), text.size()));
  out->Write(trailer);
  length += text.size() + 8;
  out->Close();
  finished = true;
}

// CR LF ends a line, and so does a lone CR or LF; text after the last line end is a last line.
std::vector<std::string> SplitDirectoryLines(std::string_view text) {
  std::vector<std::string> lines;
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find_first_of("\r\n", start);
    if (end == std::string_view::npos) end = text.size();
    lines.emplace_back(text.substr(start, end - start));
    if (end + 1 < text.size() && text[end] == '\r' && text[end + 1] == '\n') ++end;
    start = end + 1;
  }
  return lines;
}

// The package is outside input: every number in the trailer and the directory is checked
// against the file before anything is read through it.
TPackageReader::TPackageReader(const std::string& fileName) : fileName(fileName) {
  TFileSource file(fileName);
  uint64_t size = file.Size();
  if (size < 8) Invalid("it is too short to hold a package trailer");
  uint8_t trailer[8];
  TFileSource trailerSource(fileName, size - 8, 8);
  if (trailerSource.Read(trailer) != 8) Invalid("its trailer cannot be read");
  int32_t directoryOffset = ReadInt32LE(trailer), directoryLength = ReadInt32LE(trailer + 4);
  if (directoryOffset < 0) Invalid("the directory offset in the trailer is negative");
  if (directoryLength < 0) Invalid("the directory length in the trailer is negative");
  if (uint64_t(directoryOffset) + uint64_t(directoryLength) > size - 8)
    Invalid("the directory named by the trailer runs past the end of the file or into the trailer");
  if (uint64_t(directoryLength) >= kDirectorySizeLimit) Invalid("the directory reaches the limit of " + SizeText(kDirectorySizeLimit));
  std::string text(size_t(directoryLength), '\0');
  TFileSource directory(fileName, uint64_t(directoryOffset), uint64_t(directoryLength));
  if (directoryLength > 0 && directory.Read(std::span(reinterpret_cast<uint8_t*>(text.data()), text.size())) != text.size())
    Invalid("its directory cannot be read");
  ParseDirectory(text, uint64_t(directoryOffset));
}

void TPackageReader::ParseDirectory(std::string_view text, uint64_t directoryOffset) {
  std::vector<std::string> lines = SplitDirectoryLines(text);
  constexpr size_t kFixedEntries = 3;
  if (lines.size() < 3 * kFixedEntries + 1)
    Invalid("the directory has " + IntToStr((long long)lines.size()) + " lines, too few for its fixed entries and the saver name");
  if ((lines.size() - 1) % 3 != 0)
    Invalid("the directory has " + IntToStr((long long)lines.size()) + " lines, which is not three per entry and the saver name");
  auto number = [&](size_t line, const std::string& what) {
    auto value = ParseDirectoryNumber(lines[line]);
    std::string where = "directory line " + IntToStr((long long)line) + " (" + what + ")";
    if (!value) Invalid(where + " is not a number");
    if (*value < 0) Invalid(where + " is negative");
    return uint32_t(*value);
  };
  for (size_t line = 0; line + 1 < lines.size(); line += 3) {
    const std::string& name = lines[line];
    TPackageEntry entry{name, number(line + 1, "offset of \"" + name + "\""), number(line + 2, "size of \"" + name + "\"")};
    if (uint64_t(entry.offset) + entry.size > directoryOffset)
      Invalid("entry \"" + entry.name + "\" lies outside the entry area before the directory");
    entries.push_back(std::move(entry));
  }
  stubSize = entries[0].offset;
  saverName = lines.back();
  if (!IsPlainFileName(saverName)) Invalid("its saver name \"" + saverName + "\" cannot be used as a file name");
}

void TPackageReader::Invalid(const std::string& what) const {
  throw TFileError("\"" + fileName + "\" is not a valid package: " + what);
}

// The target is truncated first; when the entry turns out damaged it is left empty, so no
// half-inflated file passes for a good one.
void TPackageReader::ExtractEntry(size_t index, const std::string& targetFile) const {
  if (index >= entries.size()) throw TFileError("\"" + fileName + "\" has no entry number " + IntToStr((long long)index));
  const TPackageEntry& entry = entries[index];
  TFileSink target(targetFile, false);
  try {
    TFileSource source(fileName, entry.offset, entry.size);
    DecompressStreamToFile(source, target);
    target.Close();
  } catch (const TFileError& error) {
    try {
      target.Close();
    } catch (const TFileError&) {
    }
    TFileSink empty(targetFile, false);
    empty.Close();
    throw TFileError("Entry \"" + entry.name + "\" of \"" + fileName + "\": " + error.what());
  }
}

// The saver program and the uninstaller are the stub image plus the marker byte; a failed copy
// is removed instead of leaving a program that cannot run.
void TPackageReader::CopyStubImage(const std::string& targetFile, bool playerMode) const {
  try {
    TFileSource source(fileName, 0, stubSize);
    TFileSink target(targetFile, false);
    CopyStream(source, target);
    target.Close();
    AppendModeMarker(targetFile, playerMode);
  } catch (...) {
    std::error_code error;
    std::filesystem::remove(PathFromAnsi(targetFile), error);
    throw;
  }
}

// The saver name becomes the name of the saver's own files (".scr", ".ini", the desktop shortcut)
// and of its uninstall key, so the builder, the package reader and the installer all hold it to
// the one plain-name check.
void CheckSaverName(std::string_view saverName) {
  if (!IsPlainFileName(saverName)) throw TFileError("The screen saver name \"" + std::string(saverName) + "\" cannot be used as a file name");
}

void AppendModeMarker(const std::string& fileName, bool playerMode) {
  std::error_code error;
  if (!std::filesystem::is_regular_file(PathFromAnsi(fileName), error)) throw TFileError("Cannot open \"" + fileName + "\": the file does not exist");
  TFileSink out(fileName, true);
  const uint8_t marker = playerMode ? 1 : 0;
  out.Write(std::span(&marker, 1));
  out.Close();
}
