// Build Now... on the Build page: the project checked, the build worker started, its progress
// shown and its end reported; the commands that would change the project wait meanwhile.
#include "unMain.h"

#include <cstdio>
#include <thread>

#include "BuildThread.h"
#include "FileOpen.h"
#include "UiQueue.h"

namespace {

constexpr char kBuildSucceededText[] = "Build Quillora succeed.";
constexpr char kBuildSucceededCaption[] = "succeed";
constexpr char kBuildFailedCaption[] = "Build Failed";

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
  TEdit TfmMain::*focus;
};
constexpr TProjectCheck kProjectChecks[] = {
    {[](const TSaverProject& p, bool) { return p.PreparedFlashFiles.empty(); }, "Please select flash movies.",
     "Flash Movies", nullptr},
    {[](const TSaverProject& p, bool) { return p.SaverName.empty(); }, "Please set Screen Saver Name.", "Saver Name",
     &TfmMain::edtSaverName},
    {[](const TSaverProject& p, bool require) { return require && p.InstallFile.empty(); }, "Please set Install File.",
     "Install File", &TfmMain::edtSetupFileName},
    {[](const TSaverProject& p, bool require) { return require && !InstallFileCreatable(p.InstallFile); },
     "The install file cannot be created there. Please set Install File.", "Install File", &TfmMain::edtSetupFileName},
};

}  // namespace

bool TfmMain::CheckProject(bool RequireInstallFile) {
  for (const TProjectCheck& check : kProjectChecks) {
    if (!check.fails(*Project, RequireInstallFile)) continue;
    ShowMessageBox(Handle(), check.message, check.caption, MB_OK | MB_ICONWARNING);
    if (check.focus) (this->*check.focus).SetFocus();
    return false;
  }
  return true;
}

// The worker gets copies of the project and the settings and the flash box's state as they are
// now; what the window changes afterwards is not in this package.
void TfmMain::btBuildClick() {
  pbBuild.SetPosition(0);
  ControlsToProject();
  if (!CheckProject(true)) return;
  Building = true;
  for (TButton* button : {&btBuild, &btRemoveFlash, &btRemoveMusic, &btClearFlash, &btClearMusic})
    button->SetEnabled(false);
  EndAudition();
  btPlayMusic.SetEnabled(false);
  btStopMusic.SetEnabled(false);
  SetProjectCommandsEnabled(false);

  auto job = std::make_shared<TThreadBuild>();
  job->Project = *Project;
  job->FileName = edtSetupFileName.Text();
  job->Settings = Settings;
  job->Options = {ProgramFolder, WorkFolder, cbIncludeFlashOcx.Checked(), std::thread::hardware_concurrency()};
  job->OnProgress = [this](int value) { UiQueue().Post([this, value] { BuildProgress(value); }); };
  job->MainForm = Handle();
  buildJob = job;
  Workers.Start([job](std::stop_token stop) { job->Execute(stop); });
}

void TfmMain::BuildProgress(int Value) { pbBuild.SetPosition(Value); }

// The worker's progress reaches the queue before its completion message, so the bar has shown
// every step by now.
void TfmMain::BuildFinished() {
  TBuildOutcome outcome = buildJob ? buildJob->Outcome() : TBuildOutcome{};
  buildJob.reset();
  // A build that stopped short leaves the bar empty, not full.
  pbBuild.SetPosition(outcome.Completed ? 100 : 0);
  if (outcome.Completed)
    ShowMessageBox(Handle(), kBuildSucceededText, kBuildSucceededCaption, MB_OK | MB_ICONINFORMATION);
  else
    ShowMessageBox(Handle(), "The screen saver was not built.\r\n" + outcome.Error, kBuildFailedCaption,
                   MB_OK | MB_ICONWARNING);
  pbBuild.SetPosition(0);
  for (TButton* button : {&btRemoveFlash, &btRemoveMusic, &btClearFlash, &btClearMusic, &btPlayMusic})
    button->SetEnabled(true);
  Building = false;
  // Movies still being added keep the adding worker's controls off until it ends.
  if (btAddFlash.Enabled()) {
    btBuild.SetEnabled(true);
    SetProjectCommandsEnabled(true);
  }
  // A change of the movie-sound setting made during the build (Default Settings) waited for it.
  if (cbMovieSound.Checked() != copiesWithSound) cbMovieSoundClick();
}

// Open Project, Save Project, Preview and Set As Current Saver would replace the project or
// refill it from the controls; the movie-sound box would rewrite the copies being packed.
void TfmMain::SetProjectCommandsEnabled(bool enabled) {
  mnFiles.SetEnabled(mnLoadProject, enabled);
  mnFiles.SetEnabled(mnSaveProject, enabled);
  mnSettingsMain.SetEnabled(mnPreview, enabled && lvMovie.ItemCount() > 0);
  btSetSaver.SetEnabled(enabled);
  cbMovieSound.SetEnabled(enabled);
}

bool TfmMain::FormMessage(TMessage& m) {
  if (m.msg != kWmBuildFinished) return false;
  BuildFinished();
  return true;
}
