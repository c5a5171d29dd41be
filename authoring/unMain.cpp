#include "unMain.h"

#include <shellapi.h>

#include <filesystem>

#include "Application.h"
#include "Art.h"
#include "ArtIds.h"
#include "CodePage.h"
#include "FileKinds.h"
#include "MovieProbe.h"
#include "ProjectStore.h"
#include "Skin.h"
#include "Theme.h"
#include "Version.h"
#include "WindowsFamily.h"
#include "WorkFolder.h"
#include "unAbout.h"
#include "unPreview.h"

static_assert(IDB_AT_150 == kArtAt150 && IDB_AT_200 == kArtAt200, "the strips lie where LoadArt looks");

namespace {

using TRow = TControlDef<TfmMain>;
using F = TfmMain;

constexpr int kClientWidth = 552;
constexpr int kClientHeight = 372;
constexpr RECT kPageBounds{89, 49, 89 + 456, 49 + 312};
constexpr SIZE kIconSpacing{77, 70};
constexpr int kPageIds[] = {2000, 3000, 4000, 5000};

constexpr char kManualFile[] = "Manual.chm";
constexpr char kManualPages[] = "Manual\\index.html";
constexpr char kProjectFilter[] = "Project Files (*.qlp)|*.qlp|All Files (*.*)|*.*";
constexpr char kNoMoviesText[] = "Please select flash movies.";
constexpr char kNoMoviesCaption[] = "Flash Movies";
constexpr char kStopBuildQuestion[] =
    "A screen saver is being built. Do you want to stop the build and exit Quillora?\r\n"
    "The unfinished install file will be removed.";

constexpr TRow kControls[] = {
    {.control = Unnamed<TFrameShape>, .left = 4, .top = 48, .width = 81, .height = 25},
    {.control = Member<&F::lbHead>, .caption = "Navigate", .left = 24, .top = 54},
    {.control = Member<&F::lvMenu>, .caption = "Navigate", .left = 4, .top = 72, .width = 81, .height = 289},
    {.control = Unnamed<TFrameShape>, .left = 88, .top = 48, .width = 457, .height = 313},
};

constexpr TRow kSettingsPage[] = {
    {.control = Unnamed<TFrameShape>, .left = 8, .top = 8, .width = 241, .height = 297},
    {.control = Unnamed<TFrameShape>, .left = 256, .top = 8, .width = 193, .height = 297},
    {.control = Unnamed<TLabel>, .caption = "Movie Settings:", .left = 16, .top = 16, .flags = cfBold},
    {.control = Unnamed<TLabel>, .caption = "Movie Size:", .left = 24, .top = 45},
    {.control = Member<&F::cobMovieSize>, .caption = "Original Size\nFull Screen\nExact Fit", .left = 104, .top = 40,
     .width = 129, .hint = "select movie size"},
    {.control = Unnamed<TLabel>, .caption = "Movie Quality:", .left = 24, .top = 75},
    {.control = Member<&F::cobMovieQuality>, .caption = "Low\nHigh\nMedium", .left = 104, .top = 72, .width = 129,
     .hint = "select movie quality"},
    {.control = Member<&F::cbMovieSound>, .caption = "Enable Movie's Sound", .left = 24, .top = 104, .flags = cfChecked,
     .hint = "enable or disable movie's sound", .handler = &F::cbMovieSoundClick},
    {.control = Unnamed<TLabel>, .caption = "Play Movie Sequence:", .left = 16, .top = 136, .flags = cfBold},
    {.control = Member<&F::rbMovieNormalize>, .caption = "Normalize", .left = 24, .top = 160,
     .flags = cfGroup | cfChecked, .hint = "normalize playing flash movie"},
    {.control = Member<&F::rbMovieRandomize>, .caption = "Randomize", .left = 128, .top = 160,
     .hint = "randomize playing flash movie"},
    {.control = Unnamed<TLabel>, .caption = "Play Music Sequence:", .left = 16, .top = 192, .flags = cfBold},
    {.control = Member<&F::rbMusicNormalize>, .caption = "Normalize", .left = 24, .top = 216,
     .flags = cfGroup | cfChecked, .hint = "normalize playing music"},
    {.control = Member<&F::rbMusicRandomize>, .caption = "Randomize", .left = 128, .top = 216,
     .hint = "randomize playing music"},
    {.control = Unnamed<TLabel>, .caption = "Extra Setting:", .left = 16, .top = 248, .flags = cfBold},
    {.control = Member<&F::cbShowCursor>, .caption = "Show Mouse Cursor", .left = 24, .top = 272,
     .hint = "show mouse cursor"},
    {.control = Unnamed<TLabel>, .caption = "Saver Exit Conditions:", .left = 272, .top = 16, .flags = cfBold},
    {.control = Member<&F::cbMouseMove>, .caption = "Mouse Move", .left = 280, .top = 40, .flags = cfChecked,
     .hint = "exit screen saver when mouse move"},
    {.control = Member<&F::cbMouseClick>, .caption = "Mouse Click", .left = 280, .top = 68, .flags = cfChecked,
     .hint = "exit screen saver when mouse click"},
    {.control = Member<&F::cbKeyPress>, .caption = "Key Press", .left = 280, .top = 96, .flags = cfChecked,
     .hint = "exit screen saver when key press"},
    {.control = Member<&F::lbTransparent>, .caption = "Transparent Settings", .left = 272, .top = 136, .flags = cfBold},
    {.control = Member<&F::cbTransparent>, .caption = "Enable Movie Transparent", .left = 280, .top = 160,
     .hint = "enable or disable transparent screensaver", .handler = &F::cbTransparentClick},
    {.control = Member<&F::tbTransparent>, .left = 280, .top = 192, .width = 137, .height = 21, .flags = cfDisabled},
    {.control = Member<&F::lbMovieColor>, .caption = "Movie Background Color:", .left = 272, .top = 246,
     .flags = cfBold},
    {.control = Unnamed<TShadowShape>, .left = 282, .top = 274, .width = 49, .height = 19},
    {.control = Member<&F::spMovieColor>, .left = 280, .top = 272, .width = 49, .height = 19},
    {.control = Member<&F::btMovieColor>, .caption = "Select", .left = 352, .top = 272, .width = 64, .height = 20,
     .hint = "selected movie's background color", .handler = &F::btMovieColorClick},
};

constexpr TMenuDef<TfmMain> kFilesMenu[] = {
    {.caption = "&Open Project", .shortcut = "Ctrl+O", .handler = &F::mnLoadProjectClick, .hint = "open a Quillora project"},
    {.caption = "&Save Project", .shortcut = "Ctrl+S", .handler = &F::mnSaveProjectClick,
     .hint = "save current Quillora project"},
    {.caption = "-"},
    {.caption = "E&xit", .handler = &F::mnExitClick},
};

// The Pages items: their row is the page number they show. Their keys are Ctrl and the page's
// number, so that Alt with a letter opens the menu of that letter, as in every Windows program.
struct TPageItem {
  const char* caption;
  const char* shortcut;
  const char* hint;
};
constexpr TPageItem kPagesMenu[] = {
    {"&Flash Movie", "Ctrl+1", "go to flash page"},
    {"&Music", "Ctrl+2", "go to music page "},
    {"&Settings", "Ctrl+3", "go to settings page"},
    {"&Build", "Ctrl+4", "go to build page"},
};

constexpr TMenuDef<TfmMain> kSettingsMenu[] = {
    {.caption = "Save Se&ttings", .handler = &F::mnSaveSettingsClick, .hint = "save current settings"},
    {.caption = "&Default Settings", .handler = &F::mnDefaultSettingsClick, .hint = "set current settings as default"},
    {.caption = "-"},
    {.caption = "&Preview", .shortcut = "Ctrl+P", .handler = &F::mnPreviewClick, .hint = "preview current screen saver"},
};

constexpr TMenuDef<TfmMain> kHelpMenu[] = {
    {.caption = "User &Manual", .shortcut = "F1", .handler = &F::mnManualClick, .hint = "user manual"},
    {.caption = "-"},
    {.caption = "&About...", .handler = &F::mnAboutClick, .hint = "about Quillora"},
};

constexpr const char* kNavigationCaptions[] = {"Flash Movie", "Music", "Settings", "Build Saver"};
constexpr int kLargeIconSize = 32;
constexpr int kSmallIconSize = 16;
constexpr int kCaptionHalfWidth = 40;

// Images of the menu strip picture, by menu and row.
struct TMenuImage {
  TPopupMenu TfmMain::*menu;
  int row;
  int image;
};
constexpr TMenuImage kMenuImages[] = {
    {&TfmMain::mnFiles, mnExit, 0},
    {&TfmMain::mnHelp, mnManual, 1},
    {&TfmMain::mnHelp, mnAbout, 2},
    {&TfmMain::mnSettingsMain, mnPreview, 5},
};

// One square image of a strip of them, as a 32-bit picture of its own.
HBITMAP StripImage(HBITMAP strip, int index, int size) {
  BITMAPINFO format{};
  format.bmiHeader = {sizeof(BITMAPINFOHEADER), size, -size, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
  void* bits = nullptr;
  HBITMAP image = CreateDIBSection(nullptr, &format, DIB_RGB_COLORS, &bits, nullptr, 0);
  if (!image) return nullptr;
  TMemoryDC source(CreateCompatibleDC(nullptr)), target(CreateCompatibleDC(nullptr));
  TSelectObject ss(source.Get(), strip), st(target.Get(), image);
  BitBlt(target.Get(), 0, 0, size, size, source.Get(), index * size, 0, SRCCOPY);
  return image;
}

std::string ProgramFolderOf(const std::string& programPath) {
  return programPath.substr(0, programPath.find_last_of('\\') + 1);
}

bool FileExists(const std::string& fileName) {
  std::error_code error;
  return std::filesystem::is_regular_file(PathFromAnsi(fileName), error);
}

std::string RunningProgramPath() {
  std::string path(MAX_PATH, '\0');
  for (;;) {
    DWORD length = GetModuleFileNameA(nullptr, path.data(), static_cast<DWORD>(path.size()));
    if (length < path.size()) return path.substr(0, length);
    path.resize(path.size() * 2);
  }
}

}  // namespace

TPages::TPages(TForm& form, TPage& flashPage, TPage& musicPage, TPage& settingsPage, TPage& buildPage)
    : FlashPage(flashPage),
      MusicPage(musicPage),
      SettingsPage(settingsPage),
      BuildPage(buildPage),
      Items{&flashPage, &musicPage, &settingsPage, &buildPage},
      form(form) {}

int TPages::CurrentIndex() const {
  for (int i = 0; i < static_cast<int>(Items.size()); ++i)
    if (Items[i] == Current()) return i;
  return -1;
}

// The kit's page switch hides the other pages and repaints once; the current page stays as it is.
void TPages::ShowPage(int index) {
  if (index < 0 || index >= static_cast<int>(Items.size()) || index == CurrentIndex()) return;
  form.ShowPage(*Items[index]);
}

// FormCreate, in the order the window has always started in.
TfmMain::TfmMain() {
  std::string programPath = RunningProgramPath();
  Theme().LoadFromFile(ThemeFileBeside(programPath));
  CreateForm(std::string(kProgramName) + " " + kVersionMajor + "." + kVersionMinor, kClientWidth, kClientHeight,
             TFormStyle{});
  CreateMenus();
  CreateControls(*this, kControls);
  CreatePages();
  CreateNavigation();
  if (!HasLayeredWindows(GetWindowsFamily())) {
    lbTransparent.SetEnabled(false);
    cbTransparent.SetChecked(false);
    cbTransparent.SetEnabled(false);
    tbTransparent.SetEnabled(false);
  }
  NavigationReady = false;
  InitWorkspace();
  pgBuild.SetDefaultNames(InstallFolder);
  Pages = std::make_unique<TPages>(*this, pgFlash.Panel, pgMusic.Panel, ipSettings, pgBuild.Panel);
  ShowPage(0);
  SettingsToControls();
  pgMusic.LoadMpegLibrary(ProgramFolder);
  pgFlash.Play(StandbyMovie);
  OpenCommandLineFiles();
}

void TfmMain::FormDpiChanged() {
  suiMainMenu.SetDpi();
  pgFlash.SetDpi();
  pgMusic.SetDpi();
  LoadNavigationPictures();
  LoadMenuPictures();
}

TfmMain::~TfmMain() {
  if (mouseFilter) Application().RemoveMessageFilter(mouseFilter);
  DestroyHandle();
}

void TfmMain::CreateMenus() {
  suiMainMenu.Create(*this);
  mnFiles.Build(*this, kFilesMenu);
  for (int page = 0; page < static_cast<int>(std::size(kPagesMenu)); ++page) {
    const TPageItem& item = kPagesMenu[page];
    mnPages.AddItem(item.caption, item.shortcut, [this, page] { mnPageMenuClick(page); }, item.hint);
  }
  mnPages.SetChecked(mnFlash, true);
  mnSettingsMain.Build(*this, kSettingsMenu);
  mnHelp.Build(*this, kHelpMenu);
  LoadMenuPictures();
  suiMainMenu.AddMenu("&Files", mnFiles);
  suiMainMenu.AddMenu("&Pages", mnPages);
  suiMainMenu.AddMenu("&Settings", mnSettingsMain);
  suiMainMenu.AddMenu("&Help", mnHelp);
}

void TfmMain::CreatePages() {
  TPage* pages[] = {&pgFlash.Panel, &pgMusic.Panel, &ipSettings, &pgBuild.Panel};
  for (int i = 0; i < 4; ++i) pages[i]->Create(*this, kPageBounds, kPageIds[i]);
  pgFlash.CreateControls(*this);
  pgMusic.CreateControls(*this);
  ipSettings.CreateControls(*this, kSettingsPage);
  pgBuild.CreateControls(*this);
  tbTransparent.SetRange(15, 25);
  tbTransparent.SetSteps(1, 2, 1);
  tbTransparent.SetPosition(20);
  for (TPage* page : {&pgMusic.Panel, &ipSettings, &pgBuild.Panel}) page->SetFace(RGB(255, 255, 255));
  pgFlash.SetUpList();
  pgMusic.SetUpList();
  for (TListView* list : {&pgFlash.lvMovie, &pgMusic.lvMusic})
    list->OnSelecting = [this, list](int newItem) { return lvMenuChanging(*list, newItem); };
  odProject.Filter = sdProject.Filter = kProjectFilter;
  sdProject.DefaultExt = "qlp";
  sdProject.OverwritePrompt = true;
  ConnectPages();
}

// What the pages ask of the window: the settings, the project, and the commands that wait while
// movies are added or a saver is built.
void TfmMain::ConnectPages() {
  pgFlash.SoundWanted = [this] { return cbMovieSound.Checked(); };
  pgFlash.OnAdding = [this](bool adding) { SetAddingControlsEnabled(!adding); };
  pgFlash.OnListChanged = [this](bool previewable) { MovieListChanged(previewable); };
  pgMusic.OnRemoved = [this] { pgBuild.UpdateBuildButton(); };
  pgBuild.TakeProject = [this]() -> TSaverProject& { return ControlsToProject(); };
  pgBuild.MoviesListed = [this] { return pgFlash.lvMovie.ItemCount() > 0; };
  pgBuild.OnBuilding = [this](bool building) { SetBuilding(building); };
}

// The menus' and the navigation's pictures at the form's density.
void TfmMain::LoadMenuPictures() {
  TGdiObject strip(LoadArt(IDB_SMALL_ICONS, Dpi()));
  for (const TMenuImage& image : kMenuImages)
    (this->*image.menu)
        .SetImage(image.row, StripImage(static_cast<HBITMAP>(strip.Get()), image.image, ArtSize(kSmallIconSize, Dpi())));
}

// The list keeps the old images until it has the new ones.
void TfmMain::LoadNavigationPictures() {
  int side = ArtSize(kLargeIconSize, Dpi());
  TImageList images(ImageList_Create(side, side, ILC_COLOR32, 8, 0));
  TGdiObject strip(LoadArt(IDB_LARGE_ICONS, Dpi()));
  ImageList_Add(images.Get(), static_cast<HBITMAP>(strip.Get()), nullptr);
  lvMenu.SetImageList(images.Get());
  imLargeIcon = std::move(images);
  lvMenu.SetIconSpacing(Scale(kIconSpacing.cx), Scale(kIconSpacing.cy));
}

void TfmMain::CreateNavigation() {
  LoadNavigationPictures();
  for (int i = 0; i < static_cast<int>(std::size(kNavigationCaptions)); ++i)
    lvMenu.SetItemImage(lvMenu.AddItem(kNavigationCaptions[i]), 2 * i);
  lvMenu.OnDrawItem = [this](const TListItemDraw& draw) { lvMenuCustomDrawItem(draw); };
  lvMenu.OnSelecting = [this](int newItem) { return lvMenuChanging(lvMenu, newItem); };
  lvMenu.OnSelect = [this] { lvMenuSelectItem(); };
}

void TfmMain::InitWorkspace() {
  ProgramFolder = ProgramFolderOf(RunningProgramPath());
  TWorkPlaces places = ChooseWorkPlaces(ProgramFolder, UserWorkFolder(), UserDocumentsFolder());
  WorkFolder = places.WorkFolder;
  InstallFolder = places.InstallFolder;
  SettingsFile = places.SettingsFile;
  StandbyMovie = ProgramFolder + "Stop.swf";
  pgFlash.WorkFolder = WorkFolder;
  pgFlash.StandbyMovie = StandbyMovie;
  pgBuild.Sources = {ProgramFolder, WorkFolder};
  Project = std::make_unique<TSaverProject>();
  Project->Settings = &Settings;
  if (!Settings.LoadFromFile(SettingsFile)) Settings.LoadDefaults();
  mnSettingsMain.SetEnabled(mnPreview, false);
  // The swatch still has its first white here, whatever the settings hold.
  pgFlash.swfPlayer->SetBackgroundColor(ColorToFlashColor(spMovieColor.Color()));
}

void TfmMain::FormShow() {
  mouseFilter = Application().AddMessageFilter([this](MSG& msg) { return aeMouseMessage(msg); });
  SetBorderColor(Theme().Border);
}

// During a build the question is whether to stop it: the form's close then stops the worker,
// which removes the unfinished package, and waits for it.
bool TfmMain::FormCloseQuery() {
  const char* question = pgBuild.Building() ? kStopBuildQuestion : "Are you sure to exit Quillora?";
  return ShowMessageBox(Handle(), question, "Exit", MB_YESNO | MB_ICONQUESTION) == IDYES;
}

void TfmMain::UpdateControls() { tbTransparent.SetEnabled(cbTransparent.Checked()); }

// Pages.

void TfmMain::ShowPage(int index) {
  Pages->ShowPage(index);
  if (lvMenu.SelectedIndex() != index) {
    NavigationReady = true;
    lvMenu.SetSelectedIndex(index);
  }
}

void TfmMain::CheckPageMenu(int index) {
  for (int row = mnFlash; row <= mnBuild; ++row) mnPages.SetChecked(row, row == index);
}

void TfmMain::lvMenuSelectItem() {
  int index = lvMenu.SelectedIndex();
  if (index < 0) return;
  ShowPage(index);
  CheckPageMenu(index);
}

// The selected entry's image sits in a light box two pixels wider than the image on every side;
// each entry shows its normal or selected image with its caption centred below.
void TfmMain::lvMenuCustomDrawItem(const TListItemDraw& draw) {
  int centre = (draw.icon.left + draw.icon.right) / 2, top = draw.icon.top;
  int side = ArtSize(kLargeIconSize, Dpi()), margin = Scale(2);
  RECT iconBox{centre - side / 2 - margin, top, centre + side / 2 + margin, top + side + 2 * margin};
  RECT inner = iconBox;
  InflateRect(&inner, -Scale(1), -Scale(1));
  RECT caption{centre - Scale(kCaptionHalfWidth), draw.label.top + 1, centre + Scale(kCaptionHalfWidth), draw.label.bottom + 1};
  SkinText(draw.dc, kNavigationCaptions[draw.item], caption, Theme().Text, DT_CENTER | DT_TOP | DT_SINGLELINE | DT_NOCLIP);
  if (draw.selected) {
    SkinFrame(draw.dc, iconBox, RGB(79, 107, 160), Scale(1));
    SkinFill(draw.dc, inner, RGB(218, 228, 246));
  }
  int image = 2 * draw.item + (draw.selected ? 1 : 0);
  ImageList_Draw(imLargeIcon.Get(), image, draw.dc, iconBox.left + margin, iconBox.top + margin, ILD_TRANSPARENT);
}

// The list's own selection by the program never asks this guard, so choosing a page from the
// menu needs no help from the pointer.
void TfmMain::mnPageMenuClick(int index) {
  CheckPageMenu(index);
  lvMenu.SetSelectedIndex(index);
}

// A click changes the selection only when the pointer rests on an entry other than the selected
// one: a click on empty space or on the selected entry keeps the selection. Keys are never
// asked about here (the list lets them pass).
bool TfmMain::lvMenuChanging(TListView& list, int) {
  if (!NavigationReady) return true;
  POINT pointer{};
  GetCursorPos(&pointer);
  ScreenToClient(list.Handle(), &pointer);
  int selected = list.SelectedIndex();
  for (int i = 0; i < list.ItemCount(); ++i) {
    RECT bounds = list.ItemRect(i);
    if (PtInRect(&bounds, pointer)) return i != selected;
  }
  return false;
}

// The small player never sees the pointer move and never opens its context menu. Only its own
// messages are looked at: a preview covering it must get all of its own.
bool TfmMain::aeMouseMessage(const MSG& msg) {
  if (msg.message != WM_MOUSEMOVE && msg.message != WM_RBUTTONDOWN && msg.message != WM_RBUTTONUP) return false;
  HWND player = pgFlash.swfPlayer->Handle();
  if (Pages->Current() != &pgFlash.Panel) return false;
  if (msg.hwnd != player && !IsChild(player, msg.hwnd)) return false;
  POINT pointer{};
  GetCursorPos(&pointer);
  ScreenToClient(player, &pointer);
  RECT client{};
  GetClientRect(player, &client);
  return PtInRect(&client, pointer);
}

// Menu commands.

void TfmMain::mnExitClick() { Close(); }

// The web pages first, in the user's browser: a help file unpacked from a downloaded zip shows
// blank pages on current Windows, and nothing tells the program when it does. The help file
// serves a folder without the pages.
void TfmMain::mnManualClick() {
  std::string pages = ProgramFolder + kManualPages;
  std::string manual = GetFileAttributesA(pages.c_str()) != INVALID_FILE_ATTRIBUTES ? pages : ProgramFolder + kManualFile;
  ShellExecuteA(Handle(), "open", manual.c_str(), nullptr, nullptr, SW_SHOWMAXIMIZED);
}

void TfmMain::mnAboutClick() {
  TfmAbout about(Handle());
  about.ShowModal();
}

// Settings page.

void TfmMain::SettingsToControls() {
  ShownSettings().Show(Settings);
  UpdateControls();
  if (cbMovieSound.Checked() != pgFlash.CopiesWithSound()) cbMovieSoundClick();
}

void TfmMain::ControlsToSettings() { ShownSettings().Read(Settings); }

TSettingsControls TfmMain::ShownSettings() {
  return {cobMovieSize,     cobMovieQuality,  &cbMovieSound, rbMovieNormalize, rbMovieRandomize,
          rbMusicNormalize, rbMusicRandomize, cbMouseMove,   cbMouseClick,     cbKeyPress,
          cbShowCursor,     spMovieColor,     cbTransparent, tbTransparent};
}

void TfmMain::mnSaveSettingsClick() {
  ControlsToSettings();
  Settings.SaveToFile(SettingsFile);  // neither success nor failure is reported
}

// Only the page changes: the file keeps its content until Save Settings.
void TfmMain::mnDefaultSettingsClick() {
  Settings.LoadDefaults();
  SettingsToControls();
}

// The dialog opens with the colour last chosen in it; the small player shows the new
// background at once, the setting takes it when the controls are next read back.
void TfmMain::btMovieColorClick() {
  if (!cdMovieColor.Execute(Handle())) return;
  spMovieColor.SetColor(cdMovieColor.Color);
  pgFlash.swfPlayer->SetBackgroundColor(ColorToFlashColor(cdMovieColor.Color));
}

void TfmMain::cbTransparentClick() { UpdateControls(); }

// Sound on: every movie is added again with sound. Sound off: the existing copies are muted in
// place. Never while a build packs the copies.
void TfmMain::cbMovieSoundClick() {
  if (pgBuild.Building()) return;  // the build's end comes back here
  bool sound = cbMovieSound.Checked();
  if (sound == pgFlash.CopiesWithSound()) return;
  if (sound) {
    pgFlash.AddAgainWithSound();
    return;
  }
  cbMovieSound.SetEnabled(false);
  pgFlash.MuteCopies();
  cbMovieSound.SetEnabled(true);
}

// Commands that wait.

// While a build runs, the build's end enables the rest. Default Settings waits for the workers
// too: its movie-sound change would start re-adding the list while they still add to it.
void TfmMain::SetAddingControlsEnabled(bool enabled) {
  mnSettingsMain.SetEnabled(mnDefaultSettings, enabled);
  if (pgBuild.Building()) return;
  mnFiles.SetEnabled(mnLoadProject, enabled);
  mnFiles.SetEnabled(mnSaveProject, enabled);
  pgBuild.btBuild.SetEnabled(enabled);
  mnSettingsMain.SetEnabled(mnPreview, enabled);
  pgBuild.btSetSaver.SetEnabled(enabled);
  cbMovieSound.SetEnabled(enabled);
}

// Open Project, Save Project, Preview and Set As Current Saver would replace the project or
// refill it from the controls; the movie-sound box would rewrite the copies being packed.
void TfmMain::SetProjectCommandsEnabled(bool enabled) {
  mnFiles.SetEnabled(mnLoadProject, enabled);
  mnFiles.SetEnabled(mnSaveProject, enabled);
  mnSettingsMain.SetEnabled(mnPreview, enabled && pgFlash.lvMovie.ItemCount() > 0);
  pgBuild.btSetSaver.SetEnabled(enabled);
  cbMovieSound.SetEnabled(enabled);
}

// At the build's end, movies still being added keep the adding worker's controls off until it
// ends, and a change of the movie-sound setting made meanwhile (Default Settings) is made now.
void TfmMain::SetBuilding(bool building) {
  pgFlash.SetBuilding(building);
  pgMusic.SetBuilding(building);
  if (building) {
    SetProjectCommandsEnabled(false);
    return;
  }
  if (!pgFlash.Adding()) {
    pgBuild.btBuild.SetEnabled(true);
    SetProjectCommandsEnabled(true);
  }
  if (cbMovieSound.Checked() != pgFlash.CopiesWithSound()) cbMovieSoundClick();
}

void TfmMain::MovieListChanged(bool previewable) {
  pgBuild.UpdateBuildButton();
  mnSettingsMain.SetEnabled(mnPreview, previewable);
}

bool TfmMain::FormMessage(TMessage& m) {
  if (m.msg != kWmBuildFinished) return false;
  pgBuild.BuildFinished();
  return true;
}

// Project files and preview.

TSaverProject& TfmMain::ControlsToProject() {
  ControlsToSettings();
  Project->FlashFiles = pgFlash.Files();
  Project->PreparedFlashFiles = pgFlash.PreparedFiles();
  Project->MusicFiles = pgMusic.Files();
  Project->SaverName = pgBuild.edtSaverName.Text();
  Project->InstallFile = pgBuild.edtSetupFileName.Text();
  return *Project;
}

// The movies are added as if the user had chosen them: checked again, with new prepared copies.
void TfmMain::ProjectToControls() {
  SettingsToControls();
  pgBuild.edtSaverName.SetText(Project->SaverName);
  pgBuild.edtSetupFileName.SetText(Project->InstallFile);
  pgFlash.Add(Project->FlashFiles);
  pgMusic.Add(Project->MusicFiles);
}

// Only a file that reads as a project replaces the lists; any other is reported and changes
// nothing.
void TfmMain::mnLoadProjectClick() {
  if (!odProject.ExecuteOpen(Handle())) return;
  if (auto error = OpenProjectFile(odProject.FileName, *Project, Settings)) {
    ShowMessageBox(Handle(), *error, kOpenProjectCaption, MB_OK | MB_ICONWARNING);
    return;
  }
  pgFlash.Clear();
  pgMusic.Clear();
  ProjectToControls();
}

void TfmMain::mnSaveProjectClick() {
  if (!sdProject.ExecuteSave(Handle())) return;
  ControlsToProject();
  if (auto error = SaveProjectFile(sdProject.FileName, *Project, Settings))
    ShowMessageBox(Handle(), *error, kSaveProjectCaption, MB_OK | MB_ICONWARNING);
}

// The small player shows the stand-by movie while the preview plays the selected one full
// screen, and takes the selected movie back afterwards. Every adding worker that ends enables
// the command, also one that rejected every file: an empty list gets the warning instead of a
// window with nothing to show.
void TfmMain::mnPreviewClick() {
  if (pgBuild.Building()) return;
  ControlsToProject();
  Project->Settings = &Settings;
  if (Project->PreparedFlashFiles.empty()) {
    ShowMessageBox(Handle(), kNoMoviesText, kNoMoviesCaption, MB_OK | MB_ICONWARNING);
    return;
  }
  auto preview = std::make_unique<TfmPreview>(Handle(), *Project, ProgramFolder);
  int selected = pgFlash.lvMovie.SelectedIndex();
  if (selected >= 0) pgFlash.Play(StandbyMovie);
  preview->ShowModal();
  if (selected >= 0) {
    const std::string& prepared = Project->PreparedFlashFiles[selected];
    pgFlash.Play(prepared.empty() ? StandbyMovie : prepared);
  }
}

// The movies go to one worker, so they are listed in the order given (workers of their own would
// race each other); it selects entry 0 again when it ends.
void TfmMain::OpenCommandLineFiles() {
  std::vector<std::string> movies;
  for (int i = 1; i < __argc; ++i) {
    std::string file = CommandLineFileName(__argv[i], ProgramFolder);
    if (!FileExists(file)) continue;
    switch (CommandLineTargetOf(file)) {
      case TCommandLineTarget::Music:
        pgMusic.Add({file});
        break;
      case TCommandLineTarget::Movie:
        movies.push_back(file);
        break;
      case TCommandLineTarget::Skip:
        break;
    }
  }
  if (!movies.empty()) pgFlash.Add(std::move(movies), 0);
}
