/*
 * Moves bytes between files and memory through two small interfaces. CopyStream pulls from a
 * source until Read returns 0 and hands each piece to the sink's Write. File failures come out as
 * TFileError. A file sink needs an explicit Close before its output counts as complete.
 */
#pragma once
#include "FileOpen.h"

#include <cstdint>
#include <cstdio>
#include <fstream>
#include <memory>
#include <span>
#include <string>

// Where stream loops read from and write to, so one loop serves files, memory and tests.
class TByteSource {
public:
  virtual ~TByteSource() = default;
  virtual size_t Read(std::span<uint8_t> buffer) = 0;  // 0 only at the end; throws on error
};

class TByteSink {
public:
  virtual ~TByteSink() = default;
  virtual void Write(std::span<const uint8_t> bytes) = 0;  // all or throw
};

class TFileSource : public TByteSource {
public:
  explicit TFileSource(const std::string& fileName);
  TFileSource(const std::string& fileName, uint64_t offset, uint64_t length);
  size_t Read(std::span<uint8_t> buffer) override;
  // The whole file's size even for a window: 100 for a 100-byte file opened at offset 10 with
  // length 20.
  uint64_t Size() const { return size; }

private:
  std::string fileName;
  std::ifstream in;
  uint64_t size = 0;
  uint64_t left = 0;
};

class TFileSink : public TByteSink {
public:
  TFileSink(const std::string& fileName, bool append);
  TFileSink(const std::string& fileName, TWriteMode mode);
  static std::unique_ptr<TFileSink> CreateTemporaryBeside(const std::string& fileName);
  void Write(std::span<const uint8_t> bytes) override;
  // The destructor closes too but drops any error; a Write after Close throws.
  void Close();
  uint64_t Written() const { return written; }
  const std::string& FileName() const { return fileName; }

private:
  TFileSink(std::string fileName, std::FILE* file);
  std::string fileName;
  std::unique_ptr<std::FILE, int (*)(std::FILE*)> out{nullptr, &std::fclose};
  // Counts from 0 in append mode too, leaving out what the file already held.
  uint64_t written = 0;
};

class TMemorySource : public TByteSource {
public:
  // Keeps a view, not a copy, so the bytes must outlive the source.
  explicit TMemorySource(std::span<const uint8_t> bytes) : bytes(bytes) {}
  size_t Read(std::span<uint8_t> buffer) override;

private:
  std::span<const uint8_t> bytes;
};

class TMemorySink : public TByteSink {
public:
  void Write(std::span<const uint8_t> bytes) override { data.append(reinterpret_cast<const char*>(bytes.data()), bytes.size()); }
  std::string data;
};

uint64_t FileSizeOf(const std::string& fileName);
void CopyFileBytes(const std::string& source, const std::string& target);
void CopyStream(TByteSource& source, TByteSink& target);
