#include "MusicPage.h"

#include "Art.h"
#include "ArtIds.h"
#include "EntryLists.h"

namespace {

using F = TMusicPage;

constexpr int kMusicColumnWidth = 288;
constexpr int kMpegPlaying = 3;  // the MPEG player's mode while it plays
constexpr char kMusicFilter[] = "Mp3, Wav, Midi Files (*.mp3, *.wav, *.mid)|*.mp3;*.wav;*.mid|All Files (*.*)|*.*";
constexpr char kInvalidMusicText[] = "The file is a invalid music file, do you want to delete it from list?";
constexpr char kInvalidMusicCaption[] = "Invalid File";
constexpr char kNoSoundDeviceText[] = "The sound device could not be used to play the music.";
constexpr char kNoSoundDeviceCaption[] = "Play Music";

constexpr TControlDef<TMusicPage> kMusicPage[] = {
    {.control = Member<&F::lvMusic>, .caption = "Music", .left = 8, .top = 8, .width = 290, .height = 257},
    {.control = Member<&F::sbMusicUp>, .caption = "Move Up", .left = 307, .top = 75, .width = 25, .height = 25, .flags = cfDisabled,
     .handler = &F::sbMusicUpClick},
    {.control = Member<&F::sbMusicDown>, .caption = "Move Down", .left = 307, .top = 147, .width = 25, .height = 25, .flags = cfDisabled,
     .handler = &F::sbMusicDownClick},
    {.control = Member<&F::btPlayMusic>, .caption = "Play", .left = 352, .top = 24, .width = 80, .height = 20,
     .flags = cfDisabled, .hint = "play the selected music", .handler = &F::btPlayMusicClick},
    {.control = Member<&F::btStopMusic>, .caption = "Stop", .left = 352, .top = 64, .width = 80, .height = 20,
     .flags = cfDisabled, .hint = "stop playing music", .handler = &F::btStopMusicClick},
    {.control = Member<&F::btAddMusic>, .caption = "Add", .left = 16, .top = 280, .width = 57, .height = 20,
     .hint = "add a music", .handler = &F::btAddMusicClick},
    {.control = Member<&F::btRemoveMusic>, .caption = "Remove", .left = 80, .top = 280, .width = 57, .height = 20,
     .flags = cfDisabled, .hint = "remove the selected music", .handler = &F::btRemoveMusicClick},
    {.control = Member<&F::btClearMusic>, .caption = "Clear", .left = 160, .top = 280, .width = 80, .height = 20,
     .hint = "clear all music in the list", .handler = &F::btClearMusicClick},
};

// A media player that was never opened, or was closed, does not play; asking its mode would fail.
bool MediaPlaying(const TMediaPlayer& player) { return player.IsOpen() && player.Mode() == TMPModes::mpPlaying; }

}  // namespace

void TMusicPage::CreateControls(TForm& owner) {
  form = &owner;
  Panel.CreateControls(*this, kMusicPage);
}

void TMusicPage::SetUpList() {
  lvMusic.AddColumn("", form->Scale(kMusicColumnWidth));
  lvMusic.OnRowColor = ListRowColor;
  lvMusic.OnSelect = [this] { SelectItem(); };
  lvMusic.OnDragDrop = [this](int item, POINT client) { DragDrop(item, client); };
  odMusic.MultiSelect = true;
  odMusic.Filter = kMusicFilter;
  LoadPictures();
}

// The arrows' pictures at the form's density.
void TMusicPage::LoadPictures() {
  sbMusicUp.SetPicture(LoadArt(IDB_ARROW_UP, form->Dpi()));
  sbMusicDown.SetPicture(LoadArt(IDB_ARROW_DOWN, form->Dpi()));
}

void TMusicPage::SetDpi() {
  lvMusic.SetColumnWidth(0, form->Scale(kMusicColumnWidth));
  LoadPictures();
}

void TMusicPage::LoadMpegLibrary(const std::string& folder) {
  mp3Player.PathToDLL = folder;
  try {
    mp3Player.LoadDLL();
  } catch (const TMPEGError&) {
  }
}

void TMusicPage::Add(const std::vector<std::string>& files) {
  for (const std::string& file : files) lvMusic.AddItem(file);
  if (!files.empty()) lvMusic.SetSelectedIndex(lvMusic.ItemCount() - 1);
}

std::vector<std::string> TMusicPage::Files() const { return ListTexts(lvMusic); }

void TMusicPage::Clear() {
  lvMusic.Clear();
  btRemoveMusic.SetEnabled(false);
  btPlayMusic.SetEnabled(false);
}

// The build's end offers Play again even for an empty list, as it always has.
void TMusicPage::SetBuilding(bool on) {
  building = on;
  btRemoveMusic.SetEnabled(!on);
  btClearMusic.SetEnabled(!on);
  btPlayMusic.SetEnabled(!on);
  if (!on) return;
  EndAudition();
  btStopMusic.SetEnabled(false);
}

void TMusicPage::UpdateArrows() { UpdateListArrows(lvMusic, sbMusicUp, sbMusicDown); }

void TMusicPage::btAddMusicClick() {
  if (odMusic.ExecuteOpen(form->Handle())) Add(odMusic.FileNames);
}

// The player the last audition used is stopped and closed when it still plays. An mp3 audition
// without the MPEG library never played: nothing to end (asking the player would fail).
void TMusicPage::EndAudition() {
  if (kind == akMp3) {
    if (!mp3Player.Loaded() || mp3Player.GetPlayerMode() != kMpegPlaying) return;
    mp3Player.Stop();
    mp3Player.Close();
  } else {
    if (!MediaPlaying(mpMusic)) return;
    mpMusic.Stop();
    mpMusic.Close();
  }
  btStopMusic.SetEnabled(false);
}

void TMusicPage::btRemoveMusicClick() {
  EndAudition();
  int index = lvMusic.SelectedIndex();
  if (index >= 0) lvMusic.DeleteItem(index);
  if (lvMusic.ItemCount() > 0) {
    lvMusic.SetSelectedIndex(0);
    if (OnRemoved) OnRemoved();
  } else {
    btRemoveMusic.SetEnabled(false);
    btPlayMusic.SetEnabled(false);
  }
  UpdateArrows();
}

void TMusicPage::btClearMusicClick() {
  EndAudition();
  lvMusic.Clear();
  btRemoveMusic.SetEnabled(false);
  btPlayMusic.SetEnabled(false);
  UpdateArrows();
}

void TMusicPage::sbMusicUpClick() {
  MoveListSelection(lvMusic, -1);
  UpdateArrows();
}

void TMusicPage::sbMusicDownClick() {
  MoveListSelection(lvMusic, +1);
  UpdateArrows();
}

void TMusicPage::DragDrop(int item, POINT client) {
  if (building) return;
  if (DropListEntry(lvMusic, item, client)) UpdateArrows();
}

void TMusicPage::SelectItem() {
  UpdateArrows();
  if (lvMusic.SelectedIndex() < 0) return;
  lvMusic.SetFocus();
  btRemoveMusic.SetEnabled(!building);
  btPlayMusic.SetEnabled(!building);
}

// Only an mp3 audition needs the MPEG library: without it that one goes to the application's
// error box and nothing plays. A file that does not open or play is offered for removal; a
// sound device that cannot be used is said to be the cause, and the entry stays.
void TMusicPage::btPlayMusicClick() {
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
  kind = AuditionKindOf(file, kind);
  bool deviceFailed = false;
  try {
    if (kind == akMp3) {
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
    ShowMessageBox(form->Handle(), kNoSoundDeviceText, kNoSoundDeviceCaption, MB_OK | MB_ICONWARNING);
  else if (ShowMessageBox(form->Handle(), kInvalidMusicText, kInvalidMusicCaption, MB_YESNO | MB_ICONQUESTION) == IDYES)
    lvMusic.DeleteItem(index);
}

// A player's error goes to the application's error box and leaves Stop enabled.
void TMusicPage::btStopMusicClick() {
  if (kind == akMp3) {
    mp3Player.Stop();
    mp3Player.Close();
  } else {
    mpMusic.Stop();
    mpMusic.Close();
  }
  btStopMusic.SetEnabled(false);
}
