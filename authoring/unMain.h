#pragma once
#include <windows.h>

#include <commctrl.h>

#include <array>
#include <atomic>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "AddFilesThread.h"
#include "Bars.h"
#include "Buttons.h"
#include "Dialogs.h"
#include "Fields.h"
#include "FileKinds.h"
#include "Handle.h"
#include "Form.h"
#include "ListView.h"
#include "MPEGPlay.h"
#include "MediaPlayer.h"
#include "MenuStrip.h"
#include "PopupMenu.h"
#include "SaverProject.h"
#include "ShockwaveFlash.h"
#include "SettingsControls.h"
#include "Statics.h"
#include "unSettings.h"

class TThreadBuild;

struct TImageListTraits {
  using Type = HIMAGELIST;
  static Type Invalid() { return nullptr; }
  static void Close(Type h) { ImageList_Destroy(h); }
};
using TImageList = TUniqueHandle<TImageListTraits>;

// The four page panels; a panel's page number is its place in Items.
class TPages {
public:
  TPages(TForm& form, TPage& flashPage, TPage& musicPage, TPage& settingsPage, TPage& buildPage);
  TPage& FlashPage;
  TPage& MusicPage;
  TPage& SettingsPage;
  TPage& BuildPage;
  std::array<TPage*, 4> Items;
  TPage* Current() const { return form.ActivePage(); }
  int CurrentIndex() const;
  void ShowPage(int index);

private:
  TForm& form;
};

// Rows of the main menu's pop-up menus, named as their items.
enum TFilesMenuRow { mnLoadProject, mnSaveProject, mnFilesSep, mnExit };
enum TPagesMenuRow { mnFlash, mnMusic, mnSettings, mnBuild };
enum TSettingsMenuRow { mnSaveSettings, mnDefaultSettings, mnSettingsSep, mnPreview };
enum THelpMenuRow { mnManual, mnHelpSep, mnAbout };

// The authoring program's main window: a navigation list at the left switches four pages
// (Flash Movie, Music, Settings, Build Saver); the window owns the settings and the project
// every command works on.
class TfmMain : public TForm {
public:
  TfmMain();
  ~TfmMain() override;

  // Program-wide values.
  std::string ProgramFolder;
  std::string WorkFolder;  // where prepared movie copies and other files of the program go
  std::string InstallFolder;  // where the installer file goes by default
  std::string StandbyMovie;
  std::string SettingsFile;
  std::atomic<int> MovieCopyCounter{0};
  TSettings Settings;
  std::unique_ptr<TSaverProject> Project;

  bool Building = false;
  bool NavigationReady = false;
  std::unique_ptr<TPages> Pages;

  TMenuStrip suiMainMenu;
  TPopupMenu mnFiles, mnPages, mnSettingsMain, mnHelp;

  TLabel lbHead;
  TOwnerDrawnList lvMenu;
  TImageList imLargeIcon;
  TPage ipFlash, ipMusic, ipSettings, ipBuild;

  // Flash Movie page.
  TListView lvMovie;
  TSpeedButton sbFlashUp, sbFlashDown;
  TButton btAddFlash, btRemoveFlash, btClearFlash;
  std::unique_ptr<TShockwaveFlash> swfPlayer;

  // Music page.
  TListView lvMusic;
  TSpeedButton sbMusicUp, sbMusicDown;
  TButton btPlayMusic, btStopMusic, btAddMusic, btRemoveMusic, btClearMusic;
  TMediaPlayer mpMusic;
  TAuditionKind MusicKind = akNone;

  // Settings page.
  TComboBox cobMovieSize, cobMovieQuality;
  TCheckBox cbMovieSound;
  TRadioButton rbMovieNormalize, rbMovieRandomize;
  TRadioButton rbMusicNormalize, rbMusicRandomize;
  TCheckBox cbShowCursor;
  TCheckBox cbMouseMove, cbMouseClick, cbKeyPress;
  TLabel lbTransparent;
  TCheckBox cbTransparent;
  TTrackBar tbTransparent;
  TLabel lbMovieColor;
  TSwatch spMovieColor;
  TButton btMovieColor;

  // Build page.
  TButton btSetSaver;
  TEdit edtSaverName, edtSetupFileName;
  TCheckBox cbIncludeFlashOcx;
  TButton btSetupFile;
  TProgressBar pbBuild;
  TButton btBuild;

  TColorDialog cdMovieColor;
  TFileDialog sdInstallFile;
  TFileDialog odFlash, odMusic, odProject, sdProject;
  TMPEGPlayer mp3Player;

  void InitWorkspace();
  void ShowPage(int index);
  void CheckPageMenu(int index);
  void SettingsToControls();
  void ControlsToSettings();
  void UpdateBuildButton();

  // Movie list (MovieList.cpp).
  void AddMovies(std::vector<std::string> files, int selectIndex, std::function<void(int)> onDone);
  void ReselectMovie(int index);
  void UpdateMovieArrows();
  void btAddFlashClick();
  void btRemoveFlashClick();
  void btClearFlashClick();
  void sbFlashUpClick();
  void sbFlashDownClick();
  void lvMovieSelectItem();
  void lvMovieDragDrop(int item, POINT client);
  void cbMovieSoundClick();

  // Music list and audition (MusicList.cpp).
  void AddMusic(const std::vector<std::string>& files);
  void UpdateMusicArrows();
  void OpenCommandLineFiles();
  void btAddMusicClick();
  void btRemoveMusicClick();
  void btClearMusicClick();
  void sbMusicUpClick();
  void sbMusicDownClick();
  void lvMusicSelectItem();
  void lvMusicDragDrop(int item, POINT client);
  void btPlayMusicClick();
  void btStopMusicClick();

  // Project files (ProjectFiles.cpp).
  void ControlsToProject();
  void ProjectToControls();
  void mnLoadProjectClick();
  void mnSaveProjectClick();

  // Build Now... (BuildNow.cpp).
  bool CheckProject(bool RequireInstallFile);
  void btBuildClick();
  void BuildProgress(int Value);
  void BuildFinished();

  // Preview (Preview.cpp) and Set As Current Saver (SetSaver.cpp).
  void mnPreviewClick();
  void btSetSaverClick();

  void lvMenuSelectItem();
  void lvMenuCustomDrawItem(const TListItemDraw& draw);
  bool lvMenuChanging(TListView& list, int newItem);
  void mnPageMenuClick(int index);
  void mnExitClick();
  void mnManualClick();
  void mnAboutClick();
  void mnSaveSettingsClick();
  void mnDefaultSettingsClick();
  void btMovieColorClick();
  void cbTransparentClick();
  void btSetupFileClick();
  void edtSetupFileNameChange();
  bool aeMouseMessage(const MSG& msg);

protected:
  void FormShow() override;
  bool FormCloseQuery() override;
  void UpdateControls() override;
  bool FormMessage(TMessage& m) override;
  void FormDpiChanged() override;

private:
  int MovieColumnWidth() const;
  void LoadMenuPictures();
  void LoadNavigationPictures();
  void LoadListPictures();
  void CreateMenus();
  void CreateNavigation();
  void CreatePages();
  TSettingsControls ShownSettings();
  void SetUpLists();
  void SetAddingControlsEnabled(bool enabled);
  void SetProjectCommandsEnabled(bool enabled);
  void AddingFinished(const std::vector<TInvalidFile>& invalid, const std::shared_ptr<TPlayingFlash>& lastAdded,
                      int selectIndex, const std::function<void(int)>& onDone, bool stopped);
  void EndAudition();
  int mouseFilter = 0;
  bool copiesWithSound = true;  // how the listed movies' prepared copies were made
  std::shared_ptr<TThreadBuild> buildJob;  // the running build, until its end is handled
};
