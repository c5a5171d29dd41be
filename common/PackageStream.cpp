#include "PackageStream.h"

#include "FileError.h"

#include <memory>
#include <zlib.h>

namespace {

// zlib's notes: larger buffers are faster; this keeps two of them well inside the memory budget.
constexpr size_t kChunkSize = 256 * 1024;

// Package entries are fixed to these parameters; they are spelled out, never left to defaults.
constexpr int kLevel = 9;
constexpr int kWindowBits = 15;
constexpr int kMemoryLevel = 8;

std::string ZlibReason(const z_stream& stream, int code) {
  return stream.msg ? stream.msg : zError(code);
}

// One owner per z_stream, so every exit path ends it.
class TDeflater {
public:
  TDeflater() {
    int code = deflateInit2(&stream, kLevel, Z_DEFLATED, kWindowBits, kMemoryLevel, Z_DEFAULT_STRATEGY);
    if (code != Z_OK) throw TFileError("Cannot start compression: " + ZlibReason(stream, code));
  }
  ~TDeflater() { deflateEnd(&stream); }
  TDeflater(const TDeflater&) = delete;
  TDeflater& operator=(const TDeflater&) = delete;
  z_stream stream{};
};

class TInflater {
public:
  TInflater() {
    int code = inflateInit2(&stream, kWindowBits);
    if (code != Z_OK) throw TFileError("Cannot start decompression: " + ZlibReason(stream, code));
  }
  ~TInflater() { inflateEnd(&stream); }
  TInflater(const TInflater&) = delete;
  TInflater& operator=(const TInflater&) = delete;
  z_stream stream{};
};

}  // namespace

// zpipe's loop: read a chunk, deflate until the output buffer is no longer full, write, repeat.
// An empty source still gives a whole stream (header, empty block, checksum). Returns the number
// of compressed bytes written.
uint64_t CompressFileToStream(TByteSource& source, TByteSink& target) {
  // Left uninitialised: every byte is written before it is read.
  auto inBuffer = std::make_unique_for_overwrite<uint8_t[]>(kChunkSize), outBuffer = std::make_unique_for_overwrite<uint8_t[]>(kChunkSize);
  std::span<uint8_t> in(inBuffer.get(), kChunkSize), out(outBuffer.get(), kChunkSize);
  TDeflater deflater;
  z_stream& z = deflater.stream;
  uint64_t written = 0;
  int flush = Z_NO_FLUSH;
  do {
    size_t count = source.Read(in);
    flush = count == 0 ? Z_FINISH : Z_NO_FLUSH;
    z.next_in = in.data();
    z.avail_in = uInt(count);
    do {
      z.next_out = out.data();
      z.avail_out = uInt(out.size());
      int code = deflate(&z, flush);
      if (code == Z_STREAM_ERROR) throw TFileError("Compression failed: " + ZlibReason(z, code));
      size_t produced = out.size() - z.avail_out;
      if (produced) target.Write(std::span(out.data(), produced));
      written += produced;
    } while (z.avail_out == 0);
  } while (flush != Z_FINISH);
  return written;
}

// Inflates one zlib stream that must fill the source exactly. An empty source is an entry that
// was not included and writes nothing. Damage is reported by what went wrong; whatever was
// written before is the caller's to discard.
void DecompressStreamToFile(TByteSource& source, TByteSink& target) {
  // Left uninitialised: every byte is written before it is read.
  auto inBuffer = std::make_unique_for_overwrite<uint8_t[]>(kChunkSize), outBuffer = std::make_unique_for_overwrite<uint8_t[]>(kChunkSize);
  std::span<uint8_t> in(inBuffer.get(), kChunkSize), out(outBuffer.get(), kChunkSize);
  size_t count = source.Read(in);
  if (count == 0) return;
  TInflater inflater;
  z_stream& z = inflater.stream;
  int code = Z_OK;
  while (true) {
    z.next_in = in.data();
    z.avail_in = uInt(count);
    do {
      z.next_out = out.data();
      z.avail_out = uInt(out.size());
      code = inflate(&z, Z_NO_FLUSH);
      if (code == Z_NEED_DICT) throw TFileError("Damaged compressed data: the stream asks for a preset dictionary");
      if (code == Z_DATA_ERROR) throw TFileError("Damaged compressed data: " + ZlibReason(z, code));
      if (code == Z_MEM_ERROR) throw TFileError("Out of memory while decompressing");
      size_t produced = out.size() - z.avail_out;
      if (produced) target.Write(std::span(out.data(), produced));
    } while (z.avail_out == 0 && code != Z_STREAM_END);
    if (code == Z_STREAM_END) break;
    count = source.Read(in);
    if (count == 0) throw TFileError("Damaged compressed data: the stream is cut short");
  }
  if (z.avail_in != 0 || source.Read(in) != 0)
    throw TFileError("Damaged compressed data: bytes follow the end of the stream");
}
