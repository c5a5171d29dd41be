/*
 * Checks, table by table, which player and which list a file name's extension selects, and how a
 * command-line argument gets its folder. A failing table row prints its file name.
 */
#include "FileKinds.h"

#include <gtest/gtest.h>

#include "PathUtil.h"

// The ".ogg" rows return whatever player was passed in, akNone included. In "C:\m.mp3\a" the dot
// belongs to the folder, so the name has no extension and akWav stays.
TEST(FileKinds, MusicKindByExtensionAndUnknownKindsKeepThePlayerUsedLast) {
  struct {
    const char* file;
    TAuditionKind previous, expected;
  } cases[] = {
      {"C:\\m\\a.mp3", akNone, akMp3}, {"C:\\m\\a.WAV", akMp3, akWav},  {"a.Mid", akWav, akMid},
      {"C:\\m\\a.ogg", akNone, akNone}, {"C:\\m\\a.ogg", akMp3, akMp3}, {"C:\\m.mp3\\a", akWav, akWav},
  };
  for (const auto& c : cases) EXPECT_EQ(AuditionKindOf(c.file, c.previous), c.expected) << c.file;
}

TEST(FileKinds, CommandLineFilesGoToTheirListAndBareNamesToTheProgramFolder) {
  struct {
    const char* file;
    TCommandLineTarget target;
  } cases[] = {
      {"a.MP3", TCommandLineTarget::Music}, {"a.wav", TCommandLineTarget::Music}, {"a.mid", TCommandLineTarget::Music},
      {"a.SWF", TCommandLineTarget::Movie}, {"a.exe", TCommandLineTarget::Movie}, {"a.txt", TCommandLineTarget::Skip},
      {"noextension", TCommandLineTarget::Skip},
  };
  for (const auto& c : cases) EXPECT_EQ(CommandLineTargetOf(c.file), c.target) << c.file;

  EXPECT_EQ(CommandLineFileName("Caf\xe9 \x80.swf", "C:\\Program Files\\Quillora\\"),
            JoinPath("C:\\Program Files\\Quillora\\", "Caf\xe9 \x80.swf"));
  // "D:a.swf" has no slash, but its colon already counts as a folder part, so it comes back
  // unchanged.
  for (const char* named : {"C:\\m\\a.swf", "sub\\a.swf", "sub/a.swf", "D:a.swf"})
    EXPECT_EQ(CommandLineFileName(named, "C:\\Q\\"), named);
}
