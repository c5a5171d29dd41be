#include "CodePage.h"

#include "ByteStream.h"
#include "MovieProbe.h"
#include "Package.h"
#include "PackageBuild.h"
#include "PathUtil.h"
#include "SaverProject.h"
#include "TestFiles.h"
#include "unSettings.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace fs = std::filesystem;

namespace {

// Names a user outside the English-speaking world gives, as ANSI bytes of the code page the test
// runs in: "Café €" and "Œš" on code page 1252; on 932 "表ソ", whose second bytes are both "\",
// and "日本語".
std::vector<std::string> UserNames() {
  if (IsLeadByte('\x95')) return {"Plain", "\x95\x5C\x83\x5C", "\x93\xFA\x96\x7B\x8C\xEA"};
  return {"Plain", "Caf\xE9 \x80", "\x8C\x9A"};
}

// A movie of 19 bytes: header, an empty frame rectangle, frame rate and count, then one sound
// stream block (code 19) whose header's high byte is byte 14, and the end tag.
const std::string kLoudMovie = std::string("FWS\x06\x13\0\0\0" "\0" "\0\x0C" "\x01\0", 13) + std::string("\xC2\x04" "ab" "\0\0", 6);
const std::string kLoudProjector = "MZ" + kLoudMovie + "xxxx" + std::string("\x13\0\0\0", 4);
constexpr size_t kSoundTagCodeByte = 14;

}  // namespace

// The double-byte run of this test program sets QUILLORA_DOUBLE_BYTE; it must really get a
// double-byte code page, or its cases would quietly be the single-byte ones again.
TEST(CodePage, RunsInTheCodePageAsked) {
  EXPECT_EQ(IsLeadByte('\x95'), std::getenv("QUILLORA_DOUBLE_BYTE") != nullptr);
  for (const std::string& name : UserNames()) EXPECT_EQ(AnsiFromPath(PathFromAnsi(name)), name);
}

// Every file operation of the portable core, on a folder and files named in the code page.
TEST(CodePage, FileOperationsTakeUserNames) {
  std::string root = FreshTestFolder(IsLeadByte('\x95') ? "code_page_932" : "code_page");
  for (const std::string& name : UserNames()) {
    SCOPED_TRACE(name);
    std::string folder = JoinPath(root, name);
    ASSERT_TRUE(fs::create_directory(PathFromAnsi(folder)));
    auto file = [&](const std::string& extension) { return JoinPath(folder, name + extension); };

    TSettings saved, loaded;
    saved.MovieSize = 2;
    ASSERT_TRUE(saved.SaveToFile(file(".ini")));
    saved.MovieQuality = 0;
    ASSERT_TRUE(saved.SaveToFile(file(".ini"))) << "an existing description is replaced";
    ASSERT_TRUE(loaded.LoadFromFile(file(".ini")));
    EXPECT_EQ(loaded.MovieSize, 2);
    EXPECT_EQ(loaded.MovieQuality, 0);

    WriteFileText(file(".scr"), "MZ");
    AppendModeMarker(file(".scr"), true);
    EXPECT_EQ(ReadFileText(file(".scr")), std::string("MZ\x01"));
    EXPECT_EQ(FileSizeOf(file(".scr")), 3u);

    WriteFileText(file(".exe"), kLoudProjector);
    EXPECT_TRUE(IsProjectorFile(file(".exe")));
    WriteFileText(file(".swf"), kLoudMovie);
    MuteMovie(file(".swf"));
    EXPECT_EQ(ReadFileText(file(".swf"))[kSoundTagCodeByte], '\x8A') << "stream block recoded to 555";

    WriteFileText(JoinPath(folder, kStubFileName), "MZ stub");
    WriteFileText(JoinPath(folder, kMpegLibraryFileName), "MZ mpeg");
    TSaverProject project;
    project.SaverName = name;
    project.PreparedFlashFiles = {file(".swf")};
    ASSERT_TRUE(project.BuildPackage(file(" Setup.exe"), TSettings(), TBuildOptions{folder, folder}));
    TPackageReader reader(file(" Setup.exe"));
    EXPECT_EQ(reader.SaverName(), name);
    reader.ExtractEntry(3, file(" copy.swf"));
    EXPECT_EQ(ReadFileText(file(" copy.swf")), ReadFileText(file(".swf")));
  }
}
