// Project files for the main window: the controls into the project and back, Open Project and
// Save Project.
#include "unMain.h"

#include <any>

#include "ProjectStore.h"

namespace {

std::vector<std::string> Captions(const TListView& list) {
  std::vector<std::string> captions;
  for (int i = 0; i < list.ItemCount(); ++i) captions.push_back(list.ItemText(i));
  return captions;
}

}  // namespace

void TfmMain::ControlsToProject() {
  ControlsToSettings();
  Project->FlashFiles = Captions(lvMovie);
  Project->PreparedFlashFiles.clear();
  for (int i = 0; i < lvMovie.ItemCount(); ++i) {
    std::any* data = lvMovie.ItemData(i);
    auto* flash = data ? std::any_cast<std::shared_ptr<TPlayingFlash>>(data) : nullptr;
    Project->PreparedFlashFiles.push_back(flash && *flash ? (*flash)->PreparedFile : std::string());
  }
  Project->MusicFiles = Captions(lvMusic);
  Project->SaverName = edtSaverName.Text();
  Project->InstallFile = edtSetupFileName.Text();
}

// The movies are added as if the user had chosen them: checked again, with new prepared copies.
void TfmMain::ProjectToControls() {
  SettingsToControls();
  edtSaverName.SetText(Project->SaverName);
  edtSetupFileName.SetText(Project->InstallFile);
  AddMovies(Project->FlashFiles, -1, {});
  AddMusic(Project->MusicFiles);
}

// Only a file that reads as a project replaces the lists; any other is reported and changes
// nothing.
void TfmMain::mnLoadProjectClick() {
  if (!odProject.ExecuteOpen(Handle())) return;
  if (auto error = OpenProjectFile(odProject.FileName, *Project, Settings)) {
    ShowMessageBox(Handle(), *error, kOpenProjectCaption, MB_OK | MB_ICONWARNING);
    return;
  }
  lvMovie.Clear();
  lvMusic.Clear();
  btRemoveFlash.SetEnabled(false);
  btRemoveMusic.SetEnabled(false);
  btPlayMusic.SetEnabled(false);
  ProjectToControls();
}

void TfmMain::mnSaveProjectClick() {
  if (!sdProject.ExecuteSave(Handle())) return;
  ControlsToProject();
  if (auto error = SaveProjectFile(sdProject.FileName, *Project, Settings))
    ShowMessageBox(Handle(), *error, kSaveProjectCaption, MB_OK | MB_ICONWARNING);
}
