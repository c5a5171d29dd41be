/*
 * Checks the movie functions against movies built byte by byte in memory. Small builders stack up:
 * packed rectangles and tags go into Movie, and the result is written to a folder of the test's
 * own, passed through the function under test and compared with the expected bytes or values.
 * Muting tests build the loud and the quiet movie with the same builders, so a stray change to any
 * other byte shows up. The case tables reuse one file name, so each case overwrites the file of
 * the one before.
 */
#include "MovieProbe.h"

#include "TestFiles.h"

#include <gtest/gtest.h>
#include <zlib.h>

namespace fs = std::filesystem;

namespace {

std::string LE16(uint16_t value) { return {char(value), char(value >> 8)}; }
std::string LE32(uint32_t value) { return LE16(uint16_t(value)) + LE16(uint16_t(value >> 16)); }

// The frame rectangle as the format packs it: a 5-bit width, four signed fields, zero padding.
std::string Rect(unsigned width, int32_t xMin, int32_t xMax, int32_t yMin, int32_t yMax) {
  std::vector<bool> bits;
  // Highest bit first. A negative value keeps its low bits in two's complement: -100 in 12 bits is
  // 4096 - 100 = 3996, or 0xF9C.
  auto put = [&](uint32_t value, unsigned count) {
    for (unsigned i = count; i-- > 0;) bits.push_back((value >> i) & 1);
  };
  put(width, 5);
  for (int32_t v : {xMin, xMax, yMin, yMax}) put(uint32_t(v), width);
  // Rounded up to whole bytes: width 15 takes 5 + 4 * 15 = 65 bits, so 9 bytes, the last 7 bits
  // staying zero.
  std::string bytes((bits.size() + 7) / 8, '\0');
  for (size_t i = 0; i < bits.size(); ++i)
    if (bits[i]) bytes[i / 8] |= char(0x80 >> (i % 8));
  return bytes;
}

// The low 6 bits of the first word hold the length, and 0x3F there announces a 4-byte length after
// it. A body of 62 bytes is therefore the longest the short form can carry; longForm forces the
// long form on a smaller one.
std::string Tag(uint16_t code, const std::string& body, bool longForm = false) {
  if (!longForm && body.size() < 0x3F) return LE16(uint16_t(code << 6 | body.size())) + body;
  return LE16(uint16_t(code << 6 | 0x3F)) + LE32(uint32_t(body.size())) + body;
}

// The length field counts the whole uncompressed file: 8 header bytes, the rectangle, 4 bytes of
// frame rate and count, and the tags. With the default 9-byte rectangle the tags start at offset
// 21.
std::string Movie(const std::string& tags, const std::string& rect = Rect(15, 0, 11000, 0, 8000), const char* signature = "FWS") {
  std::string header = std::string(signature, 3) + "\x06" + LE32(uint32_t(8 + rect.size() + 4 + tags.size()));
  return header + rect + LE16(0x0C00) + LE16(1) + tags;
}

// The two words before the inner tags are the sprite's id and frame count, the 4 bytes the walk
// skips before it reads tags.
std::string Sprite(const std::string& tags) { return Tag(39, LE16(7) + LE16(1) + tags); }

// Sprites inside sprites, each ending in a sound block after its inner sprite: deep enough that
// a walk keeping one call frame per level would run out of stack.
std::string NestedSprites(size_t levels, uint16_t streamCode) {
  const std::string sound = Tag(streamCode, "s");
  std::vector<std::string> headers(levels);
  size_t inner = 0;
  // Lengths are worked out from the innermost sprite outward, because each body contains the next
  // one. With a 3-byte sound tag the innermost body is 4 + 0 + 3 = 7 bytes and the sprite 13; the
  // one around it has a body of 4 + 13 + 3 = 20 and is 26 in all.
  for (size_t i = levels; i-- > 0;) {
    uint32_t body = uint32_t(4 + inner + sound.size());
    headers[i] = LE16(39 << 6 | 0x3F) + LE32(body) + LE16(1) + LE16(1);
    inner = 6 + body;
  }
  std::string bytes;
  bytes.reserve(inner);
  // All headers come first, outermost in front, then one sound tag per level, each closing the
  // innermost sprite still open.
  for (const std::string& header : headers) bytes += header;
  for (size_t i = 0; i < levels; ++i) bytes += sound;
  return bytes;
}

TMovieRect RectOf(const std::string& fileName) {
  // Starts as all zeros, so a file the reader rejects gives an empty rectangle, which is what the
  // failure cases expect.
  TMovieRect rect;
  ReadMovieFrameRect(fileName, rect);
  return rect;
}

std::string MutedBytes(const std::string& folder, const std::string& movie) {
  std::string file = folder + "/Café € m.swf";  // a name in the system code page, not ASCII
  WriteFileText(file, movie);
  MuteMovie(file);
  return ReadFileText(file);
}

// The same movie with its body deflated, as the movie format compresses it.
std::string Compressed(const std::string& movie) {
  std::string body = movie.substr(8);
  uLongf size = compressBound(uLong(body.size()));
  std::string packed(size, '\0');
  if (compress2(reinterpret_cast<Bytef*>(packed.data()), &size, reinterpret_cast<const Bytef*>(body.data()), uLong(body.size()), 9) != Z_OK)
    throw std::runtime_error("compress2 failed");
  // The version and length bytes are copied unchanged, since the length counts uncompressed bytes.
  // compress2 has lowered size from the upper bound to the bytes really written, so the unused end
  // of the buffer is cut off.
  return "CWS" + movie.substr(3, 5) + packed.substr(0, size);
}

}  // namespace

TEST(MovieProbe, FrameRectangle) {
  std::string folder = FreshTestFolder("probe_rect");
  struct Case { const char* what; std::string bytes; TMovieRect expected; };
  // Coordinates are divided by 20 and truncated toward zero: 11000 gives 550, and -119 gives -5,
  // not -6. Width 31 fills 5 + 4 * 31 = 129 bits, or 17 bytes, the largest rectangle the reader
  // has room for. The cut file holds only 4 of its 9 rectangle bytes.
  const Case cases[] = {
    {"550 x 400", Movie("", Rect(15, 0, 11000, 0, 8000)), {0, 0, 550, 400}},
    {"width 0 is one byte", Movie("", Rect(0, 0, 0, 0, 0)), {0, 0, 0, 0}},
    {"negative Xmin", Movie("", Rect(12, -100, 2000, -119, 40)), {-5, -5, 100, 2}},
    {"widest fields", Movie("", Rect(31, -1073741824, 1073741823, 0, 21)), {-53687091, 0, 53687091, 1}},
    {"compressed movie", Movie("", Rect(15, 0, 11000, 0, 8000), "CWS"), {}},
    {"lower-case signature", Movie("", Rect(15, 0, 11000, 0, 8000), "fws"), {}},
    {"cut inside the rectangle", Movie("", Rect(15, 0, 11000, 0, 8000)).substr(0, 12), {}},
    {"header only", "FWS\x06\x10\x00\x00\x00", {}},
    {"empty", "", {}},
  };
  for (const Case& c : cases) {
    std::string file = folder + "/m.swf";
    WriteFileText(file, c.bytes);
    EXPECT_EQ(RectOf(file), c.expected) << c.what;
  }
  EXPECT_EQ(Rect(0, 0, 0, 0, 0).size(), 1u);
  EXPECT_EQ(RectOf(folder + "/missing.swf"), TMovieRect{});
}

TEST(MovieProbe, ProjectorTrailer) {
  std::string folder = FreshTestFolder("probe_projector");
  const std::string player = "MZ player program" + std::string(40, '\0');
  const std::string movie = Movie(Tag(19, "sound") + Tag(1, ""));
  struct Case { const char* what; std::string bytes; bool projector; };
  // The movie is looked for at file size - 8 - length. A length one too small lands on the "W" and
  // fails the signature check; one too large would start before the file. 0xFFFFFFFF is added in
  // 64 bits, so the sum cannot wrap and pass the size check. In the 8-byte file with length 0,
  // offset 0 holds "FWS", so only the minimum length rejects it.
  const Case cases[] = {
    {"projector", player + movie + "abcd" + LE32(uint32_t(movie.size())), true},
    {"movie alone before the trailer", movie + "abcd" + LE32(uint32_t(movie.size())), true},
    {"compressed movie", player + Movie("", Rect(1, 0, 0, 0, 0), "CWS") + "abcd" + LE32(uint32_t(movie.size())), false},
    {"length past the start", movie + "abcd" + LE32(uint32_t(movie.size() + 1)), false},
    {"length that overflows", player + movie + "abcd" + LE32(0xFFFFFFFF), false},
    {"length off by one", player + movie + "abcd" + LE32(uint32_t(movie.size() - 1)), false},
    {"seven bytes", "FWSabcd", false},
    {"empty movie with the signature in the trailer", "FWS\x06" + LE32(0), false},
    {"plain program", player, false},
  };
  for (const Case& c : cases) {
    std::string exe = folder + "/p.exe", out = folder + "/out.swf";
    WriteFileText(exe, c.bytes);
    // Extraction writes nothing for a file that is no projector, so output left by an earlier case
    // would be mistaken for this one's.
    fs::remove(out);
    EXPECT_EQ(IsProjectorFile(exe), c.projector) << c.what;
    ExtractProjectorMovie(exe, out);
    EXPECT_EQ(fs::exists(out), c.projector) << c.what;
    if (c.projector) {
      EXPECT_EQ(ReadFileText(out), movie) << c.what;
    }
  }
  EXPECT_FALSE(IsProjectorFile(folder + "/missing.exe"));
  // A folder has no size to read a trailer from, so it is turned down before being opened.
  EXPECT_FALSE(IsProjectorFile(folder));
}

// Every sound tag the walk knows, at the top level and inside a sprite, in both header forms.
TEST(MovieProbe, MuteRecodesSoundTagsInPlace) {
  std::string folder = FreshTestFolder("probe_mute");
  const std::string block(10, 'b'), longBlock(70, 'L'), other = Tag(26, "place");
  // Both versions come from one layout, so they can differ only in the stream and button codes and
  // in the flags byte of the start-sound tags.
  auto movie = [&](bool muted) {
    uint16_t stream = muted ? 555 : 19, button = muted ? 666 : 17;
    // The flags byte follows the 2-byte sound id. It is replaced as a whole, 0x11 becoming 0x20,
    // while the bytes after it stay.
    std::string startSound = LE16(3) + char(muted ? 0x20 : 0x11) + "rest";
    std::string spriteTags = Tag(stream, block) + Tag(15, startSound) + Tag(1, "") + Tag(0, "");
    // The 2-byte block in long form checks that a small length does not turn the header into a
    // short one. The last tag keeps code 19 in both versions, because the walk stops at the end
    // tag before it.
    return Movie(Tag(9, "\xff\xff\xff") + Tag(stream, block) + Tag(stream, longBlock) + Tag(stream, "xy", true) + other +
                 Tag(button, "btn") + Tag(15, startSound) + Sprite(spriteTags) + Tag(stream, block) + Tag(0, "") +
                 Tag(19, "after the end tag"));
  };
  const std::string loud = movie(false), quiet = movie(true);
  ASSERT_EQ(loud.size(), quiet.size());
  EXPECT_EQ(MutedBytes(folder, loud), quiet);
  // The walk does not act on codes 555 and 666, and writing 0x20 over 0x20 has no effect.
  EXPECT_EQ(MutedBytes(folder, quiet), quiet) << "muting twice changes nothing";
  // Worked by hand to check the builder itself: 19 << 6 | 10 is 0x04CA, stored low byte first, and
  // 555 << 6 | 10 is 0x8ACA. Only the code bits differ; the low 6 bits, 0x3F for the long block,
  // are the same.
  EXPECT_EQ(Tag(19, block).substr(0, 2), "\xCA\x04");
  EXPECT_EQ(Tag(555, block).substr(0, 2), "\xCA\x8A");
  EXPECT_EQ(Tag(19, longBlock).substr(0, 2), "\xFF\x04");
  EXPECT_EQ(Tag(555, longBlock).substr(0, 2), "\xFF\x8A");
}

TEST(MovieProbe, MuteLeavesOtherFilesAndDamageAlone) {
  std::string folder = FreshTestFolder("probe_mute_damage");
  // Sprites that claim only their id and frame count, each followed by sound: an unbounded walk
  // would go over the tail again for every sprite.
  std::string shortSprites;
  // Each sprite body is just its 4 fixed bytes, so its tag list ends where it starts and is
  // dropped at once; the sound tag after it belongs to the outer list.
  for (int i = 0; i < 60; ++i) shortSprites += Tag(39, LE16(1) + LE16(1)) + Tag(19, "s");
  struct Case { const char* what; std::string bytes; std::string expected; };
  // MuteMovie does not inflate, so the compressed movie is unchanged. A tag whose body runs past
  // the file is still recoded, since only its complete header is touched, while a cut long header
  // ends the walk. In the sprite case the flags byte would fall on the second header byte of the
  // tag after the sprite.
  const Case cases[] = {
    {"compressed movie keeps its sound", Movie(Tag(19, "s"), Rect(1, 0, 0, 0, 0), "CWS"), Movie(Tag(19, "s"), Rect(1, 0, 0, 0, 0), "CWS")},
    {"tag longer than the file", Movie(Tag(19, "abc") + Tag(19, std::string(30, 'x')).substr(0, 12)),
     Movie(Tag(555, "abc") + Tag(555, std::string(30, 'x')).substr(0, 12))},
    {"long header cut short", Movie(Tag(19, "a") + LE16(19 << 6 | 0x3F) + "\x01"), Movie(Tag(555, "a") + LE16(19 << 6 | 0x3F) + "\x01")},
    {"start sound without its flags byte", Movie(Tag(15, "\x01\x00") + Tag(1, "")), Movie(Tag(15, "\x01\x00") + Tag(1, ""))},
    {"start sound cut before its flags byte", Movie(Tag(15, "\x01\x00\x11").substr(0, 4)), Movie(Tag(15, "\x01\x00\x11").substr(0, 4))},
    {"start sound running past its sprite", Movie(Tag(39, LE16(1) + LE16(1) + LE16(15 << 6 | 3) + "\x01") + Tag(1, "")),
     Movie(Tag(39, LE16(1) + LE16(1) + LE16(15 << 6 | 3) + "\x01") + Tag(1, ""))},
    {"start sound running past its sprite", Movie(Tag(39, LE16(1) + LE16(1) + LE16(15 << 6 | 3) + "\x01") + Tag(1, "")),
     Movie(Tag(39, LE16(1) + LE16(1) + LE16(15 << 6 | 3) + "\x01") + Tag(1, ""))},
    {"header only", "FWS\x06\x10\x00\x00\x00\x78", "FWS\x06\x10\x00\x00\x00\x78"},
    {"empty", "", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(MutedBytes(folder, c.bytes), c.expected) << c.what;

  // Each level takes 13 bytes, so this is a movie of about 650,000 bytes, and every one of its
  // 50,000 sound tags must be recoded.
  EXPECT_EQ(MutedBytes(folder, Movie(NestedSprites(50000, 19))), Movie(NestedSprites(50000, 555)));
  std::string mutedShort;
  for (int i = 0; i < 60; ++i) mutedShort += Tag(39, LE16(1) + LE16(1)) + Tag(555, "s");
  EXPECT_EQ(MutedBytes(folder, Movie(shortSprites)), Movie(mutedShort));
  // Muting a missing file must neither throw nor create it.
  MuteMovie(folder + "/missing.swf");
  EXPECT_FALSE(fs::exists(folder + "/missing.swf"));
}

// A prepared copy that is compressed is made uncompressed, then muted; a copy whose compressed body
// is damaged, or that is no movie, keeps its bytes.
TEST(MovieProbe, MuteCopyUncompressesACompressedMovie) {
  std::string folder = FreshTestFolder("probe_mute_copy");
  const std::string loud = Movie(Tag(19, "block") + Tag(15, LE16(3) + "\x11") + Tag(1, "") + Tag(0, ""));
  const std::string quiet = Movie(Tag(555, "block") + Tag(15, LE16(3) + "\x20") + Tag(1, "") + Tag(0, ""));
  std::string cutShort = Compressed(loud);
  // A zlib stream ends in a 4-byte checksum, so losing 6 bytes also removes the end of the
  // compressed data.
  cutShort.resize(cutShort.size() - 6);
  struct Case { const char* what; std::string bytes; std::string expected; };
  // Bytes after the end of the compressed stream count as damage too, so that copy stays
  // compressed and keeps its sound.
  const Case cases[] = {
    {"compressed", Compressed(loud), quiet},
    {"uncompressed", loud, quiet},
    {"compressed body cut short", cutShort, cutShort},
    {"compressed body followed by other bytes", Compressed(loud) + "tail", Compressed(loud) + "tail"},
    {"no movie", "just text", "just text"},
  };
  for (const Case& c : cases) {
    std::string file = folder + "/Café € copy.swf";
    WriteFileText(file, c.bytes);
    MuteMovieCopy(file);
    EXPECT_EQ(ReadFileText(file), c.expected) << c.what;
    // The inflated movie is first written to a temporary file beside the copy. One entry in the
    // folder shows that it was renamed over the copy or removed.
    EXPECT_EQ(std::distance(fs::directory_iterator(PathFromAnsi(folder)), fs::directory_iterator()), 1) << c.what << ": a file was left beside";
  }
}

// A read-only source gives a writable copy, so muting works; an existing target is replaced.
TEST(MovieProbe, PreparedCopies) {
  std::string folder = FreshTestFolder("probe_prepare");
  const std::string loud = Movie(Tag(19, "snd") + Tag(1, "")), quiet = Movie(Tag(555, "snd") + Tag(1, ""));
  std::string source = folder + "/source.swf", projector = folder + "/projector.exe", target = folder + "/TmpFlash0.swf";
  WriteFileText(source, loud);
  WriteFileText(projector, "MZ" + loud + "abcd" + LE32(uint32_t(loud.size())));
  fs::permissions(source, fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
  struct Case { bool projector; bool sound; const std::string& expected; };
  const Case cases[] = {{false, true, loud}, {false, false, quiet}, {true, true, loud}, {true, false, quiet}};
  for (const Case& c : cases) {
    // Far longer than the movie, so old content not fully replaced would show as a tail of x.
    WriteFileText(target, std::string(5000, 'x'));
    std::string result = c.projector ? PrepareProjectorCopy(projector, target, c.sound) : PrepareMovieCopy(source, target, c.sound);
    EXPECT_EQ(result, target);
    EXPECT_EQ(ReadFileText(target), c.expected) << c.projector << c.sound;
    EXPECT_NE(fs::status(target).permissions() & fs::perms::owner_write, fs::perms::none);
  }
  // Windows refuses to delete a read-only file, so the source is made writable again before the
  // test ends.
  fs::permissions(source, fs::perms::owner_all);
}

TEST(MovieProbe, ColorSwapsRedAndBlue) {
  // The lowest byte 0x56 and the third byte 0x12 change places, while 0x34 between them stays. The
  // swap undoes itself when applied twice, and the top byte passes through.
  EXPECT_EQ(ColorToFlashColor(0x00123456), 0x00563412u);
  EXPECT_EQ(ColorToFlashColor(0xFF00FF00), 0xFF00FF00u);
  EXPECT_EQ(ColorToFlashColor(ColorToFlashColor(0x00ABCDEF)), 0x00ABCDEFu);
}
