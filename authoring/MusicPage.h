#pragma once
#include <functional>
#include <string>
#include <vector>

#include "Buttons.h"
#include "Dialogs.h"
#include "FileKinds.h"
#include "Form.h"
#include "ListView.h"
#include "MPEGPlay.h"
#include "MediaPlayer.h"

// The main window's Music page: the music list with its arrows and buttons, and the audition of
// the selected file, mp3 through the MPEG player and the rest through the media player.
class TMusicPage {
public:
  TPage Panel;
  TListView lvMusic;
  TSpeedButton sbMusicUp, sbMusicDown;
  TButton btPlayMusic, btStopMusic, btAddMusic, btRemoveMusic, btClearMusic;
  TMediaPlayer mpMusic;
  TMPEGPlayer mp3Player;
  TFileDialog odMusic;

  // After Remove took an entry and others remain.
  std::function<void()> OnRemoved;

  // The page's controls on its panel, which the form has made, and then the list's look and
  // events (the form sets its selection guard).
  void CreateControls(TForm& form);
  void SetUpList();
  // The column and the arrows' pictures at the form's new density.
  void SetDpi();
  // Without the library only mp3 auditions fail, and they say so themselves.
  void LoadMpegLibrary(const std::string& folder);

  void Add(const std::vector<std::string>& files);
  std::vector<std::string> Files() const;
  // Empties the list for a project's music; an audition plays on.
  void Clear();
  // While a saver is built the list keeps its entries and nothing plays.
  void SetBuilding(bool building);
  void EndAudition();

  void btAddMusicClick();
  void btRemoveMusicClick();
  void btClearMusicClick();
  void sbMusicUpClick();
  void sbMusicDownClick();
  void btPlayMusicClick();
  void btStopMusicClick();

private:
  void LoadPictures();
  void UpdateArrows();
  void SelectItem();
  void DragDrop(int item, POINT client);

  TForm* form = nullptr;
  TAuditionKind kind = akNone;
  bool building = false;
};
