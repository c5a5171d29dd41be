#include "unPlayer.h"

#include "StubContext.h"

namespace {

constexpr char kCaption[] = "Quillora Screen Saver";
constexpr UINT kHostWatchMs = 500;

bool IsAbsolutePath(const std::string& path) {
  bool drive = path.size() >= 3 && path[1] == ':' && (path[2] == '\\' || path[2] == '/');
  return drive || path.starts_with("\\\\");
}

std::string FolderOf(const std::string& path) {
  size_t slash = path.find_last_of("\\/");
  return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

}  // namespace

// The installer puts "mpegdll.dll" beside the movies and the music, while the saver program
// lives in the system folder: the library is taken from the install folder by its full path.
// A relative entry names no safe folder, so the system folder is searched instead.
std::string MpegLibraryFolder(const TPlayFile& playFile) {
  for (const auto* list : {&playFile.MovieList, &playFile.MusicList})
    if (!list->empty() && IsAbsolutePath(list->front())) return FolderOf(list->front());
  return {};
}

TfmPlayer::TfmPlayer() {
  if (PreviewMode) {
    // A child of the host filling its client area; the movie fills the child.
    RECT host{};
    GetClientRect(HostWindow, &host);
    CreateBareForm(kCaption, 0, WS_CHILD, host, HostWindow);
  } else {
    CreateBareForm(kCaption, WS_EX_TOPMOST | WS_EX_TOOLWINDOW, WS_POPUP | WS_CLIPCHILDREN,
                   {0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)}, nullptr);
  }
  PlayFile = std::make_unique<TPlayFile>(GetDescriptionFile());
  TShowOptions options;
  options.previewMode = PreviewMode;
  options.mpegLibraryFolder = MpegLibraryFolder(*PlayFile);
  ShowCore = std::make_unique<TShow>(Handle(), ShowSettingsOf(*PlayFile), options);
  ShowCore->MovieList = PlayFile->MovieList;
  ShowCore->MusicList = PlayFile->MusicList;
  ShowCore->OnExit = [this] { Close(); };
  tmHost.SetInterval(kHostWatchMs);
  tmHost.OnTimer = [this] { tmHostTimer(); };
}

// The window goes first, while the show it shows still exists.
TfmPlayer::~TfmPlayer() { DestroyHandle(); }

void TfmPlayer::FormShow() {
  if (PreviewMode) {
    tmHost.SetEnabled(true);
  } else {
    SetForegroundWindow(Handle());
  }
  ShowCore->Start();
}

bool TfmPlayer::FormMessage(TMessage& m) {
  switch (m.msg) {
    case WM_SYSCOMMAND: {
      UINT command = UINT(m.wParam & 0xFFF0);
      return command == SC_SCREENSAVE || command == SC_CLOSE;
    }
    case WM_ACTIVATEAPP:
      // Another program took the foreground (a notification, Alt+Tab): the saver leaves, as
      // the system's own savers do.
      if (!m.wParam && !PreviewMode) Close();
      return false;
    default:
      return ShowCore && ShowCore->FormMessage(m);
  }
}

// The host belongs to another program, which neither resizes nor destroys its child: the
// preview watches it, follows its size and ends when it is gone.
void TfmPlayer::tmHostTimer() {
  if (!IsWindow(HostWindow)) {
    Close();
    return;
  }
  RECT host{}, own{};
  GetClientRect(HostWindow, &host);
  GetClientRect(Handle(), &own);
  if (own.right != host.right || own.bottom != host.bottom) MoveWindow(Handle(), 0, 0, host.right, host.bottom, TRUE);
}
