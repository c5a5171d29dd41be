#pragma once
#include <memory>
#include <string>
#include <vector>

#include "Bars.h"
#include "Buttons.h"
#include "Fields.h"
#include "Form.h"
#include "Statics.h"
#include "Installation.h"
#include "UserItems.h"

// The installer window: installs the saver its package carries or, started as "Uninstall.exe"
// or with "/uninstall", removes the saver installed in its folder.
class TfmInstaller : public TForm, private TSequenceView {
public:
  TfmInstaller(const std::string& programPath, const std::vector<std::string>& arguments, TUserItems userItems);
  ~TfmInstaller() override;

  // A package that cannot be installed was refused with a message: nothing to show.
  bool Refused() const { return refused; }

  bool UninstallMode = false;
  std::string InstallFolder;
  std::vector<std::string> EntryDirectory;
  int ProgressStep = 0;
  std::string SaverName;

  TLabel lbTitle;
  TLinkLabel lbWebsite;
  TImagePanel pnProgress;
  TLabel lbProgress;
  TProgressBar pbInstall;
  TImagePanel pnUninstall;
  TLabel lbUninstall;
  TImagePanel pnDirectory;
  TLabel lbDirectory;
  TEdit edtDirectory;
  TSpeedButton sbDirectory;
  TButton btInstall, btCancel;

  void btInstallClick();
  void btCancelClick();
  void sbDirectoryClick();
  void lbWebsiteClick();
  void lbWebsiteMouseEnter();
  void lbWebsiteMouseLeave();

  void Install();
  void Uninstall();

private:
  bool FormCloseQuery() override;
  void FormDpiChanged() override;
  void ShowStatus(const std::string& text) override;
  void StepProgress() override;
  void FillProgress() override;
  void ProcessMessages() override;
  void ShowPanel(TImagePanel& panel);
  bool MayInstallInto(const std::string& folder);
  // Runs a sequence; a close asked for meanwhile happens once it has ended.
  template <typename TAction>
  void RunSequence(TAction action);

  std::string programPath;
  TUserItems userItems;
  std::unique_ptr<class TPackageInstall> package;
  bool refused = false;
  bool running = false;
  bool closeRequested = false;
};
