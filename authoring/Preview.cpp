// The main window's Preview command.
#include "unMain.h"
#include "unPreview.h"

namespace {

constexpr char kNoMoviesText[] = "Please select flash movies.";
constexpr char kNoMoviesCaption[] = "Flash Movies";

}  // namespace

// The small player shows the stand-by movie while the preview plays the selected one full
// screen, and takes the selected movie back afterwards. Every adding worker that ends enables
// the command, also one that rejected every file: an empty list gets the warning instead of a
// window with nothing to show.
void TfmMain::mnPreviewClick() {
  if (Building) return;
  ControlsToProject();
  Project->Settings = &Settings;
  if (Project->PreparedFlashFiles.empty()) {
    ShowMessageBox(Handle(), kNoMoviesText, kNoMoviesCaption, MB_OK | MB_ICONWARNING);
    return;
  }
  auto preview = std::make_unique<TfmPreview>(Handle(), *Project, ProgramFolder);
  int selected = lvMovie.SelectedIndex();
  if (selected >= 0) {
    swfPlayer->SetMovie(StandbyMovie);
    swfPlayer->Play();
  }
  preview->ShowModal();
  if (selected >= 0) {
    const std::string& prepared = Project->PreparedFlashFiles[selected];
    swfPlayer->SetMovie(prepared.empty() ? StandbyMovie : prepared);
    swfPlayer->Play();
  }
}
