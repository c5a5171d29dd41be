/*
 * Builds complete packages with TSaverProject::BuildPackage from small files in a scratch folder
 * and reads the result back with TPackageReader. The fixture lays out the program, work and output
 * paths; a test fills the project's lists, builds, then checks the entries, the reported progress
 * or the error. The checks on the work folder matter as much as those on the package: a build must
 * leave it empty whether it succeeds or raises.
 */
#include "PackageBuild.h"
#include "CodePage.h"

#include "FileError.h"
#include "Package.h"
#include "SaverProject.h"
#include "TestFiles.h"
#include "unSettings.h"

#include <gtest/gtest.h>

namespace fs = std::filesystem;

namespace {

// The shipped files beside the authoring program, as small stand-ins.
struct TBuildFixture {
  std::string folder, program, work, output;
  TSettings settings;
  TSaverProject project;

  explicit TBuildFixture(const std::string& name) : folder(FreshTestFolder(name)) {
    program = folder + "/program";
    work = folder + "/work";
    output = folder + "/Saver Setup.exe";
    fs::create_directories(program);
    fs::create_directories(PathFromAnsi(work));
    // The stub is 16 bytes, 7 of text and 9 zeros, which is the StubSize the reader has to find
    // from the package.
    WriteFileText(program + "/Installer.bpk", std::string("MZ stub") + std::string(9, '\0'));
    WriteFileText(program + "/mpegdll.dll", "MZ mpeg library");
    WriteFileText(program + "/Flash.bpk", "MZ flash control");
    // The spaces and the equals sign are deliberate: the name must come back from the directory
    // unchanged, not split like an ini line.
    project.SaverName = "My Saver = 2";
  }
  std::string File(const std::string& name, const std::string& content) {
    WriteFileText(folder + "/" + name, content);
    return folder + "/" + name;
  }
  TBuildOptions Options(bool includeFlash = false, unsigned threads = 1) const { return {program, work, includeFlash, threads}; }
  // Meant for builds that succeed. A failing build raises instead of returning false, so the tests
  // for errors call BuildPackage directly inside ErrorOf.
  std::vector<int> Build(const TBuildOptions& options) {
    std::vector<int> progress;
    EXPECT_TRUE(project.BuildPackage(output, settings, options, [&](int percent) { progress.push_back(percent); }));
    return progress;
  }
};

// Each call extracts to the same target file, so extraction has to replace what the previous call
// left there, down to zero bytes for an empty entry.
std::string Entry(const TPackageReader& reader, size_t index, const std::string& folder) {
  std::string target = folder + "/entry";
  reader.ExtractEntry(index, target);
  return ReadFileText(target);
}

}  // namespace

TEST(PackageBuild, EntriesInListOrderWithTheirNames) {
  TBuildFixture f("build_entries");
  f.project.PreparedFlashFiles = {f.File("TmpFlash0.swf", "FWS movie 0"), f.File("TmpFlash1.swf", "FWS movie 1")};
  f.project.FlashFiles = f.project.PreparedFlashFiles;
  // The last two files cover the name rule: song.MP3 keeps its capitals as Music2.MP3, and noext
  // has no extension to add, so it becomes plain Music3.
  f.project.MusicFiles = {f.File("a.mp3", "mp3 a"), f.File("b.wav", "wave b"), f.File("song.MP3", "mp3 song"), f.File("noext", "")};
  // A longer file already sits at the output path. If the build did not cut it off, the old bytes
  // would follow the new trailer and the reader would look for the directory in the wrong place.
  f.File("Saver Setup.exe", std::string(100000, 'o'));
  f.Build(f.Options());

  TPackageReader reader(f.output);
  const char* names[] = {"Setup.dat", "mpegdll.dll", "Flash.bpk", "Flash0.swf", "Flash1.swf", "Music0.mp3", "Music1.wav", "Music2.MP3", "Music3"};
  ASSERT_EQ(reader.Entries().size(), std::size(names));
  for (size_t i = 0; i < std::size(names); ++i) EXPECT_EQ(reader.Entries()[i].name, names[i]);
  EXPECT_EQ(reader.StubSize(), 16u);
  EXPECT_EQ(reader.SaverName(), "My Saver = 2");
  // The Flash control was not asked for. Its entry keeps its place with size 0 and takes up no
  // bytes, so the first movie starts at the same offset.
  EXPECT_EQ(reader.Entries()[2].size, 0u);
  EXPECT_EQ(reader.Entries()[2].offset, reader.Entries()[3].offset);
  EXPECT_EQ(Entry(reader, 1, f.folder), "MZ mpeg library");
  EXPECT_EQ(Entry(reader, 4, f.folder), "FWS movie 1");
  EXPECT_EQ(Entry(reader, 7, f.folder), "mp3 song");
  EXPECT_EQ(Entry(reader, 8, f.folder), "");
  // An empty music file is still a whole zlib stream, so its stored size is above 0. That
  // separates it from an entry left out, although both extract to nothing.
  EXPECT_GT(reader.Entries()[8].size, 0u);

  // Setup.dat is the description naming the prepared copies, as WriteDescription writes it.
  std::string expected = f.folder + "/expected.ini";
  ASSERT_TRUE(f.project.WriteDescription(expected, f.settings));
  EXPECT_EQ(Entry(reader, 0, f.folder), ReadFileText(expected));
  EXPECT_TRUE(fs::is_empty(PathFromAnsi(f.work))) << "temporary files are removed";
  EXPECT_EQ(ReadFileText(f.output).back(), '\0');
}

TEST(PackageBuild, ProgressSteps) {
  struct Case { size_t movies, music; std::vector<int> expected; };
  // The step is 100 div (movies + music + 6), with one report for the stub, three for the fixed
  // entries and one per list file. One movie gives 100 div 7 = 14 and five reports, ending at 70.
  // With 95 files the step is 100 div 101 = 0, so 99 reports all say 0.
  const Case cases[] = {
    {1, 0, {14, 28, 42, 56, 70}},
    {3, 2, {9, 18, 27, 36, 45, 54, 63, 72, 81}},
    {90, 5, std::vector<int>(99, 0)},
  };
  for (const Case& c : cases) {
    TBuildFixture f("build_progress");
    for (size_t i = 0; i < c.movies; ++i) f.project.PreparedFlashFiles.push_back(f.File("m" + std::to_string(i) + ".swf", "FWS"));
    for (size_t j = 0; j < c.music; ++j) f.project.MusicFiles.push_back(f.File("s" + std::to_string(j) + ".mp3", "ID3"));
    EXPECT_EQ(f.Build(f.Options()), c.expected) << c.movies << " movies, " << c.music << " music";
  }
}

// The Flash control is packed when asked for; one thread or two give the same bytes.
TEST(PackageBuild, FlashControlAndThreads) {
  TBuildFixture f("build_flash");
  // The first movie is larger than the compressor's 256 KiB chunk, so it takes more than one pass
  // through the compression loop.
  f.project.PreparedFlashFiles = {f.File("m.swf", RandomBytes(300000, 4)), f.File("n.swf", "FWS")};
  f.project.MusicFiles = {f.File("s.mid", RandomBytes(100000, 5))};
  f.Build(f.Options(true, 1));
  // Read into memory now, because the second build writes to the same output path.
  std::string oneThread = ReadFileText(f.output);
  TPackageReader reader(f.output);
  EXPECT_EQ(Entry(reader, 2, f.folder), "MZ flash control");
  f.Build(f.Options(true, 2));
  EXPECT_EQ(ReadFileText(f.output), oneThread);
}

// A description left over from a failed build does not leak its extra movies into the next.
TEST(PackageBuild, StaleDescriptionIsReplaced) {
  TBuildFixture f("build_stale");
  // A build that merged into this file would rewrite Flash0 but keep Flash1 and Flash2, as the
  // project has just one movie.
  WriteFileText(f.work + "/Project.Ini", "[FlashList]\r\nFlash0=old0.swf\r\nFlash1=old1.swf\r\nFlash2=old2.swf\r\n");
  f.project.PreparedFlashFiles = {f.File("m.swf", "FWS")};
  f.Build(f.Options());
  TPackageReader reader(f.output);
  std::string setup = Entry(reader, 0, f.folder);
  EXPECT_EQ(setup.find("old"), std::string::npos) << setup;
}

// The saver name will name the saver's files: a name that cannot is refused before anything is
// written, so an earlier package of that name stays as it was.
TEST(PackageBuild, RefusedSaverNamesWriteNothing) {
  // In order: a path separator, the parent folder, a trailing dot, a device name, a line break and
  // an empty name.
  for (const char* name : {"A\\B", "..", "Night.", "CON", "two\r\nlines", ""}) {
    TBuildFixture f("build_refused_name");
    f.project.SaverName = name;
    f.project.PreparedFlashFiles = {f.File("m.swf", "FWS")};
    f.File("Saver Setup.exe", "earlier package");
    std::string message = ErrorOf([&] { f.project.BuildPackage(f.output, f.settings, f.Options()); });
    EXPECT_NE(message.find("cannot be used as a file name"), std::string::npos) << name << ": " << message;
    EXPECT_EQ(ReadFileText(f.output), "earlier package") << name;
    EXPECT_TRUE(fs::is_empty(PathFromAnsi(f.work))) << name;
  }
}

TEST(PackageBuild, MissingFilesStopTheBuildAndLeaveNothing) {
  struct Case { const char* what; const char* removed; };
  const Case cases[] = {
    {"stub", "program/Installer.bpk"},
    {"mpeg library", "program/mpegdll.dll"},
    {"flash control", "program/Flash.bpk"},
    {"movie", "m.swf"},
    {"music", "s.mp3"},
  };
  // Each case fails at a different stage: the stub in the writer's constructor, the library while
  // it is copied, the others while entries are added. By the time the library is missed, the
  // description is already in the work folder, so its removal depends on the temporary files'
  // destructor.
  for (const Case& c : cases) {
    TBuildFixture f("build_missing");
    f.project.PreparedFlashFiles = {f.File("m.swf", "FWS")};
    f.project.MusicFiles = {f.File("s.mp3", "ID3")};
    fs::remove(f.folder + "/" + c.removed);
    // The Flash control is requested here, since otherwise its missing file would not be an error.
    std::string message = ErrorOf([&] { f.project.BuildPackage(f.output, f.settings, f.Options(true)); });
    EXPECT_NE(message.find(fs::path(c.removed).filename().string()), std::string::npos) << c.what << ": " << message;
    EXPECT_FALSE(fs::exists(f.output)) << c.what;
    EXPECT_TRUE(fs::is_empty(PathFromAnsi(f.work))) << c.what;
  }
}
