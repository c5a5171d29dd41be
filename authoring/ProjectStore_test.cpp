/*
 * Round-trips a project through a real file, then checks the failures of opening and saving.
 * Listed() builds the same project at each call, so it serves both as the input and as the
 * expected value. Each test works in a folder of its own name.
 */
#include "ProjectStore.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "CodePage.h"
#include "SaverProject.h"
#include "TestFiles.h"
#include "unSettings.h"

namespace {

TSaverProject Listed() {
  TSaverProject project;
  // The bytes 0xE9 and 0x80 lie outside ASCII, so the comparison after reopening also shows that
  // such names come back byte for byte.
  project.FlashFiles = {"C:\\Movies\\Caf\xe9 \x80.swf", "C:\\Movies\\player.exe"};
  project.MusicFiles = {"C:\\Music\\a.mp3"};
  project.SaverName = "Night";
  project.InstallFile = "C:\\Out\\Setup.exe";
  return project;
}

}  // namespace

TEST(ProjectStore, SavedProjectOpensWithListsNamesAndSettings) {
  std::string file = FreshTestFolder("project_store") + "/p.qlp";
  TSettings settings;
  settings.EnableMovieSound = false;
  settings.MovieBackgroundColor = 0x123456;
  ASSERT_EQ(SaveProjectFile(file, Listed(), settings), std::nullopt);

  TSaverProject opened;
  // Opening must replace the list, not append to it: this entry may not survive.
  opened.FlashFiles = {"left over.swf"};
  TSettings openedSettings;
  ASSERT_EQ(OpenProjectFile(file, opened, openedSettings), std::nullopt);
  EXPECT_EQ(opened.FlashFiles, Listed().FlashFiles);
  EXPECT_EQ(opened.MusicFiles, Listed().MusicFiles);
  EXPECT_EQ(opened.SaverName, "Night");
  EXPECT_EQ(opened.InstallFile, "C:\\Out\\Setup.exe");
  EXPECT_FALSE(openedSettings.EnableMovieSound);
  EXPECT_EQ(openedSettings.MovieBackgroundColor, 0x123456u);
}

// A file that is no project, or whose settings do not read, is reported and changes nothing.
TEST(ProjectStore, FilesThatAreNoProjectAreReportedAndChangeNothing) {
  std::string folder = FreshTestFolder("project_store_bad");
  WriteFileText(folder + "/text.qlp", "just some words\r\nno sections\r\n");
  // The section header alone would let this file pass as a project; the colour that is no number
  // makes it fail.
  WriteFileText(folder + "/bad.qlp", "[Settings]\r\nMovieBackgroundColor=redish\r\n");
  std::filesystem::create_directories(PathFromAnsi(folder + "/dir.qlp"));
  for (const char* name : {"text.qlp", "bad.qlp", "missing.qlp", "dir.qlp"}) {
    SCOPED_TRACE(name);
    TSaverProject project = Listed();
    TSettings settings;
    // A value set before the call shows whether a failed open touched the caller's settings.
    settings.MovieQuality = 2;
    auto error = OpenProjectFile(folder + "/" + name, project, settings);
    ASSERT_TRUE(error.has_value());
    EXPECT_NE(error->find(name), std::string::npos);
    EXPECT_EQ(project.FlashFiles, Listed().FlashFiles);
    EXPECT_EQ(project.SaverName, "Night");
    EXPECT_EQ(settings.MovieQuality, 2);
  }
}

TEST(ProjectStore, AFailedSaveIsReported) {
  std::string folder = FreshTestFolder("project_store_save");
  // A folder already holds the target's name, so no file can be put there.
  std::filesystem::create_directories(PathFromAnsi(folder + "/dir.qlp"));
  auto error = SaveProjectFile(folder + "/dir.qlp", Listed(), TSettings());
  ASSERT_TRUE(error.has_value());
  EXPECT_EQ(*error, "The project cannot be saved to \"" + folder + "/dir.qlp\".");
}
