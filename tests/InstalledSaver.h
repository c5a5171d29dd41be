#pragma once
// The saver laid out as the installer leaves it: "Nice Saver.scr" (the stub with marker 1) and
// "Nice Saver.ini" in a private folder standing for the system folder, the movies, the music and
// "mpegdll.dll" in "Install\" beside it.
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "GuiTest.h"
#include "StubProcess.h"
#include "TestMovies.h"
#include "UiDriver.h"
#include "WinePath.h"

constexpr char kPlayerCaption[] = "Quillora Screen Saver";

using TSettingsLines = std::map<std::string, std::string>;

struct TInstalledSaver {
  TStubCopy copy;
  std::string installFolder;
  // Music files are named here and written by the caller into installFolder.
  TInstalledSaver(TSettingsLines settings, const std::vector<std::pair<std::string, TColourMovie>>& movies,
                  const std::vector<std::string>& music = {})
      : copy(TestName(), "Nice Saver.scr", 1) {
    installFolder = copy.Folder() + "Install\\";
    CreateDirectoryA(installFolder.c_str(), nullptr);
    CopyFileA(WinePath(MPEGDLL_FILE).c_str(), (installFolder + "mpegdll.dll").c_str(), FALSE);
    TSettingsLines all{{"MovieSize", "2"},       {"MovieQuality", "1"},  {"MovieSequence", "1"},
                       {"MusicSequence", "1"},   {"ExitMouseMove", "0"}, {"ExitMouseClick", "0"},
                       {"ExitKeyPress", "0"},    {"ShowCursor", "0"},    {"MovieBackgroundColor", "$0000FF00"},
                       {"EnableTransparent", "0"}, {"TransparentValue", "20"}};
    for (const auto& [key, value] : settings) all[key] = value;
    std::string text = "[SaverInformation]\r\nName=Nice Saver\r\n[Settings]\r\n";
    for (const auto& [key, value] : all) text += key + "=" + value + "\r\n";
    text += "[FlashList]\r\n";
    for (size_t i = 0; i < movies.size(); ++i) {
      WriteColourMovie(installFolder + movies[i].first, movies[i].second);
      text += "Flash" + std::to_string(i) + "=" + installFolder + movies[i].first + "\r\n";
    }
    text += "[MusicList]\r\n";
    for (size_t i = 0; i < music.size(); ++i) text += "Music" + std::to_string(i) + "=" + installFolder + music[i] + "\r\n";
    WriteWholeFile(copy.Folder() + "Nice Saver.ini", text);
  }
  HWND Start(const std::vector<std::string>& arguments = {"/s"}) {
    copy.Start(arguments);
    return WaitForTopWindow(kPlayerCaption, copy.ProcessId());
  }
};
