// The Music page of the main window: the music list, auditions with the two players, and the
// files named on the command line.
#include "unMain.h"

#include <filesystem>

#include "CodePage.h"
#include "ListMoves.h"

namespace {

constexpr int kMpegPlaying = 3;  // the MPEG player's mode while it plays
constexpr char kInvalidMusicText[] = "The file is a invalid music file, do you want to delete it from list?";
constexpr char kInvalidMusicCaption[] = "Invalid File";
constexpr char kNoSoundDeviceText[] = "The sound device could not be used to play the music.";
constexpr char kNoSoundDeviceCaption[] = "Play Music";

// A media player that was never opened, or was closed, does not play; asking its mode would fail.
bool MediaPlaying(const TMediaPlayer& player) { return player.IsOpen() && player.Mode() == TMPModes::mpPlaying; }

bool FileExists(const std::string& fileName) {
  std::error_code error;
  return std::filesystem::is_regular_file(PathFromAnsi(fileName), error);
}

}  // namespace

void TfmMain::AddMusic(const std::vector<std::string>& files) {
  for (const std::string& file : files) lvMusic.AddItem(file);
  if (!files.empty()) lvMusic.SetSelectedIndex(lvMusic.ItemCount() - 1);
}

void TfmMain::UpdateMusicArrows() { UpdateListArrows(lvMusic, sbMusicUp, sbMusicDown); }

// The movies go to one worker, so they are listed in the order given (workers of their own would
// race each other); it selects entry 0 again when it ends.
void TfmMain::OpenCommandLineFiles() {
  std::vector<std::string> movies;
  for (int i = 1; i < __argc; ++i) {
    std::string file = CommandLineFileName(__argv[i], ProgramFolder);
    if (!FileExists(file)) continue;
    switch (CommandLineTargetOf(file)) {
      case TCommandLineTarget::Music:
        AddMusic({file});
        break;
      case TCommandLineTarget::Movie:
        movies.push_back(file);
        break;
      case TCommandLineTarget::Skip:
        break;
    }
  }
  if (!movies.empty()) AddMovies(std::move(movies), 0, [this](int index) { ReselectMovie(index); });
}

void TfmMain::btAddMusicClick() {
  if (odMusic.ExecuteOpen(Handle())) AddMusic(odMusic.FileNames);
}

// The player the last audition used is stopped and closed when it still plays.
void TfmMain::EndAudition() {
  if (MusicKind == akMp3) {
    if (mp3Player.GetPlayerMode() != kMpegPlaying) return;
    mp3Player.Stop();
    mp3Player.Close();
  } else {
    if (!MediaPlaying(mpMusic)) return;
    mpMusic.Stop();
    mpMusic.Close();
  }
  btStopMusic.SetEnabled(false);
}

void TfmMain::btRemoveMusicClick() {
  EndAudition();
  int index = lvMusic.SelectedIndex();
  if (index >= 0) lvMusic.DeleteItem(index);
  if (lvMusic.ItemCount() > 0) {
    lvMusic.SetSelectedIndex(0);
    UpdateBuildButton();
  } else {
    btRemoveMusic.SetEnabled(false);
    btPlayMusic.SetEnabled(false);
  }
  UpdateMusicArrows();
}

void TfmMain::btClearMusicClick() {
  EndAudition();
  lvMusic.Clear();
  btRemoveMusic.SetEnabled(false);
  btPlayMusic.SetEnabled(false);
  UpdateMusicArrows();
}

void TfmMain::sbMusicUpClick() {
  MoveListSelection(lvMusic, -1);
  UpdateMusicArrows();
}

void TfmMain::sbMusicDownClick() {
  MoveListSelection(lvMusic, +1);
  UpdateMusicArrows();
}

void TfmMain::lvMusicDragDrop(int item, POINT client) {
  if (Building) return;
  if (DropListEntry(lvMusic, item, client)) UpdateMusicArrows();
}

void TfmMain::lvMusicSelectItem() {
  UpdateMusicArrows();
  if (lvMusic.SelectedIndex() < 0) return;
  lvMusic.SetFocus();
  btRemoveMusic.SetEnabled(!Building);
  btPlayMusic.SetEnabled(!Building);
}

// Only an mp3 audition needs the MPEG library: without it that one goes to the application's
// error box and nothing plays. A file that does not open or play is offered for removal; a
// sound device that cannot be used is said to be the cause, and the entry stays.
void TfmMain::btPlayMusicClick() {
  int index = lvMusic.SelectedIndex();
  if (index < 0) return;
  if (mp3Player.Loaded() && mp3Player.GetPlayerMode() == kMpegPlaying) {
    mp3Player.Stop();
    mp3Player.Close();
  }
  if (MediaPlaying(mpMusic)) {
    mpMusic.Stop();
    mpMusic.Close();
  }
  std::string file = lvMusic.ItemText(index);
  MusicKind = AuditionKindOf(file, MusicKind);
  bool deviceFailed = false;
  try {
    if (MusicKind == akMp3) {
      mp3Player.SetStreamName(file);
      mp3Player.Open();
      mp3Player.Play();
    } else {
      mpMusic.FileName = file;
      mpMusic.Open();
      mpMusic.Play();
    }
    btStopMusic.SetEnabled(true);
    return;
  } catch (const TMPEGError& error) {
    if (error.LibraryMissing()) throw;
    deviceFailed = error.DeviceFailed();
  } catch (const TMediaPlayerError& error) {
    deviceFailed = error.DeviceFailed();
  } catch (const std::exception&) {
  }
  if (deviceFailed)
    ShowMessageBox(Handle(), kNoSoundDeviceText, kNoSoundDeviceCaption, MB_OK | MB_ICONWARNING);
  else if (ShowMessageBox(Handle(), kInvalidMusicText, kInvalidMusicCaption, MB_YESNO | MB_ICONQUESTION) == IDYES)
    lvMusic.DeleteItem(index);
}

// A player's error goes to the application's error box and leaves Stop enabled.
void TfmMain::btStopMusicClick() {
  if (MusicKind == akMp3) {
    mp3Player.Stop();
    mp3Player.Close();
  } else {
    mpMusic.Stop();
    mpMusic.Close();
  }
  btStopMusic.SetEnabled(false);
}
