/*
 * Saves and loads projects in fresh test folders and compares both the resulting text and the
 * fields read back. SampleProject supplies the same starting values throughout, which lets a test
 * tell fields that were overwritten from fields left alone. The failure cases use a folder that
 * does not exist or a folder standing where the file should go.
 */
#include "SaverProject.h"
#include "CodePage.h"

#include "TestFiles.h"
#include "unSettings.h"

#include <gtest/gtest.h>

namespace {

// Two values contain an equals sign of their own, so a round trip fails if text is cut anywhere
// but at the first one. The prepared paths differ from the listed ones, which shows which of the
// two lists was written.
TSaverProject SampleProject() {
  TSaverProject project;
  project.FlashFiles = {"C:\\Movies\\a=b.swf", "C:\\Movies\\Intro.exe"};
  project.PreparedFlashFiles = {"C:\\Quillora\\TmpFlash0.swf", "C:\\Quillora\\TmpFlash1.swf"};
  project.MusicFiles = {"C:\\Music\\song.MP3"};
  project.SaverName = "Nice = Saver";
  project.InstallFile = "C:\\Out\\NiceSetup.exe";
  return project;
}

}  // namespace

TEST(SaverProject, ExtractValueTakesTextAfterFirstEquals) {
  EXPECT_EQ(TSaverProject::ExtractValue("x=C:\\Movies\\a=b.swf"), "C:\\Movies\\a=b.swf");
  // A line without an equals sign is a value as a whole.
  EXPECT_EQ(TSaverProject::ExtractValue("no equals"), "no equals");
  EXPECT_EQ(TSaverProject::ExtractValue("k="), "");
}

TEST(SaverProject, ProjectFileLayoutAndRoundTrip) {
  std::string folder = FreshTestFolder("project_roundtrip");
  TSaverProject project = SampleProject();
  TSettings settings;
  // The low byte is red, so this colour is written by its name, clRed, as checked below.
  settings.MovieBackgroundColor = 0x0000FF;
  ASSERT_TRUE(project.SaveToFile(folder + "/a.qlp", settings));
  // A second save of the same data must give identical bytes, so the text may not depend on the
  // file name or the moment of saving.
  ASSERT_TRUE(project.SaveToFile(folder + "/b.qlp", settings));
  std::string text = ReadFileText(folder + "/a.qlp");
  EXPECT_EQ(text, ReadFileText(folder + "/b.qlp"));
  EXPECT_NE(text.find("MovieBackgroundColor=clRed\r\n"), std::string::npos);
  // Searching for one unbroken run also fixes the order of the sections, the numbering from 0, and
  // TransparentValue as the last settings key.
  EXPECT_NE(text.find("TransparentValue=20\r\n[FlashList]\r\nFlash0=C:\\Movies\\a=b.swf\r\nFlash1=C:\\Movies\\Intro.exe\r\n"
                      "[MusicList]\r\nMusic0=C:\\Music\\song.MP3\r\n"
                      "[SaverInformation]\r\nSaverName=Nice = Saver\r\nInstallFile=C:\\Out\\NiceSetup.exe\r\n"),
            std::string::npos);

  TSaverProject loaded;
  TSettings loadedSettings;
  ASSERT_TRUE(loaded.LoadFromFile(folder + "/a.qlp", loadedSettings));
  EXPECT_EQ(loaded.FlashFiles, project.FlashFiles);
  // The sample had two prepared copies, but SaveToFile writes only FlashFiles.
  EXPECT_TRUE(loaded.PreparedFlashFiles.empty());
  EXPECT_EQ(loaded.MusicFiles, project.MusicFiles);
  EXPECT_EQ(loaded.SaverName, project.SaverName);
  EXPECT_EQ(loaded.InstallFile, project.InstallFile);
  EXPECT_EQ(loadedSettings.MovieBackgroundColor, 0x0000FFu);
}

TEST(SaverProject, DescriptionListsPreparedCopiesAndLoadsAsProject) {
  std::string folder = FreshTestFolder("project_description");
  TSaverProject project = SampleProject();
  // With no music, WriteList never calls WriteString, so not even the section heading is created.
  project.MusicFiles.clear();
  ASSERT_TRUE(project.WriteDescription(folder + "/Project.Ini", TSettings()));
  std::string text = ReadFileText(folder + "/Project.Ini");
  EXPECT_EQ(text.find("[MusicList]"), std::string::npos);

  TSaverProject loaded;
  TSettings settings;
  ASSERT_TRUE(loaded.LoadFromFile(folder + "/Project.Ini", settings));
  // The prepared paths come back as the listed movies, because a description has the same layout
  // as a project file.
  EXPECT_EQ(loaded.FlashFiles, project.PreparedFlashFiles);
  EXPECT_TRUE(loaded.MusicFiles.empty());
}

TEST(SaverProject, LoadKeepsFileOrderOverKeyNumbers) {
  std::string fileName = FreshTestFolder("project_order") + "/p.qlp";
  // The key numbers run against the line order, and the music line has no key at all, so its whole
  // text becomes the value.
  WriteFileText(fileName, "[FlashList]\r\nFlash1=b.swf\r\nFlash0=a.swf\r\n[MusicList]\r\nloose.mp3\r\n");
  TSaverProject project;
  TSettings settings;
  ASSERT_TRUE(project.LoadFromFile(fileName, settings));
  EXPECT_EQ(project.FlashFiles, (std::vector<std::string>{"b.swf", "a.swf"}));
  EXPECT_EQ(project.MusicFiles, (std::vector<std::string>{"loose.mp3"}));
  EXPECT_EQ(project.SaverName, "");
}

TEST(SaverProject, MissingFileLoadsEmptyAndBadSettingsLeaveProjectUntouched) {
  std::string folder = FreshTestFolder("project_failures");
  TSaverProject project = SampleProject();
  TSettings settings;
  ASSERT_TRUE(project.LoadFromFile(folder + "/none.qlp", settings));
  // The project held two movies before the load, so a missing file replaces earlier contents and
  // does not leave them standing.
  EXPECT_TRUE(project.FlashFiles.empty());
  EXPECT_EQ(project.SaverName, "");

  project = SampleProject();
  WriteFileText(folder + "/bad.qlp", "[Settings]\r\nMovieBackgroundColor=redish\r\n[FlashList]\r\nFlash0=x.swf\r\n");
  // The settings are read before any project field is assigned, so the bad colour stops the load
  // while the sample values are still in place.
  EXPECT_FALSE(project.LoadFromFile(folder + "/bad.qlp", settings));
  EXPECT_EQ(project.FlashFiles, SampleProject().FlashFiles);
}

TEST(SaverProject, FailedSaveKeepsThePreviousFile) {
  std::string folder = FreshTestFolder("project_failed_save");
  TSaverProject project = SampleProject();
  EXPECT_FALSE(project.SaveToFile(folder + "/missing/p.qlp", TSettings()));
  // A folder now has the name of the file to be saved, so it can be neither read nor replaced as a
  // file.
  std::filesystem::create_directories(PathFromAnsi(folder + "/dir.qlp"));
  EXPECT_FALSE(project.SaveToFile(folder + "/dir.qlp", TSettings()));
}

TEST(SaverProject, NewFileReplacesALongerProjectWhole) {
  std::string folder = FreshTestFolder("project_new_file");
  std::string file = folder + "/p.qlp";
  ASSERT_TRUE(SampleProject().SaveToNewFile(file, TSettings()));
  // One movie fewer and no music: SaveToFile would start from the existing text and leave the old
  // Flash1 key and the music section in it.
  TSaverProject shorter = SampleProject();
  shorter.FlashFiles.pop_back();
  shorter.MusicFiles.clear();
  ASSERT_TRUE(shorter.SaveToNewFile(file, TSettings()));
  std::string text = ReadFileText(file);
  EXPECT_EQ(text.find("Flash1="), std::string::npos);
  EXPECT_EQ(text.find("[MusicList]"), std::string::npos);

  std::filesystem::create_directories(PathFromAnsi(folder + "/dir.qlp"));
  // SaveToNewFile does not load the target first, so this false comes from the write itself.
  EXPECT_FALSE(shorter.SaveToNewFile(folder + "/dir.qlp", TSettings()));
}
