/*
 * Drives TSettings through real INI files, each in a fresh test folder, and compares the fields or
 * the file text afterwards. Most checks turn on which of three sources a field ends up with: the
 * file, the default used while reading, or the value the object already held. For that reason
 * several tests first move the fields away from their defaults, so that a value left untouched
 * cannot pass for one that was read.
 */
#include "unSettings.h"
#include "CodePage.h"

#include "IniText.h"
#include "TestFiles.h"

#include <gtest/gtest.h>

namespace {

// Filled by position from brace lists, so a change in member order silently shifts the expected
// values in the tests below.
struct TFieldValues {
  int movieSize, movieQuality;
  bool movieSequence, musicSequence, exitMouseMove, exitMouseClick, exitKeyPress, showCursor;
  uint32_t color;
  bool movieSound, transparent;
  int transparentValue;
};

// Uses EXPECT rather than ASSERT, so one run reports every field that differs. The flavour is not
// compared.
void ExpectFields(const TSettings& s, const TFieldValues& v) {
  EXPECT_EQ(s.MovieSize, v.movieSize);
  EXPECT_EQ(s.MovieQuality, v.movieQuality);
  EXPECT_EQ(s.MovieSequence, v.movieSequence);
  EXPECT_EQ(s.MusicSequence, v.musicSequence);
  EXPECT_EQ(s.ExitMouseMove, v.exitMouseMove);
  EXPECT_EQ(s.ExitMouseClick, v.exitMouseClick);
  EXPECT_EQ(s.ExitKeyPress, v.exitKeyPress);
  EXPECT_EQ(s.ShowCursor, v.showCursor);
  EXPECT_EQ(s.MovieBackgroundColor, v.color);
  EXPECT_EQ(s.EnableMovieSound, v.movieSound);
  EXPECT_EQ(s.EnableTransparent, v.transparent);
  EXPECT_EQ(s.TransparentValue, v.transparentValue);
}

// Every field away from both its built-in and its read default.
void SetUnusualValues(TSettings& s) {
  // 2 is the only accepted size that is neither the built-in 1 nor the read default 0.
  s.MovieSize = 2;
  s.MovieQuality = 2;
  s.MovieSequence = s.MusicSequence = false;
  s.ExitMouseMove = s.ExitMouseClick = s.ExitKeyPress = false;
  s.ShowCursor = true;
  s.MovieBackgroundColor = 0x123456;
  s.EnableMovieSound = false;
  s.EnableTransparent = true;
  s.TransparentValue = 15;
}

// Loads the text over the built-in defaults of the given flavour. The folder is emptied on each
// call, so no case sees the file of the one before. The check is an EXPECT because ASSERT cannot
// be used in a function that returns a value.
TSettings Loaded(const std::string& text, TSettingsFlavour flavour = TSettingsFlavour::Authoring) {
  std::string fileName = FreshTestFolder("settings_load") + "/s.ini";
  WriteFileText(fileName, text);
  TSettings settings(flavour);
  EXPECT_TRUE(settings.LoadFromFile(fileName));
  return settings;
}

}  // namespace

TEST(Settings, BuiltInDefaultsOfBothFlavours) {
  ExpectFields(TSettings(), {1, 1, true, true, true, true, true, false, 0xFFFFFF, true, false, 20});
  EXPECT_EQ(TSettings(TSettingsFlavour::Stub).MovieSize, 0);
  TSettings changed;
  SetUnusualValues(changed);
  changed.LoadDefaults();
  ExpectFields(changed, {1, 1, true, true, true, true, true, false, 0xFFFFFF, true, false, 20});
}

TEST(Settings, MissingFileGivesReadDefaultsAndKeepsExitMouseMove) {
  TSettings settings;
  SetUnusualValues(settings);
  ASSERT_TRUE(settings.LoadFromFile(FreshTestFolder("settings_missing") + "/none.ini"));
  // A missing file loads as an empty one. MovieSize goes from 2 to the read default 0, not the
  // built-in 1, while ExitMouseMove stays false because ReadFrom passes the current value as its
  // default.
  ExpectFields(settings, {0, 1, true, true, false, true, true, false, 0xFFFFFF, true, false, 20});
}

TEST(Settings, ValueForms) {
  // The lambdas below capture nothing, so they convert to this plain function pointer. int64_t
  // keeps colours above 0x7FFFFFFF positive.
  struct Case { const char* line; int64_t (*field)(const TSettings&); int64_t expected; };
  auto size = [](const TSettings& s) -> int64_t { return s.MovieSize; };
  auto quality = [](const TSettings& s) -> int64_t { return s.MovieQuality; };
  auto keyPress = [](const TSettings& s) -> int64_t { return s.ExitKeyPress; };
  auto cursor = [](const TSettings& s) -> int64_t { return s.ShowCursor; };
  auto alpha = [](const TSettings& s) -> int64_t { return s.TransparentValue; };
  auto color = [](const TSettings& s) -> int64_t { return s.MovieBackgroundColor; };
  // "yes" is no integer, so each flag falls back to its own read default: ExitKeyPress to true,
  // ShowCursor to false. Any non-zero integer, -1 included, reads as true. clBtnFace is system
  // colour 15 on top of 0xFF000000, hence 0xFF00000F.
  const Case cases[] = {
    {"MovieSize=7", size, 1},  // out of range: keeps the value it had (built-in 1)
    {"MovieSize=2", size, 2},
    {"MovieQuality=$2", quality, 2},
    {"MovieQuality=0x0", quality, 0},
    {"ExitKeyPress=5", keyPress, 1},
    {"ExitKeyPress=yes", keyPress, 1},
    {"ShowCursor=yes", cursor, 0},
    {"ShowCursor=-1", cursor, 1},
    {"TransparentValue=99", alpha, 99},
    {"TransparentValue=abc", alpha, 20},
    {"MovieBackgroundColor=$00FF8000", color, 0x00FF8000},
    {"MovieBackgroundColor=clred", color, 0x0000FF},
    {"MovieBackgroundColor=clBtnFace", color, 0xFF00000F},
    {"MovieBackgroundColor=255", color, 0xFF},
  };
  for (const Case& c : cases) EXPECT_EQ(c.field(Loaded(std::string("[Settings]\r\n") + c.line + "\r\n")), c.expected) << c.line;
}

TEST(Settings, OutOfRangeSizeKeepsPreviousValue) {
  std::string fileName = FreshTestFolder("settings_size") + "/s.ini";
  WriteFileText(fileName, "[Settings]\r\nMovieSize=7\r\nMovieQuality=3\r\n");
  TSettings settings;
  // Neither value equals its read default (0 for size, 1 for quality), so a fallback to the
  // default would show up as a failure.
  settings.MovieSize = 2;
  settings.MovieQuality = 0;
  ASSERT_TRUE(settings.LoadFromFile(fileName));
  EXPECT_EQ(settings.MovieSize, 2);
  EXPECT_EQ(settings.MovieQuality, 0);
}

TEST(Settings, BadColourStopsTheLoadMidway) {
  std::string fileName = FreshTestFolder("settings_redish") + "/s.ini";
  WriteFileText(fileName,
                "[Settings]\r\nMovieSize=2\r\nMovieQuality=0\r\nMovieSequence=0\r\nMusicSequence=0\r\nExitMouseMove=0\r\n"
                "ExitMouseClick=0\r\nExitKeyPress=0\r\nShowCursor=1\r\nMovieBackgroundColor=redish\r\n"
                "EnableMovieSound=0\r\nEnableTransparent=1\r\nTransparentValue=25\r\n");
  TSettings settings;
  EXPECT_FALSE(settings.LoadFromFile(fileName));
  // Fields read before the colour hold the file's values. The colour and the three fields after it
  // keep the built-in ones, so TransparentValue is 20 although the file says 25.
  ExpectFields(settings, {2, 0, false, false, false, false, false, true, 0xFFFFFF, true, false, 20});
}

TEST(Settings, ColourTextRoundTrips) {
  struct Case { uint32_t value; const char* text; };
  const Case cases[] = {{0x00FF8000, "$00FF8000"}, {0x0000FF, "clRed"}, {0xFFFFFF, "clWhite"},
                        {0x1FFFFFFF, "clNone"}, {0xFF000005, "clWindow"}, {0x00000001, "$00000001"}};
  // Checks both directions. A value without a name, such as 1, is written as "$" and eight hex
  // digits.
  for (const Case& c : cases) {
    EXPECT_EQ(ColorToText(c.value), c.text);
    EXPECT_EQ(ColorFromText(c.text), c.value);
  }
  EXPECT_EQ(ColorFromText("redish"), std::nullopt);
}

TEST(Settings, SaveWritesKeysInOrderAndLeavesOtherSectionsAlone) {
  std::string fileName = FreshTestFolder("settings_save") + "/s.ini";
  const std::string others = "[FlashList]\r\nFlash0=C:\\a=b.swf\r\n[MusicList]\r\nMusic0=m.mp3\r\n[SaverInformation]\r\nSaverName=Nice\r\n";
  WriteFileText(fileName, "[Settings]\r\nShowCursor=1\r\nCustom=keep\r\n" + others);
  TSettings settings;
  settings.MovieBackgroundColor = 0x00FF8000;
  ASSERT_TRUE(settings.SaveToFile(fileName));
  // Saving loads the existing file first and changes it key by key: ShowCursor keeps its place at
  // the top, Custom survives, and the keys that were absent follow in the order WriteTo writes
  // them, still ahead of [FlashList].
  EXPECT_EQ(ReadFileText(fileName),
            "[Settings]\r\nShowCursor=0\r\nCustom=keep\r\nMovieSize=1\r\nMovieQuality=1\r\nMovieSequence=1\r\n"
            "MusicSequence=1\r\nExitMouseMove=1\r\nExitMouseClick=1\r\nExitKeyPress=1\r\n"
            "MovieBackgroundColor=$00FF8000\r\nEnableMovieSound=1\r\nEnableTransparent=0\r\nTransparentValue=20\r\n" + others);

  TSettings reloaded;
  // Starts from different values, so the expected fields can only have come from reading the file
  // back.
  SetUnusualValues(reloaded);
  ASSERT_TRUE(reloaded.LoadFromFile(fileName));
  ExpectFields(reloaded, {1, 1, true, true, true, true, true, false, 0x00FF8000, true, false, 20});
}

TEST(Settings, StubFlavourLeavesMovieSoundKeyAlone) {
  std::string fileName = FreshTestFolder("settings_stub") + "/s.ini";
  WriteFileText(fileName, "[Settings]\r\nEnableMovieSound=0\r\n");
  TSettings stub(TSettingsFlavour::Stub);
  ASSERT_TRUE(stub.LoadFromFile(fileName));
  EXPECT_TRUE(stub.EnableMovieSound);  // never read
  ASSERT_TRUE(stub.SaveToFile(fileName));
  TIniText ini;
  ASSERT_TRUE(ini.LoadFromFile(fileName));
  // The stub's field is true, yet the file still says 0, because WriteTo skips this key for the
  // stub flavour and leaves the old entry as it was.
  EXPECT_EQ(ini.ReadString("Settings", "EnableMovieSound"), "0");

  // With no earlier file to carry the key over, it must be absent altogether. MovieSize=0 is the
  // stub's own default.
  std::string fresh = FreshTestFolder("settings_stub_fresh") + "/s.ini";
  ASSERT_TRUE(stub.SaveToFile(fresh));
  EXPECT_EQ(ReadFileText(fresh).find("EnableMovieSound"), std::string::npos);
  EXPECT_NE(ReadFileText(fresh).find("MovieSize=0\r\n"), std::string::npos);
}

TEST(Settings, FailedSaveReportsFalseAndKeepsTheFile) {
  std::string folder = FreshTestFolder("settings_fail");
  TSettings settings;
  EXPECT_FALSE(settings.SaveToFile(folder + "/no such folder/s.ini"));
  // A folder under the file's name makes the path exist without being readable as a file.
  // SaveToFile reads before it writes and returns false as soon as that load fails.
  std::filesystem::create_directories(PathFromAnsi(folder + "/dir.ini"));
  EXPECT_FALSE(settings.SaveToFile(folder + "/dir.ini"));
  EXPECT_FALSE(settings.LoadFromFile(folder + "/dir.ini"));
}
