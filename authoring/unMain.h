#pragma once
#include <windows.h>

#include <commctrl.h>

#include <array>
#include <memory>
#include <string>

#include "Bars.h"
#include "BuildPage.h"
#include "Buttons.h"
#include "Dialogs.h"
#include "Fields.h"
#include "Form.h"
#include "Handle.h"
#include "ListView.h"
#include "MenuStrip.h"
#include "MoviePage.h"
#include "MusicPage.h"
#include "PopupMenu.h"
#include "SaverProject.h"
#include "SettingsControls.h"
#include "Statics.h"
#include "unSettings.h"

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
  TSettings Settings;
  std::unique_ptr<TSaverProject> Project;

  bool NavigationReady = false;
  std::unique_ptr<TPages> Pages;

  TMenuStrip suiMainMenu;
  TPopupMenu mnFiles, mnPages, mnSettingsMain, mnHelp;

  TLabel lbHead;
  TOwnerDrawnList lvMenu;
  TImageList imLargeIcon;
  TMoviePage pgFlash;
  TMusicPage pgMusic;
  TPage ipSettings;
  TBuildPage pgBuild;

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

  TColorDialog cdMovieColor;
  TFileDialog odProject, sdProject;

  void InitWorkspace();
  void ShowPage(int index);
  void CheckPageMenu(int index);
  void SettingsToControls();
  void ControlsToSettings();

  // Project files.
  TSaverProject& ControlsToProject();
  void ProjectToControls();
  void mnLoadProjectClick();
  void mnSaveProjectClick();

  void mnPreviewClick();
  void cbMovieSoundClick();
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
  bool aeMouseMessage(const MSG& msg);

protected:
  void FormShow() override;
  bool FormCloseQuery() override;
  void UpdateControls() override;
  bool FormMessage(TMessage& m) override;
  void FormDpiChanged() override;

private:
  void LoadMenuPictures();
  void LoadNavigationPictures();
  void CreateMenus();
  void CreateNavigation();
  void CreatePages();
  void ConnectPages();
  TSettingsControls ShownSettings();
  void OpenCommandLineFiles();
  void SetAddingControlsEnabled(bool enabled);
  void SetProjectCommandsEnabled(bool enabled);
  void SetBuilding(bool building);
  void MovieListChanged(bool previewable);
  int mouseFilter = 0;
};
