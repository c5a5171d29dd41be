#include "MovieProbe.h"

#include "ByteStream.h"
#include "CodePage.h"
#include "FileError.h"
#include "PackageStream.h"
#include "SwfTags.h"

#include <array>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <vector>

namespace {

constexpr char kMovieSignature[3] = {'F', 'W', 'S'};
constexpr char kCompressedSignature[3] = {'C', 'W', 'S'};
constexpr uint64_t kProjectorTrailerSize = 8;
// The frame rectangle: a 5-bit field width, then four fields of up to 31 bits.
constexpr size_t kMaxRectBytes = (5 + 4 * 31 + 7) / 8;
constexpr uint64_t kMovieHeaderSize = 8;

// StartSound's flags byte with only "stop" set.
constexpr uint8_t kSoundInfoStop = 0x20;

bool ReadAt(std::istream& in, uint64_t offset, void* buffer, size_t count) {
  in.clear();
  in.seekg(std::streamoff(offset), std::ios::beg);
  in.read(static_cast<char*>(buffer), std::streamsize(count));
  return in && size_t(in.gcount()) == count;
}

std::optional<uint64_t> SizeOf(const std::string& fileName) {
  std::error_code error;
  if (!std::filesystem::is_regular_file(PathFromAnsi(fileName), error)) return std::nullopt;
  uintmax_t size = std::filesystem::file_size(PathFromAnsi(fileName), error);
  if (error) return std::nullopt;
  return size;
}

struct TProjectorMovie {
  uint64_t offset;
  uint64_t length;
};

// The movie appended to a projector: its length sits in the last 4 bytes, the movie itself
// ends 8 bytes before the end of the file. The signature must lie inside the movie: a length
// below 3 would find it in the trailer and take an empty movie for one.
std::optional<TProjectorMovie> FindProjectorMovie(const std::string& fileName) {
  auto size = SizeOf(fileName);
  if (!size || *size < kProjectorTrailerSize) return std::nullopt;
  std::ifstream in(fileName, std::ios::binary);
  uint8_t lengthBytes[4];
  if (!in || !ReadAt(in, *size - 4, lengthBytes, 4)) return std::nullopt;
  uint64_t length = uint64_t(lengthBytes[0]) | uint64_t(lengthBytes[1]) << 8 | uint64_t(lengthBytes[2]) << 16 | uint64_t(lengthBytes[3]) << 24;
  if (length < sizeof kMovieSignature || *size < length + kProjectorTrailerSize) return std::nullopt;
  uint64_t offset = *size - length - kProjectorTrailerSize;
  char signature[3];
  if (!ReadAt(in, offset, signature, 3) || std::memcmp(signature, kMovieSignature, 3) != 0) return std::nullopt;
  return TProjectorMovie{offset, length};
}

// Signed fields of any width up to 31 bits, most significant bit first.
class TBitReader {
public:
  explicit TBitReader(const uint8_t* bytes) : bytes(bytes) {}
  uint32_t Unsigned(unsigned width) {
    uint32_t value = 0;
    for (unsigned i = 0; i < width; ++i, ++position) value = (value << 1) | ((bytes[position / 8] >> (7 - position % 8)) & 1);
    return value;
  }
  int32_t Signed(unsigned width) {
    if (width == 0) return 0;
    uint32_t value = Unsigned(width);
    if (value & (uint32_t(1) << (width - 1))) return int32_t(int64_t(value) - (int64_t(1) << width));
    return int32_t(value);
  }

private:
  const uint8_t* bytes;
  size_t position = 0;
};

size_t RectBytes(uint8_t firstByte) { return (5 + 4 * (firstByte >> 3) + 7) / 8; }

struct TTagHeader {
  uint16_t code;
  uint64_t bodyStart;
  uint64_t length;
  bool isLong;
};

std::optional<TTagHeader> ReadTagHeader(std::istream& in, uint64_t position, uint64_t end) {
  uint8_t bytes[6];
  if (position + 2 > end || !ReadAt(in, position, bytes, 2)) return std::nullopt;
  uint16_t word = uint16_t(bytes[0] | bytes[1] << 8);
  TTagHeader tag{uint16_t(word >> 6), position + 2, uint64_t(word & 0x3F), false};
  if (tag.length == 0x3F) {
    if (position + 6 > end || !ReadAt(in, position + 2, bytes + 2, 4)) return std::nullopt;
    tag.length = uint64_t(bytes[2]) | uint64_t(bytes[3]) << 8 | uint64_t(bytes[4]) << 16 | uint64_t(bytes[5]) << 24;
    tag.bodyStart = position + 6;
    tag.isLong = true;
  }
  return tag;
}

bool WriteAt(std::ostream& out, uint64_t offset, const void* bytes, size_t count) {
  out.seekp(std::streamoff(offset), std::ios::beg);
  out.write(static_cast<const char*>(bytes), std::streamsize(count));
  return bool(out);
}

// Only the code changes; the length bits and the header's short or long form stay.
bool Recode(std::fstream& file, uint64_t position, uint16_t word, uint16_t code) {
  uint16_t recoded = uint16_t(code << 6 | (word & 0x3F));
  uint8_t bytes[2] = {uint8_t(recoded), uint8_t(recoded >> 8)};
  return WriteAt(file, position, bytes, 2);
}

// Walks the tag list and patches sound tags in place. Sprites are walked through an explicit
// stack, each one only inside its own body: a damaged sprite cannot make the walk revisit tags or
// recurse without bound.
void MuteTags(std::fstream& file, uint64_t start, uint64_t fileSize) {
  struct TList {
    uint64_t position;
    uint64_t end;
  };
  std::vector<TList> lists{{start, fileSize}};
  while (!lists.empty()) {
    TList& list = lists.back();
    auto tag = ReadTagHeader(file, list.position, list.end);
    if (!tag || tag->code == kTagEnd) {
      lists.pop_back();
      continue;
    }
    uint64_t headerPosition = list.position, listEnd = list.end;
    uint64_t bodyEnd = tag->bodyStart + tag->length;
    list.position = bodyEnd;
    uint16_t word = uint16_t(tag->code << 6 | (tag->isLong ? 0x3F : tag->length));
    switch (tag->code) {
      case kTagStartSound:
        // Only a flags byte inside the tag and inside the list being walked: a byte past a sprite's
        // end belongs to the tags after the sprite.
        if (tag->length >= 3 && tag->bodyStart + 3 <= listEnd && !WriteAt(file, tag->bodyStart + 2, &kSoundInfoStop, 1)) return;
        break;
      case kTagDefineButtonSound:
        if (!Recode(file, headerPosition, word, kTagMutedButtonSound)) return;
        break;
      case kTagSoundStreamBlock:
        if (!Recode(file, headerPosition, word, kTagMutedStreamBlock)) return;
        break;
      case kTagDefineSprite:
        // The sprite's own tags begin after its id and frame count.
        lists.push_back({tag->bodyStart + 4, std::min(bodyEnd, listEnd)});
        break;
      default:
        break;
    }
  }
}

}  // namespace

bool IsMovieFile(const std::string& fileName) {
  std::ifstream in(fileName, std::ios::binary);
  char signature[3];
  return in && ReadAt(in, 0, signature, 3) && std::memcmp(signature, kMovieSignature, 3) == 0;
}

bool IsProjectorFile(const std::string& fileName) { return FindProjectorMovie(fileName).has_value(); }

// Writes nothing unless the file is a projector; a copy that fails half way is removed.
void ExtractProjectorMovie(const std::string& projectorFile, const std::string& movieFile) {
  auto movie = FindProjectorMovie(projectorFile);
  if (!movie) return;
  try {
    TFileSource source(projectorFile, movie->offset, movie->length);
    TFileSink target(movieFile, false);
    CopyStream(source, target);
    target.Close();
  } catch (...) {
    std::error_code error;
    std::filesystem::remove(PathFromAnsi(movieFile), error);
    throw;
  }
}

namespace {

// A fresh copy is always writable (a read-only source does not pass its attribute on), so
// muting it works.
std::string PrepareCopy(const std::string& targetFile, bool soundEnabled, const auto& makeCopy) {
  std::error_code error;
  std::filesystem::remove(PathFromAnsi(targetFile), error);
  if (error) throw TFileError("Cannot replace \"" + targetFile + "\": " + error.message());
  makeCopy();
  if (!soundEnabled) MuteMovieCopy(targetFile);
  return targetFile;
}

}  // namespace

std::string PrepareMovieCopy(const std::string& sourceFile, const std::string& targetFile, bool soundEnabled) {
  return PrepareCopy(targetFile, soundEnabled, [&] { CopyFileBytes(sourceFile, targetFile); });
}

std::string PrepareProjectorCopy(const std::string& sourceFile, const std::string& targetFile, bool soundEnabled) {
  return PrepareCopy(targetFile, soundEnabled, [&] { ExtractProjectorMovie(sourceFile, targetFile); });
}

// Patches in place and never changes the file's length; a file that is not an uncompressed
// movie, or cannot be opened for writing, is left alone.
void MuteMovie(const std::string& fileName) noexcept {
  try {
    auto size = SizeOf(fileName);
    if (!size) return;
    std::fstream file(fileName, std::ios::in | std::ios::out | std::ios::binary);
    uint8_t header[kMovieHeaderSize + 1];
    if (!file || !ReadAt(file, 0, header, sizeof header) || std::memcmp(header, kMovieSignature, 3) != 0) return;
    // Frame rate and frame count follow the rectangle.
    uint64_t tagsStart = kMovieHeaderSize + RectBytes(header[kMovieHeaderSize]) + 4;
    MuteTags(file, tagsStart, *size);
  } catch (...) {
  }
}

namespace {

// A compressed movie becomes the same movie uncompressed: the header's version and length stay
// (the length always counts the uncompressed bytes), the body is inflated. Written beside and
// renamed over, so a damaged stream leaves the file as it was.
void UncompressMovie(const std::string& fileName) {
  uint8_t header[kMovieHeaderSize];
  {
    std::ifstream in(fileName, std::ios::binary);
    if (!in || !ReadAt(in, 0, header, sizeof header) || std::memcmp(header, kCompressedSignature, 3) != 0) return;
  }
  std::unique_ptr<TFileSink> out = TFileSink::CreateTemporaryBeside(fileName);
  std::string temporary = out->FileName();
  try {
    std::memcpy(header, kMovieSignature, 3);
    out->Write(header);
    {
      TFileSource body(fileName, kMovieHeaderSize, FileSizeOf(fileName) - kMovieHeaderSize);
      DecompressStreamToFile(body, *out);
    }  // closed before the rename: an open file cannot be replaced on Windows
    out->Close();
    out.reset();
    std::filesystem::rename(PathFromAnsi(temporary), PathFromAnsi(fileName));
  } catch (...) {
    out.reset();
    std::remove(temporary.c_str());
    throw;
  }
}

}  // namespace

// A prepared copy is the program's own file, so a compressed one may be rewritten uncompressed
// first: muting patches sound tags in place, and those of a compressed movie are out of its reach.
// A copy whose compressed body is damaged keeps its bytes, as a file that is no movie does.
void MuteMovieCopy(const std::string& fileName) noexcept {
  try {
    UncompressMovie(fileName);
  } catch (...) {
    return;
  }
  MuteMovie(fileName);
}

void ReadMovieFrameRect(const std::string& fileName, TMovieRect& rect) {
  std::ifstream in(fileName, std::ios::binary);
  std::array<uint8_t, kMovieHeaderSize + kMaxRectBytes> header{};
  if (!in || !ReadAt(in, 0, header.data(), kMovieHeaderSize + 1) || std::memcmp(header.data(), kMovieSignature, 3) != 0) return;
  size_t rectBytes = RectBytes(header[kMovieHeaderSize]);
  if (!ReadAt(in, kMovieHeaderSize, header.data() + kMovieHeaderSize, rectBytes)) return;
  TBitReader bits(header.data() + kMovieHeaderSize);
  unsigned width = bits.Unsigned(5);
  int32_t xMin = bits.Signed(width), xMax = bits.Signed(width), yMin = bits.Signed(width), yMax = bits.Signed(width);
  // Twips to pixels, truncating toward zero as integer division does.
  rect = TMovieRect{xMin / 20, yMin / 20, xMax / 20, yMax / 20};
}

// Window colours are 0x00BBGGRR; the movie control takes red and blue the other way round.
uint32_t ColorToFlashColor(uint32_t color) {
  return (color & 0xFF00FF00u) | (color & 0xFFu) << 16 | (color >> 16 & 0xFFu);
}
