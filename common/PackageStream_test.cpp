/*
 * Runs the compressor and the decompressor on memory buffers, without files. Compressed output
 * must equal ReferenceCompress byte for byte and inflate back to the input. Damaged input must
 * raise TFileError with a message that tells what went wrong.
 */
#include "PackageStream.h"

#include "FileError.h"
#include "TestFiles.h"

#include <gtest/gtest.h>

namespace {

std::span<const uint8_t> Bytes(const std::string& text) { return {reinterpret_cast<const uint8_t*>(text.data()), text.size()}; }

std::string Compress(const std::string& plain) {
  TMemorySource source(Bytes(plain));
  TMemorySink sink;
  uint64_t written = CompressFileToStream(source, sink);
  EXPECT_EQ(written, sink.data.size());
  return sink.data;
}

std::string Inflate(const std::string& packed) {
  TMemorySource source(Bytes(packed));
  TMemorySink sink;
  DecompressStreamToFile(source, sink);
  return sink.data;
}

}  // namespace

TEST(PackageStream, EntriesAreSingleLevel9StreamsThatRoundTrip) {
  std::string text;
  for (int i = 0; i < 200000; ++i) text += "line " + std::to_string(i % 977) + "\r\n";
  // The text is nearly 2 MB and the random data 700 KiB, both above the 256 KiB chunk, so input
  // and output buffers are refilled several times.
  const std::string cases[] = {"", "x", text, RandomBytes(700 * 1024, 7)};
  for (const std::string& plain : cases) {
    std::string packed = Compress(plain);
    // The smallest stream has a 2-byte header, a 2-byte empty block and a 4-byte checksum.
    ASSERT_GE(packed.size(), 8u);
    EXPECT_EQ(uint8_t(packed[0]), 0x78);
    EXPECT_EQ(uint8_t(packed[1]), 0xDA);
    EXPECT_EQ(packed, ReferenceCompress(plain)) << "size " << plain.size();
    EXPECT_EQ(Inflate(packed), plain);
  }
}

TEST(PackageStream, EmptySourceInflatesToNothing) { EXPECT_EQ(Inflate(""), ""); }

TEST(PackageStream, DamagedStreamsAreNamedErrors) {
  std::string good = Compress(RandomBytes(300 * 1024, 3) + std::string(100000, 'a'));
  std::string badChecksum = good;
  // Changes the stored checksum alone, so the error can only appear after all data has been
  // inflated.
  badChecksum.back() ^= 1;
  std::string badHeader = good;
  // The two header bytes must form a multiple of 31; 0x7800 does not.
  badHeader[1] = 0x00;
  // Header with the preset-dictionary flag set (0x78 0xBB is a valid FCHECK for it).
  std::string withDictionary = std::string("\x78\xBB\x00\x00\x00\x01", 6) + good.substr(2);
  struct Case { const char* what; std::string bytes; const char* message; };
  const Case cases[] = {
    {"cut short", good.substr(0, good.size() / 2), "cut short"},
    {"cut before checksum", good.substr(0, good.size() - 2), "cut short"},
    {"trailing bytes", good + "xyz", "bytes follow"},
    {"checksum", badChecksum, "Damaged"},
    {"header", badHeader, "Damaged"},
    {"dictionary", withDictionary, "dictionary"},
    {"garbage", RandomBytes(5000, 11), "Damaged"},
  };
  for (const Case& c : cases) {
    try {
      Inflate(c.bytes);
      ADD_FAILURE() << c.what << ": no error";
    } catch (const TFileError& error) {
      EXPECT_NE(std::string(error.what()).find(c.message), std::string::npos) << c.what << ": " << error.what();
    }
  }
}
