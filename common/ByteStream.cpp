#include "ByteStream.h"

#include "CodePage.h"
#include "FileError.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <random>

namespace {

constexpr size_t kCopyChunkSize = 256 * 1024;
constexpr int kTemporaryNameAttempts = 100;

// Eight hex digits from a generator of this thread's own, so writers on several threads or in
// several processes pick different names.
std::string RandomSuffix() {
  thread_local std::mt19937 random{std::random_device{}()};
  char text[9];
  std::snprintf(text, sizeof text, "%08x", unsigned(random()));
  return text;
}

}  // namespace

TFileSource::TFileSource(const std::string& fileName) : fileName(fileName) {
  errno = 0;
  in.open(fileName, std::ios::binary);
  if (!in) RaiseFileError("Cannot open", fileName);
  in.seekg(0, std::ios::end);
  std::streamoff end = in.tellg();
  in.seekg(0, std::ios::beg);
  if (!in || end < 0) RaiseFileError("Cannot read", fileName);
  size = left = uint64_t(end);
}

// A window of the file, for one package entry: reads never go past offset + length, and a
// window that does not fit inside the file is refused before anything is read.
TFileSource::TFileSource(const std::string& fileName, uint64_t offset, uint64_t length) : TFileSource(fileName) {
  if (offset > size || length > size - offset) throw TFileError("Range past the end of \"" + fileName + "\"");
  in.seekg(std::streamoff(offset), std::ios::beg);
  if (!in) RaiseFileError("Cannot read", fileName);
  left = length;
}

size_t TFileSource::Read(std::span<uint8_t> buffer) {
  size_t want = size_t(std::min<uint64_t>(buffer.size(), left));
  if (want == 0) return 0;
  errno = 0;
  in.read(reinterpret_cast<char*>(buffer.data()), std::streamsize(want));
  size_t got = size_t(in.gcount());
  if (got != want) RaiseFileError("Cannot read", fileName);
  left -= got;
  return got;
}

TFileSink::TFileSink(const std::string& fileName, bool append) : TFileSink(fileName, append ? TWriteMode::Append : TWriteMode::Replace) {}

TFileSink::TFileSink(const std::string& fileName, TWriteMode mode) : fileName(fileName) {
  errno = 0;
  out.reset(OpenForWriting(fileName, mode));
  if (!out) RaiseFileError("Cannot create", fileName);
}

TFileSink::TFileSink(std::string fileName, std::FILE* file) : fileName(std::move(fileName)), out(file, &std::fclose) {}

// A new file beside `fileName` ("<fileName>.~" and eight hex digits) that no other writer has
// chosen: a name already taken is passed over, so two writers of one target never share one.
// The caller removes it, as with any file it creates.
std::unique_ptr<TFileSink> TFileSink::CreateTemporaryBeside(const std::string& fileName) {
  for (int attempt = 1;; ++attempt) {
    std::string name = fileName + ".~" + RandomSuffix();
    errno = 0;
    if (std::FILE* file = OpenForWriting(name, TWriteMode::CreateNew)) return std::unique_ptr<TFileSink>(new TFileSink(name, file));
    if (errno != EEXIST || attempt == kTemporaryNameAttempts) RaiseFileError("Cannot create", name);
  }
}

void TFileSink::Write(std::span<const uint8_t> bytes) {
  errno = 0;
  if (!out || std::fwrite(bytes.data(), 1, bytes.size(), out.get()) != bytes.size()) RaiseFileError("Cannot write", fileName);
  written += bytes.size();
}

// Closing flushes, and a full disk often shows only here.
void TFileSink::Close() {
  if (!out) return;
  errno = 0;
  if (std::fclose(out.release()) != 0) RaiseFileError("Cannot write", fileName);
}

size_t TMemorySource::Read(std::span<uint8_t> buffer) {
  size_t count = std::min(buffer.size(), bytes.size());
  std::memcpy(buffer.data(), bytes.data(), count);
  bytes = bytes.subspan(count);
  return count;
}

uint64_t FileSizeOf(const std::string& fileName) {
  std::error_code error;
  uintmax_t size = std::filesystem::file_size(PathFromAnsi(fileName), error);
  if (error) throw TFileError("Cannot read \"" + fileName + "\": " + error.message());
  return size;
}

void CopyStream(TByteSource& source, TByteSink& target) {
  auto storage = std::make_unique_for_overwrite<uint8_t[]>(kCopyChunkSize);
  std::span<uint8_t> buffer(storage.get(), kCopyChunkSize);
  while (size_t count = source.Read(buffer)) target.Write(std::span(buffer.data(), count));
}

// Copies the bytes only: the target is a fresh writable file even when the source is read-only.
void CopyFileBytes(const std::string& source, const std::string& target) {
  TFileSource in(source);
  TFileSink out(target, false);
  CopyStream(in, out);
  out.Close();
}
