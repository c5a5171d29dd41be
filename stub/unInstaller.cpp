/*
 * Drives one window that either installs the saver from a package or removes an installed one; the
 * mode is fixed in the constructor. The main button checks the target, switches to the progress
 * panel and runs the package's or the uninstaller's sequence on the window's own thread. The
 * sequence calls back through TSequenceView to move the bar, change the status text and handle
 * messages. RunSequence marks that time as running, so that a close request is held back until the
 * work has ended. Failed steps come back in a result and are shown at the end.
 */
#include "unInstaller.h"

#include <shellapi.h>

#include "Application.h"
#include "Art.h"
#include "Dialogs.h"
#include "FileError.h"
#include "FolderDialog.h"
#include "Folders.h"
#include "HomePage.h"
#include "InstallerArt.h"
#include "InstallTarget.h"
#include "PathUtil.h"
#include "TextUtil.h"
#include "Theme.h"
#include "Uninstallation.h"

namespace {

using TRow = TControlDef<TfmInstaller>;
using F = TfmInstaller;

// The three panels share one place (24, 152) and start hidden; ShowPanel picks the visible one.
// Rows with a parent are placed relative to that panel, and each panel's row comes before those of
// its children.
constexpr TRow kControls[] = {
    {.control = Unnamed<TFrameShape>, .left = 24, .top = 40, .width = 345, .height = 89},
    {.control = Member<&F::lbTitle>, .caption = "Quillora Installation", .left = 40, .top = 56, .width = 300,
     .height = 20, .flags = cfBold},
    {.control = Member<&F::lbWebsite>, .caption = "Quillora Home", .left = 192, .top = 96,
     .handler = &F::lbWebsiteClick},
    {.control = Unnamed<TLineShape>, .left = 24, .top = 144, .width = 345, .height = 1},
    {.control = Member<&F::pnProgress>, .caption = "", .left = 24, .top = 152, .width = 353, .height = 65,
     .flags = cfHidden},
    {.control = Member<&F::lbProgress>, .caption = "Install progress:", .left = 0, .top = 8, .width = 345,
     .height = 16, .parent = Member<&F::pnProgress>},
    {.control = Member<&F::pbInstall>, .left = 0, .top = 29, .width = 345, .height = 14,
     .parent = Member<&F::pnProgress>},
    {.control = Member<&F::pnUninstall>, .caption = "", .left = 24, .top = 152, .width = 353, .height = 65,
     .flags = cfHidden},
    {.control = Member<&F::lbUninstall>, .caption = "Are you sure you want to completely remove Quillora.",
     .left = 16, .top = 8, .parent = Member<&F::pnUninstall>},
    {.control = Member<&F::pnDirectory>, .caption = "", .left = 24, .top = 152, .width = 353, .height = 65,
     .flags = cfHidden, .hint = "select directory"},
    {.control = Member<&F::lbDirectory>, .caption = "Select the directory to install Quillora:", .left = 0,
     .top = 4, .parent = Member<&F::pnDirectory>},
    {.control = Member<&F::edtDirectory>, .caption = "", .left = 0, .top = 22, .width = 313, .height = 19,
     .parent = Member<&F::pnDirectory>},
    {.control = Member<&F::sbDirectory>, .caption = "...", .left = 322, .top = 20, .width = 23, .height = 22,
     .hint = "select directory", .handler = &F::sbDirectoryClick, .parent = Member<&F::pnDirectory>},
    {.control = Member<&F::btInstall>, .caption = "&Install", .left = 96, .top = 218, .width = 80, .height = 20,
     .flags = cfDefault, .handler = &F::btInstallClick},
    {.control = Member<&F::btCancel>, .caption = "&Cancel", .left = 224, .top = 218, .width = 80, .height = 20,
     .flags = cfCancel, .handler = &F::btCancelClick},
};

// Used for the suggested folder and again behind a folder picked by the user.
constexpr char kDefaultFolderName[] = "MyScreenSaver";

// Mode texts: caption, title, button, progress label.
struct TModeTexts {
  const char* caption;
  const char* title;
  const char* button;
  const char* progress;
};
constexpr TModeTexts kInstallTexts{"Install Quillora", "Quillora Installation", "&Install", "Install progress:"};
constexpr TModeTexts kUninstallTexts{"Uninstall Quillora", "Quillora Uninstallation", "&Uninstall",
                                     "Uninstall progress:"};

// Either sign is enough: a program named "uninstall.exe" needs no argument. Just the first
// argument is looked at, so "/uninstall" in second place does not count.
bool IsUninstallMode(const std::string& programPath, const std::vector<std::string>& arguments) {
  return (!arguments.empty() && SameText(arguments[0], "/uninstall")) ||
         SameText(ExtractFileName(programPath), "uninstall.exe");
}

// The name is appended directly, so GetProgramFilesDir has to end in a backslash.
std::string DefaultFolder() { return GetProgramFilesDir() + kDefaultFolderName; }

// FormDpiChanged passes the base number alone, so renumbering one picture without the others stops
// the build here.
static_assert(IDB_FOLDER_150 == IDB_FOLDER + kArtAt150 && IDB_FOLDER_200 == IDB_FOLDER + kArtAt200,
              "the pictures lie where LoadArt looks");

}  // namespace

// Both modes build the same controls and then set their own texts. Uninstall mode returns before a
// package is opened, so package stays null there; Install uses it unchecked and must not be
// reached in that mode or after a refusal.
TfmInstaller::TfmInstaller(const std::string& programPath, const std::vector<std::string>& arguments,
                           TUserItems userItems)
    : programPath(programPath), userItems(std::move(userItems)) {
  UninstallMode = IsUninstallMode(programPath, arguments);
  const TModeTexts& texts = UninstallMode ? kUninstallTexts : kInstallTexts;
  CreateForm(texts.caption, 402, 256, TFormStyle{});
  SetBorderColor(Theme().Border);
  CreateControls(*this, kControls);
  // Called by hand to give the folder button its first picture; the button has to exist by now.
  FormDpiChanged();
  lbWebsite.OnMouseEnter = [this] { lbWebsiteMouseEnter(); };
  lbWebsite.OnMouseLeave = [this] { lbWebsiteMouseLeave(); };
  // The table holds the install captions, which are replaced here to suit the mode.
  btInstall.SetText(texts.button);
  lbTitle.SetText(texts.title);
  lbProgress.SetText(texts.progress);
  pbInstall.SetRange(0, 100);
  pbInstall.SetPosition(0);
  if (UninstallMode) {
    ShowPanel(pnUninstall);
    return;
  }
  ShowPanel(pnDirectory);
  try {
    package = std::make_unique<TPackageInstall>(programPath);
  } catch (const TFileError& error) {
    // The constructor still completes, with package null, so the creator has to ask Refused()
    // before showing the window.
    refused = true;
    ShowMessageBox(nullptr, error.what(), texts.caption, MB_OK | MB_ICONWARNING);
    return;
  }
  // Taken from the opened package; SaverName is needed later to work out and check the install
  // folder.
  EntryDirectory = package->EntryDirectory();
  ProgressStep = package->ProgressStep();
  SaverName = package->SaverName();
  edtDirectory.SetText(DefaultFolder());
}

// Defined here because std::unique_ptr needs the complete TPackageInstall to delete it, and the
// header merely names that class.
TfmInstaller::~TfmInstaller() = default;

// The folder button's picture as drawn for the density, made again when the window moves to
// a monitor of another density.
void TfmInstaller::FormDpiChanged() { sbDirectory.SetPicture(LoadArt(IDB_FOLDER, Dpi())); }

void TfmInstaller::ShowPanel(TImagePanel& panel) {
  // Compares addresses, so showing one panel hides the other two in the same pass.
  for (TImagePanel* p : {&pnProgress, &pnUninstall, &pnDirectory}) p->SetVisible(p == &panel);
}

void TfmInstaller::btInstallClick() {
  if (UninstallMode)
    Uninstall();
  else
    Install();
}

void TfmInstaller::btCancelClick() { Close(); }

void TfmInstaller::sbDirectoryClick() {
  std::string start = GetProgramFilesDir();
  std::string folder = SelectFolder(Handle(), "Select the directory to install Quillora:", start);
  // The picked folder is taken as the parent: "D:\Savers" becomes "D:\Savers\MyScreenSaver".
  edtDirectory.SetText(IncludeTrailingBackslash(folder) + kDefaultFolderName);
}

void TfmInstaller::lbWebsiteClick() {
  ShellExecuteA(Handle(), "open", kQuilloraHomePage, nullptr, nullptr, SW_SHOW);
}
void TfmInstaller::lbWebsiteMouseEnter() { lbWebsite.SetFontStyle(false, true); }
void TfmInstaller::lbWebsiteMouseLeave() { lbWebsite.SetFontStyle(false, false); }

// While a sequence runs, closing only asks for the end, which comes after the sequence.
bool TfmInstaller::FormCloseQuery() {
  if (!running) return true;
  // Picked up by the guard in RunSequence, which sends the close again.
  closeRequested = true;
  return false;
}

// The guard's destructor does the closing work, so it also happens when the action returns early
// or throws.
template <typename TAction>
void TfmInstaller::RunSequence(TAction action) {
  struct TRunning {
    TfmInstaller& form;
    ~TRunning() {
      // Cleared before the close is posted, since FormCloseQuery would otherwise refuse it again.
      form.running = false;
      // Posted rather than sent, so that the window closes after the sequence's calls have
      // returned and not in the middle of them.
      if (form.closeRequested) PostMessageA(form.Handle(), WM_CLOSE, 0, 0);
    }
  } guard{*this};
  running = true;
  action();
}

void TfmInstaller::ShowStatus(const std::string& text) { lbProgress.SetText(text); }

// The bar stops at 100: from 96 a step of 7 gives 103, which is set as 100, and further steps
// leave it there.
void TfmInstaller::StepProgress() {
  int position = pbInstall.Position();
  if (position <= 100) position += ProgressStep;
  pbInstall.SetPosition(position > 100 ? 100 : position);
}

// Whole-number steps need not add up to 100, so the end is set outright.
void TfmInstaller::FillProgress() { pbInstall.SetPosition(100); }

// Keeps the window responding during a sequence. Clicks and closes can arrive here, which is why
// the main button is disabled and running is checked.
void TfmInstaller::ProcessMessages() { Application().ProcessMessages(); }

void TfmInstaller::Install() {
  std::string folderText = edtDirectory.Text();
  // Checked before anything changes on screen, so the user can correct the text and press the
  // button again.
  if (!IsFolderPath(folderText)) {
    ShowMessageBox(Handle(),
                   "Please enter the full path of the folder to install into, for example " + DefaultFolder() + ".",
                   "Install folder", MB_OK | MB_ICONWARNING);
    edtDirectory.SetFocus();
    return;
  }
  InstallFolder = InstallFolderFor(folderText, SaverName);
  // Asked while the folder panel is still up; a refusal or a No leaves the window ready for
  // another choice.
  if (!MayInstallInto(InstallFolder)) return;
  lbProgress.SetText("Start to install...");
  ShowPanel(pnProgress);
  // Messages are handled during the run, and a second click would start another sequence inside
  // the first.
  btInstall.SetEnabled(false);
  RunSequence([this] {
    TInstallResult result;
    try {
      result = package->Install(InstallFolder, *this, userItems.Install);
    } catch (const TFileError& error) {
      // The folder could not be made and nothing was written: the user may choose another.
      ShowMessageBox(Handle(), error.what(), "Install folder", MB_OK | MB_ICONWARNING);
      // Puts back the label, panel and button changed above, so that a new attempt starts as the
      // first did.
      lbProgress.SetText("Install progress:");
      ShowPanel(pnDirectory);
      btInstall.SetEnabled(true);
      edtDirectory.SetFocus();
      return;
    }
    // Failed steps do not throw; they are listed in the text and change the icon. The main button
    // stays disabled afterwards, leaving the other one to close the window.
    ShowMessageBox(Handle(), InstallResultText(result), "Install finished",
                   MB_OK | (result.failures.empty() ? MB_ICONINFORMATION : MB_ICONWARNING));
    lbProgress.SetText("Install process finished.");
    btCancel.SetText("&Close");
  });
}

// Another program's entry refuses the folder; another's files need the user's yes.
bool TfmInstaller::MayInstallInto(const std::string& folder) {
  // A free folder passes without a box, because the || skips the question. Otherwise No is the
  // default button, so pressing Enter by habit does not install over other files.
  TInstallTarget target = CheckInstallTarget(SaverName, folder);
  if (target.state == itsForeignEntry) {
    ShowMessageBox(Handle(), target.text, "Already installed", MB_OK | MB_ICONWARNING);
    return false;
  }
  return target.state == itsFree ||
         ShowMessageBox(Handle(), target.text, "Install folder", MB_YESNO | MB_ICONQUESTION | MB_DEFBUTTON2) == IDYES;
}

// Finds the saver first: a refusal shows the reason and closes the window with nothing removed.
// Only a run without failures goes on to remove the uninstaller itself.
void TfmInstaller::Uninstall() {
  TInstalledSaver saver;
  try {
    saver = FindInstalledSaver(programPath);
  } catch (const TFileError& error) {
    ShowMessageBox(Handle(), error.what(), "Uninstall", MB_OK | MB_ICONWARNING);
    Close();
    return;
  }
  lbProgress.SetText("Start to uninstall...");
  pbInstall.SetPosition(0);
  ShowPanel(pnProgress);
  btInstall.SetEnabled(false);
  // Depends on what was found, so it can't be set in the constructor as in install mode.
  ProgressStep = UninstallProgressStep(saver);
  // Capturing the local saver by reference is fine because RunSequence finishes the action before
  // it returns.
  RunSequence([&] {
    TUninstallResult result = UninstallSaver(saver, programPath, *this, userItems.Remove);
    // The box appears while running is still set, so a close asked for meanwhile waits until the
    // self-delete has been started.
    ShowMessageBox(Handle(), UninstallResultText(saver.name, saver.folder, result), "Uninstall",
                   MB_OK | (result.failures.empty() ? MB_ICONINFORMATION : MB_ICONWARNING));
    lbProgress.SetText("Uninstall process finished.");
    // Just the caption changes; the button still closes the window.
    btCancel.SetText("&Finish");
    // After a failure the uninstaller stays, so that the list of programs can start it again.
    if (result.failures.empty()) StartSelfDelete(programPath, result.folderKept);
  });
}
