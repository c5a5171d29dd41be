#pragma once
#include <atomic>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "AddFilesThread.h"
#include "Buttons.h"
#include "Dialogs.h"
#include "Form.h"
#include "ListView.h"
#include "ShockwaveFlash.h"

// The main window's Flash Movie page: the movie list with its arrows and buttons, the workers
// that check movies and make their prepared copies, and the small player showing the selected
// movie (the stand-by movie when none is).
class TMoviePage {
public:
  TPage Panel;
  TListView lvMovie;
  TSpeedButton sbFlashUp, sbFlashDown;
  TButton btAddFlash, btRemoveFlash, btClearFlash;
  std::unique_ptr<TShockwaveFlash> swfPlayer;
  TFileDialog odFlash;
  std::string WorkFolder;  // where the prepared copies go
  std::string StandbyMovie;

  // Whether new copies keep their sound (the setting as the window shows it now).
  std::function<bool()> SoundWanted;
  // A worker starts adding (true) or has ended (false); the Add button follows by itself.
  std::function<void(bool adding)> OnAdding;
  // The user added, removed or cleared entries; whether the list, as it was, can be previewed.
  std::function<void(bool previewable)> OnListChanged;

  // The page's controls on its panel, which the form has made, the small player, and then the
  // list's look and events (the form sets its selection guard).
  void CreateControls(TForm& form);
  void SetUpList();
  // The player, the column and the arrows' pictures at the form's new density.
  void SetDpi();
  void Play(const std::string& file);

  // Files are checked and copied by a worker; their entries follow in the order given. When it
  // ends, the entry at reselect (if any) is selected again.
  void Add(std::vector<std::string> files, int reselect = -1);
  bool Adding() const { return !btAddFlash.Enabled(); }
  std::vector<std::string> Files() const;
  std::vector<std::string> PreparedFiles() const;
  // Empties the list for a project's movies.
  void Clear();
  // While a saver is built the list keeps its entries.
  void SetBuilding(bool building);

  bool CopiesWithSound() const { return copiesWithSound; }
  // Every movie added again from the file it was listed from, with sound.
  void AddAgainWithSound();
  // The copies muted in place, the window answering between files.
  void MuteCopies();

  void btAddFlashClick();
  void btRemoveFlashClick();
  void btClearFlashClick();
  void sbFlashUpClick();
  void sbFlashDownClick();

private:
  void LoadPictures();
  int ColumnWidth() const;
  void UpdateArrows();
  void SelectItem();
  void DragDrop(int item, POINT client);
  void Reselect(int index);
  void PlaySelected(int index);
  void ListAdded(const std::vector<TAddedMovie>& movies, std::shared_ptr<TPlayingFlash>& lastAdded);
  void AddingFinished(const std::vector<TInvalidFile>& invalid, const std::shared_ptr<TPlayingFlash>& lastAdded,
                      int reselect, bool stopped);

  TForm* form = nullptr;
  std::atomic<int> copyCounter{0};
  bool copiesWithSound = true;  // how the listed movies' prepared copies were made
  bool building = false;
};
