// The Flash Movie page of the main window: the movie list, its adding workers, the small
// player and the movie-sound switch.
#include "unMain.h"

#include <any>

#include "Application.h"
#include "Art.h"
#include "MovieProbe.h"
#include "ListMoves.h"
#include "UiQueue.h"
#include "art/ArtIds.h"

namespace {

constexpr COLORREF kOddRowColor = RGB(243, 243, 243);
constexpr COLORREF kEvenRowColor = RGB(255, 255, 255);
constexpr char kMovieFilter[] = "Flash Files (*.swf, *.exe)|*.swf;*.exe|All Files (*.*)|*.*";
constexpr char kMusicFilter[] = "Mp3, Wav, Midi Files (*.mp3, *.wav, *.mid)|*.mp3;*.wav;*.mid|All Files (*.*)|*.*";
constexpr char kProjectFilter[] = "Project Files (*.qlp)|*.qlp|All Files (*.*)|*.*";

std::shared_ptr<TPlayingFlash> MovieData(const TListView& list, int item) {
  std::any* data = list.ItemData(item);
  auto* flash = data ? std::any_cast<std::shared_ptr<TPlayingFlash>>(data) : nullptr;
  return flash ? *flash : nullptr;
}

}  // namespace

// The arrows' pictures at the form's density.
void TfmMain::LoadListPictures() {
  sbFlashUp.SetPicture(LoadArt(IDB_ARROW_UP, Dpi()));
  sbMusicUp.SetPicture(LoadArt(IDB_ARROW_UP, Dpi()));
  sbFlashDown.SetPicture(LoadArt(IDB_ARROW_DOWN, Dpi()));
  sbMusicDown.SetPicture(LoadArt(IDB_ARROW_DOWN, Dpi()));
}

// Pictures, row colours, events and dialogs of both lists.
void TfmMain::SetUpLists() {
  LoadListPictures();
  for (TListView* list : {&lvMovie, &lvMusic})
    list->OnRowColor = [](int item) { return item % 2 ? kOddRowColor : kEvenRowColor; };
  lvMovie.OnSelect = [this] { lvMovieSelectItem(); };
  lvMusic.OnSelect = [this] { lvMusicSelectItem(); };
  lvMovie.OnDragDrop = [this](int item, POINT client) { lvMovieDragDrop(item, client); };
  lvMusic.OnDragDrop = [this](int item, POINT client) { lvMusicDragDrop(item, client); };
  for (TFileDialog* dialog : {&odFlash, &odMusic}) dialog->MultiSelect = true;
  odFlash.Filter = kMovieFilter;
  odMusic.Filter = kMusicFilter;
  odProject.Filter = sdProject.Filter = kProjectFilter;
  sdProject.DefaultExt = "qlp";
  sdProject.OverwritePrompt = true;
}

// While a build runs, the build's end enables the rest. Default Settings waits for the workers
// too: its movie-sound change would start re-adding the list while they still add to it.
void TfmMain::SetAddingControlsEnabled(bool enabled) {
  btAddFlash.SetEnabled(enabled);
  mnSettingsMain.SetEnabled(mnDefaultSettings, enabled);
  if (Building) return;
  mnFiles.SetEnabled(mnLoadProject, enabled);
  mnFiles.SetEnabled(mnSaveProject, enabled);
  btBuild.SetEnabled(enabled);
  mnSettingsMain.SetEnabled(mnPreview, enabled);
  btSetSaver.SetEnabled(enabled);
  cbMovieSound.SetEnabled(enabled);
}

// The worker does the file work; each entry it makes, and its end, reach the list through the
// UI queue in the order they happened. A worker stopped because the window closes only hands
// back what it made: no message, no selection.
void TfmMain::AddMovies(std::vector<std::string> files, int selectIndex, std::function<void(int)> onDone) {
  SetAddingControlsEnabled(false);
  auto worker = std::make_shared<TAddFilesThread>();
  worker->SoundEnabled = cbMovieSound.Checked();
  worker->Files = std::move(files);
  worker->WorkFolder = WorkFolder;
  worker->CopyCounter = &MovieCopyCounter;
  auto lastAdded = std::make_shared<std::shared_ptr<TPlayingFlash>>();  // touched on the UI thread only
  worker->OnAdded = [this, lastAdded](TAddedMovie movie) {
    UiQueue().Post([this, lastAdded, movie] {
      lvMovie.AddItem(movie.FileName, movie.Flash);
      *lastAdded = movie.Flash;
    });
  };
  Workers.Start([this, worker, lastAdded, selectIndex, onDone](std::stop_token stop) {
    std::vector<TInvalidFile> invalid = worker->Execute(stop);
    UiQueue().Post([=, this] { AddingFinished(invalid, *lastAdded, selectIndex, onDone, stop.stop_requested()); });
  });
}

void TfmMain::AddingFinished(const std::vector<TInvalidFile>& invalid, const std::shared_ptr<TPlayingFlash>& lastAdded,
                             int selectIndex, const std::function<void(int)>& onDone, bool stopped) {
  if (!stopped) {
    if (!invalid.empty())
      ShowMessageBox(Handle(), InvalidFilesMessage(invalid), kInvalidFilesCaption, MB_OK | MB_ICONWARNING);
    for (int i = 0; lastAdded && i < lvMovie.ItemCount(); ++i)
      if (MovieData(lvMovie, i) == lastAdded) lvMovie.SetSelectedIndex(i);
  }
  SetAddingControlsEnabled(true);
  if (onDone && selectIndex >= 0 && !stopped) onDone(selectIndex);
}

void TfmMain::ReselectMovie(int index) {
  if (index < 0) return;
  swfPlayer->SetMovie(StandbyMovie);
  swfPlayer->Play();
  if (index < lvMovie.ItemCount()) lvMovie.SetSelectedIndex(index);
}

void TfmMain::UpdateMovieArrows() { UpdateListArrows(lvMovie, sbFlashUp, sbFlashDown); }

void TfmMain::btAddFlashClick() {
  if (!odFlash.ExecuteOpen(Handle())) return;
  bool listed = lvMovie.ItemCount() > 0;
  AddMovies(odFlash.FileNames, -1, {});
  UpdateBuildButton();
  mnSettingsMain.SetEnabled(mnPreview, listed);
}

// Going away with its entry, a prepared copy is deleted (the entry's data owns it).
void TfmMain::btRemoveFlashClick() {
  int index = lvMovie.SelectedIndex();
  if (index >= 0) lvMovie.DeleteItem(index);
  if (lvMovie.ItemCount() > 0) {
    lvMovie.SetSelectedIndex(0);
    UpdateBuildButton();
  } else {
    btRemoveFlash.SetEnabled(false);
    swfPlayer->SetMovie(StandbyMovie);
    swfPlayer->Play();
  }
  mnSettingsMain.SetEnabled(mnPreview, lvMovie.ItemCount() > 0);
  UpdateMovieArrows();
}

void TfmMain::btClearFlashClick() {
  lvMovie.Clear();
  btRemoveFlash.SetEnabled(false);
  UpdateBuildButton();
  swfPlayer->SetMovie(StandbyMovie);
  swfPlayer->Play();
  mnSettingsMain.SetEnabled(mnPreview, false);
  UpdateMovieArrows();
}

void TfmMain::sbFlashUpClick() {
  MoveListSelection(lvMovie, -1);
  UpdateMovieArrows();
}

void TfmMain::sbFlashDownClick() {
  MoveListSelection(lvMovie, +1);
  UpdateMovieArrows();
}

// Dragging moves an entry as the arrows do; the list stays as it is while movies are being added
// or the saver is built.
void TfmMain::lvMovieDragDrop(int item, POINT client) {
  if (Building || !btAddFlash.Enabled()) return;
  if (DropListEntry(lvMovie, item, client)) UpdateMovieArrows();
}

void TfmMain::lvMovieSelectItem() {
  UpdateMovieArrows();
  int index = lvMovie.SelectedIndex();
  if (index < 0) return;
  if (auto flash = MovieData(lvMovie, index)) {
    swfPlayer->SetMovie(flash->PreparedFile);
    swfPlayer->Play();
  }
  btRemoveFlash.SetEnabled(!Building);
}

// Sound on: every movie is added again from the file it was listed from, with sound. Sound off:
// the existing copies are muted in place, the window answering between files. Never while a
// build packs the copies.
void TfmMain::cbMovieSoundClick() {
  if (Building) return;  // the build's end comes back here
  bool sound = cbMovieSound.Checked();
  if (sound == copiesWithSound) return;
  copiesWithSound = sound;
  int selected = lvMovie.SelectedIndex();
  if (sound) {
    std::vector<std::string> files;
    for (int i = 0; i < lvMovie.ItemCount(); ++i) files.push_back(lvMovie.ItemText(i));
    if (files.empty()) return;
    lvMovie.Clear();
    btRemoveFlash.SetEnabled(false);
    AddMovies(std::move(files), selected, [this](int index) { ReselectMovie(index); });
    return;
  }
  cbMovieSound.SetEnabled(false);
  for (int i = 0; i < lvMovie.ItemCount(); ++i) {
    if (auto flash = MovieData(lvMovie, i)) MuteMovieCopy(flash->PreparedFile);
    Application().ProcessMessages();
  }
  cbMovieSound.SetEnabled(true);
  if (selected < 0) return;
  swfPlayer->SetMovie(StandbyMovie);
  swfPlayer->Play();
  if (selected < lvMovie.ItemCount())
    if (auto flash = MovieData(lvMovie, selected)) {
      swfPlayer->SetMovie(flash->PreparedFile);
      swfPlayer->Play();
    }
}
