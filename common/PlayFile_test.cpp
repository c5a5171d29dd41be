/*
 * Writes small INI texts to a test folder, constructs TPlayFile from them and compares its fields
 * and lists. Shuffling is tested in two ways. Through a file the process-wide generator has a
 * random seed, so only the contents of the list can be checked; called directly, TakeInRandomOrder
 * gets a fixed seed and its counts can be bounded.
 */
#include "PlayFile.h"
#include "CodePage.h"

#include "TestFiles.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>

namespace {

// The constructor does all the reading, so the returned object no longer depends on the file.
TPlayFile Read(const std::string& text) {
  std::string fileName = FreshTestFolder("playfile") + "/Nice Saver.ini";
  WriteFileText(fileName, text);
  return TPlayFile(fileName);
}

const std::vector<std::string> kThree = {"a.swf", "b.swf", "c.swf"};

}  // namespace

// A description that is there but cannot be read (here a folder) reads like a missing one, so
// clicks and keys still end the saver.
TEST(PlayFile, MissingOrUnreadableFileGivesThePlayersOwnDefaults) {
  std::string folder = FreshTestFolder("playfile_missing");
  std::filesystem::create_directories(PathFromAnsi(folder + "/folder.ini"));
  for (const char* name : {"none.ini", "folder.ini"}) {
    SCOPED_TRACE(name);
    TPlayFile play(folder + "/" + name);
    EXPECT_EQ(play.MovieSize, 0);
    EXPECT_EQ(play.MovieQuality, 0);
    // The class initialises this field to false, so true here shows that the defaults were really
    // applied.
    EXPECT_TRUE(play.MovieSequence);
    EXPECT_TRUE(play.MusicSequence);
    EXPECT_FALSE(play.ExitMouseMove);
    EXPECT_TRUE(play.ExitMouseClick);
    EXPECT_TRUE(play.ExitKeyPress);
    EXPECT_FALSE(play.ShowCursor);
    EXPECT_EQ(play.MovieBackgroundColor, 0xFFFFFFu);
    EXPECT_FALSE(play.EnableTransparent);
    EXPECT_EQ(play.TransparentValue, 20);
    EXPECT_TRUE(play.MovieList.empty());
    EXPECT_TRUE(play.MusicList.empty());
  }
}

TEST(PlayFile, ListsInFileOrderWithFirstEqualsOnly) {
  TPlayFile play = Read("[Settings]\r\nMovieSize=9\r\nMovieQuality=2\r\n[FlashList]\r\nFlash0=a.swf\r\nFlash1=b.swf\r\nFlash2=c.swf\r\n"
                        "[MusicList]\r\nx=C:\\Movies\\a=b.mp3\r\nMusic0=m.mid\r\n");
  // The 9 in the file is not kept and MovieSize comes out as 0, while the quality of 2 is taken as
  // written.
  EXPECT_EQ(play.MovieSize, 0);
  EXPECT_EQ(play.MovieQuality, 2);
  // The text has no MovieSequence key; its default of true keeps the file order.
  EXPECT_EQ(play.MovieList, kThree);
  // The key "x" plays no part, and the value is cut at the first equals sign, so the one inside
  // the path survives.
  EXPECT_EQ(play.MusicList, (std::vector<std::string>{"C:\\Movies\\a=b.mp3", "m.mid"}));
}

TEST(PlayFile, BadColourStopsReadingThere) {
  TPlayFile play = Read("[Settings]\r\nShowCursor=1\r\nMovieBackgroundColor=redish\r\nEnableTransparent=1\r\nTransparentValue=25\r\n"
                        "[FlashList]\r\nFlash0=a.swf\r\n");
  EXPECT_TRUE(play.ShowCursor);
  // Zero is the initial value, not the default 0xFFFFFF: reading stopped before a colour was
  // stored. ShowCursor had been read by then and keeps its 1.
  EXPECT_EQ(play.MovieBackgroundColor, 0u);
  EXPECT_FALSE(play.EnableTransparent);
  EXPECT_EQ(play.TransparentValue, 0);
  EXPECT_TRUE(play.MovieList.empty());
}

TEST(PlayFile, ShuffledListIsAPermutation) {
  TPlayFile play = Read("[Settings]\r\nMovieSequence=0\r\nMusicSequence=0\r\n[FlashList]\r\nFlash0=a.swf\r\nFlash1=b.swf\r\nFlash2=c.swf\r\n"
                        "[MusicList]\r\nMusic0=only.mp3\r\n");
  // The order differs from run to run, so a sorted copy is compared.
  std::vector<std::string> sorted = play.MovieList;
  std::sort(sorted.begin(), sorted.end());
  EXPECT_EQ(sorted, kThree);
  EXPECT_EQ(play.MusicList, (std::vector<std::string>{"only.mp3"}));
}

// 6000 shuffles of three entries: each of the six orders must come up about 1000 times. A biased
// shuffle (for example swapping with any position instead of the remaining ones) misses this.
TEST(PlayFile, ShuffleIsUniform) {
  std::mt19937 random(12345);
  std::map<std::vector<std::string>, int> counts;
  for (int i = 0; i < 6000; ++i) ++counts[TakeInRandomOrder(kThree, random)];
  // The loop below visits only orders that occurred, so an order that never came up has to be
  // caught here.
  ASSERT_EQ(counts.size(), 6u);
  for (const auto& [order, count] : counts) {
    // The expected count is 6000 / 6 = 1000 with a standard deviation of about 29, so the bounds
    // lie roughly four deviations away on either side.
    EXPECT_GT(count, 880);
    EXPECT_LT(count, 1120);
  }
}
