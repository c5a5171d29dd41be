#include "IniText.h"
#include "CodePage.h"

#include "TestFiles.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <thread>

namespace {

TIniText Parsed(std::string_view text) {
  TIniText ini;
  ini.Parse(text);
  return ini;
}

}  // namespace

TEST(IniText, FirstEqualsSeparatesKeyAndValue) {
  TIniText ini = Parsed("[FlashList]\r\nFlash0=C:\\Movies\\a=b.swf\r\n");
  EXPECT_EQ(ini.ReadString("flashlist", "FLASH0"), "C:\\Movies\\a=b.swf");
  EXPECT_EQ(ini.ReadString("FlashList", "Flash1"), std::nullopt);
  EXPECT_EQ(ini.ReadString("Other", "Flash0"), std::nullopt);
}

TEST(IniText, SectionLinesKeepFileOrderAndLinesWithoutEquals) {
  TIniText ini = Parsed("[FlashList]\r\nFlash1=b.swf\r\n\r\nFlash0=a.swf\r\nloose line\r\n; note\r\n[MusicList]\r\nMusic0=m.mp3\r\n");
  EXPECT_EQ(ini.ReadSectionLines("FlashList"), (std::vector<std::string>{"Flash1=b.swf", "Flash0=a.swf", "loose line"}));
  EXPECT_TRUE(ini.ReadSectionLines("Missing").empty());
}

TEST(IniText, WritesReplaceInPlaceAndAppendNewKeysAndSections) {
  TIniText ini = Parsed("; head\r\n[Settings]\r\nMovieSize=1\r\nShowCursor=0\r\n\r\n[FlashList]\r\nFlash0=a.swf\r\n");
  ini.WriteString("Settings", "moviesize", "2");
  ini.WriteString("Settings", "TransparentValue", "20");
  ini.WriteString("SaverInformation", "SaverName", "Nice = Saver");
  EXPECT_EQ(ini.Text(),
            "; head\r\n[Settings]\r\nmoviesize=2\r\nShowCursor=0\r\nTransparentValue=20\r\n\r\n"
            "[FlashList]\r\nFlash0=a.swf\r\n[SaverInformation]\r\nSaverName=Nice = Saver\r\n");
}

// The first of duplicate sections or keys is the one read and written; later copies stay as they are.
TEST(IniText, FirstDuplicateWins) {
  TIniText ini = Parsed("[A]\nk=1\nk=2\n[a]\nk=3\n");
  EXPECT_EQ(ini.ReadString("A", "k"), "1");
  ini.WriteString("A", "k", "9");
  EXPECT_EQ(ini.Text(), "[A]\r\nk=9\r\nk=2\r\n[a]\r\nk=3\r\n");
}

TEST(IniText, OddInputReadsWithoutHarm) {
  std::string longLine(1 << 20, 'x');
  struct Case { std::string text; const char* value; };
  const Case cases[] = {
    {"[S]\rk=cr only\r", "cr only"},
    {"[S]\nk=lf only", "lf only"},
    {"[S\r\nk=no bracket", "no bracket"},
    {std::string("[S]\r\nk=bin\0\xff\x01", 13) + "\r\n", nullptr},
    {"[S]\r\n" + longLine + "\r\nk=after long", "after long"},
    {"", nullptr},
    {"=\r\n[\r\n]\r\n[]\r\n=[S]", nullptr},
  };
  for (const Case& c : cases) {
    TIniText ini = Parsed(c.text);
    if (c.value) {
      EXPECT_EQ(ini.ReadString("S", "k"), c.value);
    }
    ini.WriteString("S", "new", "v");
    EXPECT_EQ(ini.ReadString("S", "new"), "v");
  }
  EXPECT_EQ(Parsed(std::string("[S]\r\nk=bin\0\xff\x01", 13)).ReadString("S", "k"), std::string("bin\0\xff\x01", 6));
}

TEST(IniText, FileRoundTripAndSafeReplace) {
  std::string dir = FreshTestFolder("ini_text");
  std::string fileName = dir + "/a.ini";

  TIniText ini;
  ASSERT_TRUE(ini.LoadFromFile(fileName));  // missing file: empty text
  ini.WriteString("S", "k", "v");
  ASSERT_TRUE(ini.SaveToFile(fileName));
  EXPECT_EQ(ReadFileText(fileName), "[S]\r\nk=v\r\n");

  EXPECT_FALSE(ini.SaveToFile(dir + "/missing folder/a.ini"));
  EXPECT_FALSE(std::filesystem::exists(dir + "/missing folder"));

  // A target that cannot be replaced fails and leaves no temporary file behind.
  std::filesystem::create_directories(PathFromAnsi(dir + "/b.ini"));
  EXPECT_FALSE(ini.SaveToFile(dir + "/b.ini"));
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(PathFromAnsi(dir)), std::filesystem::directory_iterator()), 2);
}

// A file that is there but cannot be read whole fails the load, without an exception, and the
// text stays as it was: a folder, or a text past the 16 MiB bound. A text of exactly 16 MiB reads.
TEST(IniText, UnreadableFilesFailTheLoad) {
  std::string dir = FreshTestFolder("ini_unreadable");
  const std::string head = "[S]\r\nk=v\r\n";
  const size_t bound = 16 * 1024 * 1024;
  std::filesystem::create_directories(PathFromAnsi(dir + "/folder.ini"));
  WriteFileText(dir + "/over.ini", head + std::string(bound - head.size() + 1, 'x'));
  WriteFileText(dir + "/bound.ini", head + std::string(bound - head.size(), 'x'));
  for (const char* name : {"folder.ini", "over.ini"}) {
    TIniText ini = Parsed("[S]\r\nk=kept\r\n");
    EXPECT_FALSE(ini.LoadFromFile(dir + "/" + name)) << name;
    EXPECT_EQ(ini.ReadString("S", "k"), "kept") << name;
  }
  TIniText ini;
  EXPECT_TRUE(ini.LoadFromFile(dir + "/bound.ini"));
  EXPECT_EQ(ini.ReadString("S", "k"), "v");
}

// Two writers of one target each write a temporary file of their own: the target is always one
// writer's whole text, and no temporary file stays behind.
TEST(IniText, WritersOfOneTargetDoNotMix) {
  std::string dir = FreshTestFolder("ini_writers");
  const std::string target = dir + "/shared.ini";
  const std::string texts[] = {std::string(200000, 'a'), std::string(100000, 'b')};
  {
    std::vector<std::jthread> writers;
    for (const std::string& text : texts)
      writers.emplace_back([&] {
        for (int i = 0; i < 20; ++i) WriteFileReplacing(target, text);
      });
  }
  std::string result = ReadFileText(target);
  EXPECT_TRUE(result == texts[0] || result == texts[1]) << result.size() << " bytes";
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(PathFromAnsi(dir)), std::filesystem::directory_iterator()), 1);
}
