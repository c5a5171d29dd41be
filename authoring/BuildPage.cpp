#include "BuildPage.h"

#include <cstdio>
#include <thread>

#include "Application.h"
#include "BuildThread.h"
#include "FileOpen.h"
#include "Statics.h"
#include "UiQueue.h"

namespace {

using F = TBuildPage;

constexpr char kDefaultSaverName[] = "NewFlashSaver";
constexpr char kDefaultInstallFile[] = "Setup.exe";
constexpr char kBuildSucceededText[] = "Build Quillora succeed.";
constexpr char kBuildSucceededCaption[] = "succeed";
constexpr char kBuildFailedCaption[] = "Build Failed";

constexpr TControlDef<TBuildPage> kBuildPage[] = {
    {.control = Unnamed<TFrameShape>, .left = 8, .top = 8, .width = 441, .height = 57},
    {.control = Unnamed<TFrameShape>, .left = 8, .top = 72, .width = 441, .height = 233},
    {.control = Unnamed<TLabel>, .caption = "Set Screen Saver:", .left = 24, .top = 16, .flags = cfBold},
    {.control = Unnamed<TLabel>, .caption = "Set this Saver as current Screen Saver:", .left = 24, .top = 37},
    {.control = Member<&F::btSetSaver>, .caption = "Set As Current Saver", .left = 320, .top = 32, .width = 112,
     .height = 20, .hint = "set this saver as current screen saver", .handler = &F::btSetSaverClick},
    {.control = Unnamed<TLabel>, .caption = "Build File Settings:", .left = 24, .top = 84, .flags = cfBold},
    {.control = Unnamed<TLabel>, .caption = "Screen Saver Name:", .left = 24, .top = 112},
    {.control = Member<&F::edtSaverName>, .caption = "", .left = 136, .top = 110, .width = 297, .height = 19,
     .hint = "enter screen saver name"},
    {.control = Unnamed<TLabel>, .caption = "Install File Name:", .left = 24, .top = 140},
    {.control = Member<&F::edtSetupFileName>, .caption = "", .left = 136, .top = 138, .width = 297, .height = 19,
     .hint = "enter install file name", .handler = &F::edtSetupFileNameChange},
    {.control = Member<&F::cbIncludeFlashOcx>, .caption = "Include Macromedia Shockwave Flash Player plugin.",
     .left = 24, .top = 168},
    {.control = Member<&F::btSetupFile>, .caption = "Save Saver As...", .left = 320, .top = 185, .width = 112,
     .height = 20, .hint = "select install file name", .handler = &F::btSetupFileClick},
    {.control = Unnamed<TLineShape>, .left = 24, .top = 217, .width = 409, .height = 1},
    {.control = Unnamed<TLabel>, .caption = "Start To Build:", .left = 24, .top = 228, .flags = cfBold},
    {.control = Member<&F::pbBuild>, .left = 24, .top = 254, .width = 409, .height = 14},
    {.control = Member<&F::btBuild>, .caption = "Build Now...", .left = 320, .top = 274, .width = 112, .height = 20,
     .flags = cfDisabled, .hint = "build this screen saver as exe file", .handler = &F::btBuildClick},
};

// Whether the installer file can be written where it is named, found out without changing an
// existing file: its folder must exist and take a new file, or the file itself must open for
// writing. A build that cannot create it would otherwise run to its end before failing.
bool InstallFileCreatable(const std::string& fileName) {
  if (std::FILE* file = OpenForWriting(fileName, TWriteMode::CreateNew)) {
    std::fclose(file);
    std::remove(fileName.c_str());
    return true;
  }
  std::FILE* existing = std::fopen(fileName.c_str(), "r+b");
  if (existing) std::fclose(existing);
  return existing != nullptr;
}

// The checks before a build, in order; the first that fails is shown and focuses its field.
struct TProjectCheck {
  bool (*fails)(const TSaverProject& project, bool requireInstallFile);
  const char* message;
  const char* caption;
  TEdit TBuildPage::*focus;
};
constexpr TProjectCheck kProjectChecks[] = {
    {[](const TSaverProject& p, bool) { return p.PreparedFlashFiles.empty(); }, "Please select flash movies.",
     "Flash Movies", nullptr},
    {[](const TSaverProject& p, bool) { return p.SaverName.empty(); }, "Please set Screen Saver Name.", "Saver Name",
     &TBuildPage::edtSaverName},
    {[](const TSaverProject& p, bool require) { return require && p.InstallFile.empty(); }, "Please set Install File.",
     "Install File", &TBuildPage::edtSetupFileName},
    {[](const TSaverProject& p, bool require) { return require && !InstallFileCreatable(p.InstallFile); },
     "The install file cannot be created there. Please set Install File.", "Install File", &TBuildPage::edtSetupFileName},
};

}  // namespace

void TBuildPage::CreateControls(TForm& owner) {
  form = &owner;
  Panel.CreateControls(*this, kBuildPage);
}

void TBuildPage::SetDefaultNames(const std::string& installFolder) {
  edtSaverName.SetText(kDefaultSaverName);
  edtSetupFileName.SetText(installFolder + kDefaultInstallFile);
}

bool TBuildPage::CheckProject(const TSaverProject& project, bool requireInstallFile) {
  for (const TProjectCheck& check : kProjectChecks) {
    if (!check.fails(project, requireInstallFile)) continue;
    ShowMessageBox(form->Handle(), check.message, check.caption, MB_OK | MB_ICONWARNING);
    if (check.focus) (this->*check.focus).SetFocus();
    return false;
  }
  return true;
}

void TBuildPage::UpdateBuildButton() {
  btBuild.SetEnabled(MoviesListed() && !edtSetupFileName.Text().empty() && !edtSaverName.Text().empty());
}

void TBuildPage::edtSetupFileNameChange() { UpdateBuildButton(); }

void TBuildPage::btSetupFileClick() {
  sdInstallFile.Filter = "Install Files (*.exe)|*.exe";
  sdInstallFile.DefaultExt = "exe";
  sdInstallFile.OverwritePrompt = true;
  if (sdInstallFile.ExecuteSave(form->Handle())) edtSetupFileName.SetText(sdInstallFile.FileName);
}

// The window repaints between the groups of copies but takes no input until the end, so the
// command cannot start again half-way.
void TBuildPage::btSetSaverClick() {
  if (building) return;
  TSaverProject& project = TakeProject();
  if (!CheckProject(project, false)) return;
  HWND window = form->Handle();
  EnableWindow(window, FALSE);
  TSetSaverResult result = SetAsCurrentSaver(
      project, *project.Settings, Sources, SystemDesktop(), [] { Application().ProcessMessages(); },
      [window](const std::string& question) {
        // The box enables its owner again when it closes; the copies that follow must not.
        bool yes = ShowMessageBox(window, question, "Set As Current Saver", MB_YESNO | MB_ICONQUESTION | MB_DEFBUTTON2) == IDYES;
        EnableWindow(window, FALSE);
        return yes;
      });
  EnableWindow(window, TRUE);
  if (result.declined) return;
  TSetSaverMessage message = SetSaverMessage(result);
  ShowMessageBox(window, message.text, message.caption, MB_OK | (message.warning ? MB_ICONWARNING : MB_ICONINFORMATION));
}

// The worker gets copies of the project and the settings and the flash box's state as they are
// now; what the window changes afterwards is not in this package.
void TBuildPage::btBuildClick() {
  pbBuild.SetPosition(0);
  TSaverProject& project = TakeProject();
  if (!CheckProject(project, true)) return;
  building = true;
  btBuild.SetEnabled(false);
  OnBuilding(true);

  auto job = std::make_shared<TThreadBuild>();
  job->Project = project;
  job->FileName = edtSetupFileName.Text();
  job->Settings = *project.Settings;
  job->Options = {Sources.ProgramFolder, Sources.WorkFolder, cbIncludeFlashOcx.Checked(), std::thread::hardware_concurrency()};
  job->OnProgress = [this](int value) { UiQueue().Post([this, value] { pbBuild.SetPosition(value); }); };
  job->MainForm = form->Handle();
  buildJob = job;
  form->Workers.Start([job](std::stop_token stop) { job->Execute(stop); });
}

// The worker's progress reaches the queue before its completion message, so the bar has shown
// every step by now.
void TBuildPage::BuildFinished() {
  TBuildOutcome outcome = buildJob ? buildJob->Outcome() : TBuildOutcome{};
  buildJob.reset();
  // A build that stopped short leaves the bar empty, not full.
  pbBuild.SetPosition(outcome.Completed ? 100 : 0);
  if (outcome.Completed)
    ShowMessageBox(form->Handle(), kBuildSucceededText, kBuildSucceededCaption, MB_OK | MB_ICONINFORMATION);
  else
    ShowMessageBox(form->Handle(), "The screen saver was not built.\r\n" + outcome.Error, kBuildFailedCaption,
                   MB_OK | MB_ICONWARNING);
  pbBuild.SetPosition(0);
  building = false;
  OnBuilding(false);
}
