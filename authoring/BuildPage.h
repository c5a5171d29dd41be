#pragma once
#include <functional>
#include <memory>
#include <string>

#include "Bars.h"
#include "Buttons.h"
#include "Dialogs.h"
#include "Fields.h"
#include "Form.h"
#include "SaverProject.h"
#include "SetAsCurrentSaver.h"

class TThreadBuild;

// The main window's Build Saver page: the saver's name and install file, Set As Current Saver,
// and Build Now with its worker and progress bar. Both commands check the project first.
class TBuildPage {
public:
  TPage Panel;
  TButton btSetSaver;
  TEdit edtSaverName, edtSetupFileName;
  TCheckBox cbIncludeFlashOcx;
  TButton btSetupFile;
  TProgressBar pbBuild;
  TButton btBuild;
  TFileDialog sdInstallFile;
  TSaverSources Sources;  // the program's folder and the work folder the copies are in

  // The project as the window's controls give it now; its Settings are the window's.
  std::function<TSaverProject&()> TakeProject;
  // Whether the movie list has entries.
  std::function<bool()> MoviesListed;
  // A build starts (true) or has ended (false): the commands that would change the project wait.
  std::function<void(bool building)> OnBuilding;

  // The page's controls on its panel, which the form has made.
  void CreateControls(TForm& form);
  void SetDefaultNames(const std::string& installFolder);
  bool Building() const { return building; }
  void UpdateBuildButton();
  // The worker posted its end to the form.
  void BuildFinished();

  void btSetSaverClick();
  void btSetupFileClick();
  void edtSetupFileNameChange();
  void btBuildClick();

private:
  bool CheckProject(const TSaverProject& project, bool requireInstallFile);

  TForm* form = nullptr;
  bool building = false;
  std::shared_ptr<TThreadBuild> buildJob;  // the running build, until its end is handled
};
