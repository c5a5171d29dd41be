/*
 * Runs a page that lists Flash movies, has a worker prepare their copies and plays the selected
 * one in a small player. Add starts the worker, whose results return through the UI queue to
 * ListAdded and then AddingFinished, so the list and buttons are changed on the UI thread. The Add
 * button's enabled state doubles as the flag that adding is under way, and copiesWithSound records
 * how the listed copies were made. CreateControls has to run before SetUpList, which uses the form
 * and the panel.
 */
#include "MoviePage.h"

#include <any>

#include "Application.h"
#include "Art.h"
#include "ArtIds.h"
#include "EntryLists.h"
#include "MovieProbe.h"
#include "Statics.h"
#include "UiQueue.h"

namespace {

using F = TMoviePage;

// In unscaled form units, one unit inside the frame below: the frame spans 288 to 450, the player
// 289 to 449.
constexpr RECT kSmallPlayer{289, 9, 289 + 160, 9 + 160};
constexpr char kMovieFilter[] = "Flash Files (*.swf, *.exe)|*.swf;*.exe|All Files (*.*)|*.*";

constexpr TControlDef<TMoviePage> kFlashPage[] = {
    {.control = Member<&F::lvMovie>, .caption = "Flash Movies", .left = 8, .top = 8, .width = 233, .height = 257},
    {.control = Member<&F::sbFlashUp>, .caption = "Move Up", .left = 251, .top = 43, .width = 25, .height = 25, .flags = cfDisabled,
     .handler = &F::sbFlashUpClick},
    {.control = Member<&F::sbFlashDown>, .caption = "Move Down", .left = 251, .top = 99, .width = 25, .height = 25, .flags = cfDisabled,
     .handler = &F::sbFlashDownClick},
    {.control = Unnamed<TFrameShape>, .left = 288, .top = 8, .width = 162, .height = 162},
    {.control = Member<&F::btAddFlash>, .caption = "Add", .left = 16, .top = 280, .width = 57, .height = 20,
     .hint = "add a flash movie", .handler = &F::btAddFlashClick},
    {.control = Member<&F::btRemoveFlash>, .caption = "Remove", .left = 80, .top = 280, .width = 57, .height = 20,
     .flags = cfDisabled, .hint = "remove a flash movie", .handler = &F::btRemoveFlashClick},
    {.control = Member<&F::btClearFlash>, .caption = "Clear", .left = 160, .top = 280, .width = 80, .height = 20,
     .hint = "clear all flash movie in the list", .handler = &F::btClearFlashClick},
};

// Null when the entry has no data or data of another type, since the pointer form of any_cast does
// not throw. The returned shared_ptr keeps the movie's data alive even if its entry is deleted
// meanwhile.
std::shared_ptr<TPlayingFlash> MovieData(const TListView& list, int item) {
  std::any* data = list.ItemData(item);
  auto* flash = data ? std::any_cast<std::shared_ptr<TPlayingFlash>>(data) : nullptr;
  return flash ? *flash : nullptr;
}

}  // namespace

void TMoviePage::CreateControls(TForm& owner) {
  form = &owner;
  Panel.CreateControls(*this, kFlashPage);
}

void TMoviePage::SetUpList() {
  swfPlayer = std::make_unique<TShockwaveFlash>(Panel.Handle(), form->Scale(kSmallPlayer.left), form->Scale(kSmallPlayer.top),
                                                form->Scale(kSmallPlayer.right - kSmallPlayer.left),
                                                form->Scale(kSmallPlayer.bottom - kSmallPlayer.top));
  lvMovie.AddColumn("", ColumnWidth());
  lvMovie.OnRowColor = ListRowColor;
  lvMovie.OnSelect = [this] { SelectItem(); };
  lvMovie.OnDragDrop = [this](int item, POINT client) { DragDrop(item, client); };
  odFlash.MultiSelect = true;
  odFlash.Filter = kMovieFilter;
  LoadPictures();
}

// The arrows' pictures at the form's density.
void TMoviePage::LoadPictures() {
  sbFlashUp.SetPicture(LoadArt(IDB_ARROW_UP, form->Dpi()));
  sbFlashDown.SetPicture(LoadArt(IDB_ARROW_DOWN, form->Dpi()));
}

// The column a little wider than the list, as designed, at the form's density.
int TMoviePage::ColumnWidth() const { return (lvMovie.Bounds().right - lvMovie.Bounds().left) + form->Scale(10); }

void TMoviePage::SetDpi() {
  // Width and height are scaled as lengths, as in SetUpList, so rounding gives the same size in
  // both places.
  MoveWindow(swfPlayer->Handle(), form->Scale(kSmallPlayer.left), form->Scale(kSmallPlayer.top),
             form->Scale(kSmallPlayer.right - kSmallPlayer.left), form->Scale(kSmallPlayer.bottom - kSmallPlayer.top), TRUE);
  lvMovie.SetColumnWidth(0, ColumnWidth());
  LoadPictures();
}

void TMoviePage::Play(const std::string& file) {
  swfPlayer->SetMovie(file);
  swfPlayer->Play();
}

// The worker does the file work; the entries it makes, and its end, reach the list through the
// UI queue in the order they happened. Entries come in batches: while the list is busy taking
// one batch the worker gathers the next, and the list takes each in one update, drawn once
// (drawn per entry, a long list took minutes). A worker stopped because the window closes only
// hands back what it made: no message, no selection.
void TMoviePage::Add(std::vector<std::string> files, int reselect) {
  // This makes Adding() true before OnAdding is called, so the callback already sees the new
  // state.
  btAddFlash.SetEnabled(false);
  OnAdding(true);
  auto worker = std::make_shared<TAddFilesThread>();
  // Asked here, on the UI thread; a change of the setting while the worker runs does not reach it.
  worker->SoundEnabled = SoundWanted();
  worker->Files = std::move(files);
  worker->WorkFolder = WorkFolder;
  // The worker gets a pointer to the page's own counter, so the page must outlive it; successive
  // workers continue the same count.
  worker->CopyCounter = &copyCounter;
  auto batch = std::make_shared<TAddedBatch>();
  auto lastAdded = std::make_shared<std::shared_ptr<TPlayingFlash>>();  // touched on the UI thread only
  worker->OnAdded = [this, batch, lastAdded](TAddedMovie movie) {
    // Put's result decides whether another post is needed. Take runs when the post is handled, not
    // here.
    if (batch->Put(std::move(movie))) UiQueue().Post([this, batch, lastAdded] { ListAdded(batch->Take(), *lastAdded); });
  };
  form->Workers.Start([this, worker, lastAdded, reselect](std::stop_token stop) {
    std::vector<TInvalidFile> invalid = worker->Execute(stop);
    // lastAdded is read when this post runs, after the ListAdded posts queued before it, so it
    // holds the final movie. The stop request is also read then, so one made after Execute
    // returned still counts.
    UiQueue().Post([=, this] { AddingFinished(invalid, *lastAdded, reselect, stop.stop_requested()); });
  });
}

void TMoviePage::ListAdded(const std::vector<TAddedMovie>& movies, std::shared_ptr<TPlayingFlash>& lastAdded) {
  lvMovie.BeginUpdate();
  for (const TAddedMovie& movie : movies) lvMovie.AddItem(movie.FileName, movie.Flash);
  lvMovie.EndUpdate();
  // An empty batch leaves the movie remembered from an earlier one.
  if (!movies.empty()) lastAdded = movies.back().Flash;
}

void TMoviePage::AddingFinished(const std::vector<TInvalidFile>& invalid, const std::shared_ptr<TPlayingFlash>& lastAdded,
                                int reselect, bool stopped) {
  if (!stopped) {
    // The Add button is still disabled while the message box is open, so it cannot start a second
    // worker.
    if (!invalid.empty())
      ShowMessageBox(form->Handle(), InvalidFilesMessage(invalid), kInvalidFilesCaption, MB_OK | MB_ICONWARNING);
    // Entries are matched by their shared data, not by name, so a file listed twice selects the
    // entry just added. With nothing added the loop does not run.
    for (int i = 0; lastAdded && i < lvMovie.ItemCount(); ++i)
      if (MovieData(lvMovie, i) == lastAdded) lvMovie.SetSelectedIndex(i);
  }
  btAddFlash.SetEnabled(true);
  OnAdding(false);
  // Comes last so that a requested index wins over the last added entry; with -1 that entry stays
  // selected.
  if (!stopped) Reselect(reselect);
}

void TMoviePage::Reselect(int index) {
  if (index < 0) return;
  // The stand-by movie remains when the index no longer exists: if entry 4 was selected and only 3
  // entries came back, 4 < 3 fails.
  Play(StandbyMovie);
  if (index < lvMovie.ItemCount()) lvMovie.SetSelectedIndex(index);
}

std::vector<std::string> TMoviePage::Files() const { return ListTexts(lvMovie); }

// An entry without data yields an empty string instead of being skipped, so index i here and in
// Files() means the same entry.
std::vector<std::string> TMoviePage::PreparedFiles() const {
  std::vector<std::string> files;
  for (int i = 0; i < lvMovie.ItemCount(); ++i) {
    auto flash = MovieData(lvMovie, i);
    files.push_back(flash ? flash->PreparedFile : std::string());
  }
  return files;
}

void TMoviePage::Clear() {
  lvMovie.Clear();
  btRemoveFlash.SetEnabled(false);
}

void TMoviePage::SetBuilding(bool on) {
  // SelectItem and DragDrop read this too: during a build a selected movie still plays, but Remove
  // stays disabled and entries cannot be dragged.
  building = on;
  btRemoveFlash.SetEnabled(!on);
  btClearFlash.SetEnabled(!on);
}

void TMoviePage::UpdateArrows() { UpdateListArrows(lvMovie, sbFlashUp, sbFlashDown); }

void TMoviePage::btAddFlashClick() {
  if (!odFlash.ExecuteOpen(form->Handle())) return;
  // Counted before Add, because the new entries arrive later through the UI queue; the first
  // movies added to an empty list therefore report false.
  bool listed = lvMovie.ItemCount() > 0;
  Add(odFlash.FileNames);
  OnListChanged(listed);
}

// Going away with its entry, a prepared copy is deleted (the entry's data owns it).
void TMoviePage::btRemoveFlashClick() {
  int index = lvMovie.SelectedIndex();
  if (index >= 0) lvMovie.DeleteItem(index);
  if (lvMovie.ItemCount() > 0) {
    lvMovie.SetSelectedIndex(0);
  } else {
    btRemoveFlash.SetEnabled(false);
    Play(StandbyMovie);
  }
  OnListChanged(lvMovie.ItemCount() > 0);
  UpdateArrows();
}

void TMoviePage::btClearFlashClick() {
  Clear();
  Play(StandbyMovie);
  OnListChanged(false);
  UpdateArrows();
}

void TMoviePage::sbFlashUpClick() {
  MoveListSelection(lvMovie, -1);
  UpdateArrows();
}

void TMoviePage::sbFlashDownClick() {
  MoveListSelection(lvMovie, +1);
  UpdateArrows();
}

// Dragging moves an entry as the arrows do; the list stays as it is while movies are being added
// or the saver is built.
void TMoviePage::DragDrop(int item, POINT client) {
  if (building || Adding()) return;
  if (DropListEntry(lvMovie, item, client)) UpdateArrows();
}

void TMoviePage::SelectItem() {
  UpdateArrows();
  int index = lvMovie.SelectedIndex();
  if (index < 0) return;
  if (auto flash = MovieData(lvMovie, index)) Play(flash->PreparedFile);
  btRemoveFlash.SetEnabled(!building);
}

// Add asks SoundWanted again, so the setting must already be on when this is called. The flag is
// set even for an empty list, which has no copies to remake.
void TMoviePage::AddAgainWithSound() {
  copiesWithSound = true;
  // The selection and file names are taken before Clear empties the list they come from.
  int selected = lvMovie.SelectedIndex();
  std::vector<std::string> files = Files();
  if (files.empty()) return;
  Clear();
  Add(std::move(files), selected);
}

void TMoviePage::MuteCopies() {
  copiesWithSound = false;
  int selected = lvMovie.SelectedIndex();
  // ProcessMessages can run handlers that change the list, so the count is read anew on each turn
  // and the selected index is checked again after the loop.
  for (int i = 0; i < lvMovie.ItemCount(); ++i) {
    if (auto flash = MovieData(lvMovie, i)) MuteMovieCopy(flash->PreparedFile);
    Application().ProcessMessages();
  }
  if (selected < 0) return;
  // Muting keeps the copy's path, so the player goes to the stand-by movie first and is then given
  // the same file again.
  Play(StandbyMovie);
  if (selected < lvMovie.ItemCount())
    if (auto flash = MovieData(lvMovie, selected)) Play(flash->PreparedFile);
}
