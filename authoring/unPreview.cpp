#include "unPreview.h"

#include "unSettings.h"

namespace {

constexpr char kCaption[] = "Quillora Preview";
constexpr UINT kPreviewTickMs = 1000;

TShowOptions PreviewOptions(const std::string& programFolder) {
  TShowOptions options;
  options.playTickMs = kPreviewTickMs;
  options.removeFailingMusic = false;
  options.dropInput = false;
  options.systemNotices = false;
  options.mpegLibraryFolder = programFolder;
  return options;
}

}  // namespace

// The lists are taken when the window is made: the main window is inert while it runs, so
// they cannot change meanwhile.
TfmPreview::TfmPreview(HWND owner, const TSaverProject& project, const std::string& programFolder) {
  CreateBareForm(kCaption, WS_EX_TOPMOST | WS_EX_TOOLWINDOW, WS_POPUP | WS_CLIPCHILDREN,
                 {0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)}, owner);
  ShowCore = std::make_unique<TShow>(Handle(), ShowSettingsOf(*project.Settings), PreviewOptions(programFolder));
  ShowCore->MovieList = project.PreparedFlashFiles;
  ShowCore->MusicList = project.MusicFiles;
  ShowCore->OnExit = [this] { Close(); };
}

// The window goes first, while the show it shows still exists.
TfmPreview::~TfmPreview() { DestroyHandle(); }

void TfmPreview::FormShow() {
  SetForegroundWindow(Handle());
  ShowCore->Start();
}

bool TfmPreview::FormMessage(TMessage& m) { return ShowCore && ShowCore->FormMessage(m); }
