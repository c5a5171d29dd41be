/*
 * Checks the package format from both sides. Packages made by TPackageWriter are compared with
 * bytes assembled by hand and read back with TPackageReader, while hand-made broken packages go
 * straight to the reader. Other tests make the writer fail or stop midway, on one thread and on
 * several, and check that neither the package nor its spool files remain. The fixture gives each
 * test a folder with a 32-byte stub and an output path.
 */
#include "Package.h"

#include "FileError.h"
#include "TestFiles.h"

#include <gtest/gtest.h>

namespace fs = std::filesystem;

namespace {

// A stand-in for the stub program: a few bytes ending in zero fill, as the real one does.
const std::string kStub = std::string("MZ fake stub program", 20) + std::string(12, '\0');

// Least significant byte first, as the trailer stores its numbers: 0x01020304 becomes 04 03 02 01.
// A negative value cast to uint32_t keeps its bit pattern, so -1 gives four FF bytes.
std::string LE32(uint32_t value) {
  std::string bytes(4, '\0');
  for (int i = 0; i < 4; ++i) bytes[i] = char(value >> (8 * i));
  return bytes;
}

struct TFixture {
  std::string folder, stub, output;
  explicit TFixture(const std::string& name) : folder(FreshTestFolder(name)) {
    stub = (fs::path(folder) / "Installer.bpk").string();
    output = (fs::path(folder) / "out.exe").string();
    WriteFileText(stub, kStub);
  }
  std::string File(const std::string& name, const std::string& content) const {
    std::string path = (fs::path(folder) / name).string();
    WriteFileText(path, content);
    return path;
  }
};

// Raw package bytes from parts, for the reader's malformed cases.
std::string RawPackage(const std::string& body, const std::string& directory, int64_t d, int64_t l) {
  return body + directory + LE32(uint32_t(d)) + LE32(uint32_t(l));
}

// Fills in a truthful trailer: the directory starts where the body ends and has its real length.
// Cases that need a false trailer use the overload above.
std::string RawPackage(const std::string& body, const std::string& directory) {
  return RawPackage(body, directory, int64_t(body.size()), int64_t(directory.size()));
}

// The writer's spools (".~" files) never outlive it, however it ends.
void ExpectNoSpoolsIn(const std::string& folder) {
  for (const auto& item : fs::directory_iterator(PathFromAnsi(folder)))
    EXPECT_EQ(AnsiFromPath(item.path()).find(".~"), std::string::npos) << AnsiFromPath(item.path());
}

}  // namespace

// The whole package, byte for byte: stub, entries back to back, directory in CR LF lines with
// the saver name last, then D and L. Flash left out: size 0 and the same offset as the first
// movie; the music entry keeps its extension's case.
TEST(Package, LayoutByteForByte) {
  TFixture f("package_layout");
  // The song is empty on purpose, to compare with the Flash control that is left out. In the movie
  // the \x06 escape ends at the m, which is not a hex digit.
  const std::string setup = "[Settings]\r\nMovieSize=1\r\n", dll = std::string(3000, 'd'), movie = "FWS\x06movie", song = "";
  std::vector<TEntrySource> entries = {
    {"Setup.dat", f.File("Project.Ini", setup)},
    {"mpegdll.dll", f.File("tmpmpegdll.dll", dll)},
    {"Flash.bpk", ""},
    {"Flash0.swf", f.File("a.swf", movie)},
    {"Music0.MP3", f.File("song.MP3", song)},
  };
  {
    // The inner block destroys the writer before the file is read back.
    TPackageWriter writer(f.output, f.stub);
    writer.AddEntries(entries, 1);
    writer.Finish("My Saver = best");
  }
  // The third item is an empty string, not a compressed empty file, because an entry left out
  // contributes no bytes at all.
  std::string packed[] = {ReferenceCompress(setup), ReferenceCompress(dll), "", ReferenceCompress(movie), ReferenceCompress(song)};
  std::string body = kStub, directory;
  for (size_t i = 0; i < entries.size(); ++i) {
    // The directory line must be built before the entry is appended: body.size() is then the
    // entry's own offset, 32 for the first one right after the stub.
    directory += entries[i].name + "\r\n" + std::to_string(body.size()) + "\r\n" + std::to_string(packed[i].size()) + "\r\n";
    body += packed[i];
  }
  directory += "My Saver = best\r\n";
  std::string expected = RawPackage(body, directory);
  std::string actual = ReadFileText(f.output);
  ASSERT_EQ(actual, expected);
  EXPECT_EQ(actual.back(), '\0');
  EXPECT_GT(packed[4].size(), 0u) << "an empty file still gives a whole stream";

  std::vector<std::string> lines = SplitDirectoryLines(directory);
  ASSERT_EQ(lines.size(), 3u * 5 + 1);
  EXPECT_EQ(lines[8], "0");
  EXPECT_EQ(lines[7], lines[10]);
  EXPECT_EQ(lines[1], std::to_string(kStub.size()));

  TPackageReader reader(f.output);
  EXPECT_EQ(reader.StubSize(), kStub.size());
  EXPECT_EQ(reader.SaverName(), "My Saver = best");
  ASSERT_EQ(reader.Entries().size(), 5u);
  EXPECT_EQ(reader.Entries()[4].name, "Music0.MP3");
  const std::string plain[] = {setup, dll, "", movie, song};
  for (size_t i = 0; i < entries.size(); ++i) {
    std::string target = f.folder + "/extracted" + std::to_string(i);
    reader.ExtractEntry(i, target);
    EXPECT_EQ(ReadFileText(target), plain[i]) << entries[i].name;
  }
}

TEST(Package, StubImageGetsTheModeMarker) {
  TFixture f("package_stub_image");
  {
    TPackageWriter writer(f.output, f.stub);
    writer.AddEntries({{"Setup.dat", f.File("s", "x")}, {"mpegdll.dll", f.File("m", "y")}, {"Flash.bpk", ""}, {"Flash0.swf", f.File("f", "z")}}, 1);
    writer.Finish("S");
  }
  TPackageReader reader(f.output);
  for (bool player : {true, false}) {
    std::string target = f.folder + (player ? "/S.scr" : "/Uninstall.exe");
    // The target starts out longer than the image, so a copy that did not truncate it would leave
    // old bytes behind the marker.
    WriteFileText(target, std::string(100000, 'o'));
    reader.CopyStubImage(target, player);
    // The image is the 32 stub bytes plus one more byte, 1 for player mode and 0 otherwise.
    EXPECT_EQ(ReadFileText(target), kStub + char(player ? 1 : 0));
  }
  // Appending must not create the file: a missing target is an error and stays missing.
  EXPECT_NE(ErrorOf([&] { AppendModeMarker(f.folder + "/missing.exe", true); }), "");
  EXPECT_FALSE(fs::exists(f.folder + "/missing.exe"));
}

// Entries compressed on several threads are appended in directory order with the same bytes;
// the large one passes through the temporary spill file, which is gone afterwards.
TEST(Package, ThreadsGiveIdenticalBytes) {
  TFixture f("package_threads");
  // The sizes are uneven so that with several threads later entries can be ready before the 9 MiB
  // one. The list also holds an entry left out and an empty file, which must keep their places
  // too.
  std::vector<TEntrySource> entries = {
    {"Setup.dat", f.File("s", "[Settings]\r\n")},
    {"mpegdll.dll", f.File("m", RandomBytes(9 * 1024 * 1024, 1))},
    {"Flash.bpk", ""},
    {"Flash0.swf", f.File("f0", std::string(2 * 1024 * 1024, 'q'))},
    {"Flash1.swf", f.File("f1", "")},
    {"Music0.mp3", f.File("m0", RandomBytes(100000, 2))},
  };
  std::string reference;
  for (unsigned threads : {1u, 2u, 4u}) {
    std::vector<size_t> reported;
    {
      TPackageWriter writer(f.output, f.stub);
      writer.AddEntries(entries, threads, [&](size_t index) { reported.push_back(index); });
      writer.Finish("Threads");
    }
    // The callback follows directory order on any number of threads and also fires for the entry
    // without a file.
    EXPECT_EQ(reported, (std::vector<size_t>{0, 1, 2, 3, 4, 5}));
    std::string bytes = ReadFileText(f.output);
    // The first pass runs on one thread and sets the bytes that the passes with two and four
    // threads must repeat.
    if (reference.empty()) reference = bytes;
    EXPECT_EQ(bytes, reference) << threads << " threads";
  }
  ExpectNoSpoolsIn(f.folder);
}

// A failed build leaves no package and no temporary files behind, on one thread or several.
TEST(Package, FailuresRemoveTheUnfinishedPackage) {
  TFixture f("package_failures");
  std::string big = f.File("big", RandomBytes(400, 5));
  std::string small = f.File("small", "abc");
  struct Case { const char* what; std::vector<TEntrySource> entries; uint64_t limit; std::string saverName; const char* message; };
  // For the directory limit, "abc" packs to 11 bytes, so stub and entry end at 43, below the limit
  // of 63. The directory lines take 11 + 4 + 4 + 3 = 22 bytes, which reaches 65 even before the
  // trailer. In the last case the entry name alone is as long as the directory limit.
  const Case cases[] = {
    {"missing source", {{"Setup.dat", small}, {"mpegdll.dll", f.folder + "/nope.dll"}}, kPackageSizeLimit, "S", "nope.dll"},
    {"entry reaches the limit", {{"Setup.dat", small}, {"mpegdll.dll", big}}, 300, "S", "package would reach 300 bytes"},
    {"directory reaches the limit", {{"Setup.dat", small}}, kStub.size() + 11 + 20, "S", "package would reach"},
    {"saver name with a line break", {{"Setup.dat", small}}, kPackageSizeLimit, "two\r\nlines", "cannot be used as a file name"},
    {"directory too large", {{std::string(kDirectorySizeLimit, 'n'), small}}, kPackageSizeLimit, "S", "entry directory would reach"},
  };
  for (unsigned threads : {1u, 2u}) {
    for (const Case& c : cases) {
      // The writer replaces an existing package, so after a failure the old one is gone as well.
      // This holds even for a bad saver name, which the writer itself checks only in Finish, after
      // the entries are written.
      WriteFileText(f.output, "old package");
      std::string message = ErrorOf([&] {
        // The writer lives inside the lambda, so its destructor has run by the time the error
        // message is returned and the file checks below see the final state.
        TPackageWriter writer(f.output, f.stub, c.limit);
        writer.AddEntries(c.entries, threads);
        writer.Finish(c.saverName);
      });
      EXPECT_NE(message.find(c.message), std::string::npos) << c.what << ": " << message;
      EXPECT_FALSE(fs::exists(f.output)) << c.what;
    }
  }
  // A missing stub is already refused by the constructor, before any entry is added.
  EXPECT_NE(ErrorOf([&] { TPackageWriter writer(f.output, f.folder + "/NoStub.bpk"); }).find("NoStub.bpk"), std::string::npos);
  ExpectNoSpoolsIn(f.folder);
}

// A stop request made while the writer works ends it at its next block of data, on one thread or
// several: the unfinished package and the spools are removed, the error says why.
TEST(Package, AStopRequestEndsTheWriterAndRemovesThePackage) {
  TFixture f("package_stop");
  std::vector<TEntrySource> entries = {
    {"Setup.dat", f.File("s", "[Settings]\r\n")},
    {"mpegdll.dll", f.File("m", RandomBytes(12 * 1024 * 1024, 3))},
    {"Flash0.swf", f.File("f0", RandomBytes(100000, 4))},
  };
  for (unsigned threads : {1u, 2u}) {
    // A stop request cannot be taken back, so each pass needs its own source.
    std::stop_source stop;
    std::vector<size_t> reported;
    std::string message = ErrorOf([&] {
      TPackageWriter writer(f.output, f.stub);
      writer.StopOn(stop.get_token());
      // The stop is requested from the report of entry 0. The next entry is 12 MiB of random data,
      // about 48 chunks of 256 KiB, so the writer still has many blocks at which to notice it, and
      // entry 1 must never be reported.
      writer.AddEntries(entries, threads, [&](size_t index) {
        reported.push_back(index);
        stop.request_stop();
      });
      writer.Finish("Stopped");
    });
    EXPECT_NE(message.find("stopped"), std::string::npos) << threads << " threads: " << message;
    EXPECT_EQ(reported, std::vector<size_t>{0}) << threads << " threads";
    EXPECT_FALSE(fs::exists(PathFromAnsi(f.output))) << threads << " threads";
  }
  ExpectNoSpoolsIn(f.folder);
}

TEST(Package, ReaderRefusesMalformedPackages) {
  TFixture f("package_malformed");
  const std::string entry = ReferenceCompress("hello");
  const std::string body = kStub + entry;
  const int64_t s = int64_t(kStub.size()), e = int64_t(entry.size()), d = int64_t(body.size());
  // Offset and size are passed as text so that a case can insert something that is not a number.
  // The other two entries have size 0 at the end of the entry area, which the reader accepts.
  auto directory = [&](const std::string& offset, const std::string& size, const std::string& saverName = "Name") {
    return "Setup.dat\r\n" + offset + "\r\n" + size + "\r\nmpegdll.dll\r\n" + std::to_string(d) + "\r\n0\r\nFlash.bpk\r\n" + std::to_string(d) + "\r\n0\r\n" + saverName + "\r\n";
  };
  const std::string good = directory(std::to_string(s), std::to_string(e));
  const int64_t l = int64_t(good.size());
  struct Case { const char* what; std::string bytes; const char* message; };
  // Each case breaks one thing. Seven bytes are one short of the trailer. The file is D + L + 8
  // bytes long, so a length of L + 9 ends one byte past it. An offset of 0x7FFFFFFF plus L would
  // overflow a signed 32-bit sum. A valid directory has 3 x 3 + 1 = 10 lines, and "extra" makes
  // 11. 4294967296 is one more than 32 bits can hold, and a size of e + 1 takes in the directory's
  // first byte.
  std::vector<Case> cases = {
    {"too short", "1234567", "too short"},
    {"negative offset in trailer", RawPackage(body, good, -1, l), "offset in the trailer is negative"},
    {"negative length in trailer", RawPackage(body, good, d, -5), "length in the trailer is negative"},
    {"directory past the end", RawPackage(body, good, d, l + 9), "past the end"},
    {"directory offset past the end", RawPackage(body, good, 0x7FFFFFFF, l), "past the end"},
    {"too few lines", RawPackage(body, "Setup.dat\r\n32\r\n5\r\nName\r\n"), "too few"},
    {"ragged lines", RawPackage(body, good + "extra\r\n"), "three per entry"},
    {"not a number", RawPackage(body, directory("32x", std::to_string(e))), "not a number"},
    {"empty number", RawPackage(body, directory("", std::to_string(e))), "not a number"},
    {"plus sign", RawPackage(body, directory("+32", std::to_string(e))), "not a number"},
    {"too large for 32 bits", RawPackage(body, directory("4294967296", std::to_string(e))), "not a number"},
    {"negative size", RawPackage(body, directory(std::to_string(s), "-4")), "negative"},
    {"directory too large", RawPackage(body, good + std::string(kDirectorySizeLimit, 'x') + "\r\n"), "directory reaches the limit"},
    {"entry into the directory", RawPackage(body, directory(std::to_string(s), std::to_string(e + 1))), "outside the entry area"},
  };
  for (const char* name : {"A\\B", "..", "Night.", "CON", ""})
    cases.push_back({name, RawPackage(body, directory(std::to_string(s), std::to_string(e), name)), "cannot be used as a file name"});
  for (const Case& c : cases) {
    std::string file = f.File("bad.exe", c.bytes);
    // Constructing the reader is enough: the trailer, directory and saver name are all checked
    // there, before any entry is extracted.
    std::string message = ErrorOf([&] { TPackageReader reader(file); });
    EXPECT_NE(message.find(c.message), std::string::npos) << c.what << ": " << message;
  }
  // The well-formed original reads, so the cases above fail for their own reason.
  TPackageReader reader(f.File("good.exe", RawPackage(body, good)));
  EXPECT_EQ(reader.SaverName(), "Name");
  // The package has three entries, so index 3 is the first one out of range.
  EXPECT_NE(ErrorOf([&] { reader.ExtractEntry(3, f.folder + "/none"); }), "");
}

// A damaged entry leaves its target empty, also when the target held something before.
TEST(Package, DamagedEntryLeavesAnEmptyTarget) {
  TFixture f("package_damaged_entry");
  std::string entry = ReferenceCompress(RandomBytes(600000, 9));
  // The damage sits about 300000 bytes in, beyond the first 256 KiB chunk, so good data has
  // already been inflated and written when the error appears. The extraction has to discard it.
  entry[entry.size() / 2] ^= 0x55;
  std::string directory = "Setup.dat\r\n" + std::to_string(kStub.size()) + "\r\n" + std::to_string(entry.size()) +
                          "\r\nmpegdll.dll\r\n0\r\n0\r\nFlash.bpk\r\n0\r\n0\r\nName\r\n";
  std::string file = f.File("pkg.exe", RawPackage(kStub + entry, directory));
  std::string target = f.File("Setup.dat", "previous content");
  TPackageReader reader(file);
  std::string message = ErrorOf([&] { reader.ExtractEntry(0, target); });
  // The message must name both the entry and the kind of damage, which the decompressor alone
  // cannot do as it does not know the entry's name.
  EXPECT_NE(message.find("Setup.dat"), std::string::npos) << message;
  EXPECT_NE(message.find("Damaged"), std::string::npos) << message;
  // The target is emptied, not deleted.
  EXPECT_TRUE(fs::exists(target));
  EXPECT_EQ(fs::file_size(target), 0u);
  // An entry of size 0 gives an empty target too, without any error.
  reader.ExtractEntry(2, target);
  EXPECT_EQ(fs::file_size(target), 0u);
}
