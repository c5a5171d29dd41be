#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <stop_token>
#include <string>
#include <string_view>
#include <vector>

class TFileSink;

// Readers take offsets and sizes as signed 32-bit values, so a package stays below 2^31 bytes.
inline constexpr uint64_t kPackageSizeLimit = uint64_t(1) << 31;
// Tens of thousands of entries fit; the cap keeps a reader's memory bounded whatever the trailer
// claims, and keeps the package's last byte (the top byte of the directory length) at 0.
inline constexpr uint64_t kDirectorySizeLimit = uint64_t(1) << 20;

struct TPackageEntry {
  std::string name;
  uint32_t offset = 0;
  uint32_t size = 0;
};

// One entry to pack: the file to compress, or no file for an optional entry left out (size 0).
struct TEntrySource {
  std::string name;
  std::string fileName;
};

class TPackageWriter {
public:
  TPackageWriter(const std::string& fileName, const std::string& stubFile, uint64_t sizeLimit = kPackageSizeLimit);
  ~TPackageWriter();
  TPackageWriter(const TPackageWriter&) = delete;
  TPackageWriter& operator=(const TPackageWriter&) = delete;

  // A stop request makes the writer raise TFileError at its next block of data.
  void StopOn(std::stop_token token) { stop = std::move(token); }
  void AddEntries(const std::vector<TEntrySource>& entries, unsigned threads, const std::function<void(size_t)>& onEntry = {});
  void Finish(std::string_view saverName);
  uint64_t Length() const { return length; }

private:
  class TLimitedSink;
  void AddEntry(const TEntrySource& entry);
  void AddEntriesInParallel(const std::vector<TEntrySource>& entries, unsigned threads, const std::function<void(size_t)>& onEntry);
  void Record(std::string_view name, uint64_t offset, uint64_t size);
  void CheckLimit(uint64_t newLength) const;

  std::string fileName;
  uint64_t sizeLimit;
  std::unique_ptr<TFileSink> out;
  uint64_t length = 0;
  std::vector<std::string> lines;
  bool finished = false;
  std::stop_token stop;
};

class TPackageReader {
public:
  explicit TPackageReader(const std::string& fileName);
  uint32_t StubSize() const { return stubSize; }
  const std::string& SaverName() const { return saverName; }
  const std::vector<TPackageEntry>& Entries() const { return entries; }
  void ExtractEntry(size_t index, const std::string& targetFile) const;
  void CopyStubImage(const std::string& targetFile, bool playerMode) const;

private:
  void ParseDirectory(std::string_view text, uint64_t directoryOffset);
  [[noreturn]] void Invalid(const std::string& what) const;

  std::string fileName;
  uint32_t stubSize = 0;
  std::string saverName;
  std::vector<TPackageEntry> entries;
};

void AppendModeMarker(const std::string& fileName, bool playerMode);
void CheckSaverName(std::string_view saverName);
std::vector<std::string> SplitDirectoryLines(std::string_view text);
