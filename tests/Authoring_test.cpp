// End-to-end: the authoring program from a folder laid out as shipped, driven through its
// main window, its menus and its About box.
#include <windows.h>

#include <climits>

#include <commctrl.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <utility>
#include <vector>

#include "IniText.h"
#include "StubProcess.h"
#include "TestMovies.h"
#include "GuiTest.h"
#include "UiDriver.h"
#include "WinePath.h"

namespace {

constexpr char kMainCaption[] = "Quillora 2.00";
constexpr int kDesignTop = 22;  // designed positions count from the top of the title bar
constexpr TRgba kStandbyColour{0, 160, 0, 255};

struct TDisplaySetup : ::testing::Environment {
  void SetUp() override { UseUnmanagedWindows(); }
};
const auto* const kDisplaySetup = ::testing::AddGlobalTestEnvironment(new TDisplaySetup);

// Quillora.exe with the files it expects beside it; the stand-by movie is a plain green
// movie twice as wide as high, so the small player shows its background above and below it.
struct TAuthoring {
  TStubCopy copy;
  HWND w = nullptr;

  explicit TAuthoring(const std::string& config = {})
      : copy(TestName(), "Quillora.exe", ReadWholeFile(WinePath(QUILLORA_AUTHORING_FILE))) {
    const std::string folder = copy.Folder();
    WriteWholeFile(folder + "quillora.sui", ReadWholeFile(WinePath(QUILLORA_THEME_FILE)));
    WriteWholeFile(folder + "mpegdll.dll", ReadWholeFile(WinePath(QUILLORA_MPEGDLL_FILE)));
    WriteColourMovie(folder + "Stop.swf", {.frames = Frames(kStandbyColour, 2), .width = 200, .height = 100});
    if (!config.empty()) WriteWholeFile(ConfigFile(), config);
  }

  std::string ConfigFile() const { return copy.Folder() + "Config.ini"; }

  bool Start() {
    copy.Start({});
    w = WaitForTopWindow(kMainCaption, copy.ProcessId());
    return w != nullptr;
  }

  // Closes through the exit question.
  bool Exit() {
    PostMessageA(w, WM_CLOSE, 0, 0);
    return AnswerMessageBox("Exit", "&Yes") && copy.WaitForExit();
  }
};

HWND NavigationList(HWND w) { return ControlAt(w, "SysListView32", 0); }

// A control only each page has, in page order.
std::array<HWND, 4> PageMarks(HWND w) {
  return {ControlAt(w, "SysListView32", 1), ControlAt(w, "SysListView32", 2), Control(w, "Button", "Mouse Move"),
          Control(w, "Button", "Build Now...")};
}

// The page on show, or -1 when not exactly one is.
int ShownPage(HWND w) {
  int shown = -1, count = 0;
  auto marks = PageMarks(w);
  for (int i = 0; i < 4; ++i)
    if (IsWindowVisible(marks[i])) shown = i, ++count;
  return count == 1 ? shown : -1;
}

bool WaitForPage(HWND w, int page) {
  return WaitUntil([&] { return ShownPage(w) == page && ListViewSelectedIndex(NavigationList(w)) == page; });
}

POINT ScreenPoint(HWND window, int x, int y) {
  POINT p{x, y};
  ClientToScreen(window, &p);
  return p;
}

// Over the window, away from every control and from where the menus open. A menu that opens
// under the pointer selects the row there, whenever its mouse message comes, so the keys that
// walk a menu expect the pointer here.
POINT RestingPoint(HWND w) { return ScreenPoint(w, 300, 340); }

void RestPointer(HWND w) {
  POINT rest = RestingPoint(w);
  SetCursorPos(rest.x, rest.y);
}

// The centre of a navigation entry, in the list's client coordinates.
POINT EntryCentre(HWND list, int entry) {
  RECT r = ListViewItemRect(list, entry, LVIR_BOUNDS);
  return {(r.left + r.right) / 2, (r.top + r.bottom) / 2};
}

// A click at a point of a window with the pointer put there first: through the window's
// queue, behind the keys already posted and ahead of those posted later.
void ClickAt(HWND window, POINT client) {
  POINT screen = ScreenPoint(window, client.x, client.y);
  SetCursorPos(screen.x, screen.y);
  LPARAM at = MAKELPARAM(client.x, client.y);
  PostMessageA(window, WM_LBUTTONDOWN, MK_LBUTTON, at);
  PostMessageA(window, WM_LBUTTONUP, 0, at);
}

HWND OpenPopup() {
  HWND popup = nullptr;
  WaitUntil([&] {
    popup = FindWindowA("#32768", nullptr);
    return popup && IsWindowVisible(popup);
  });
  return popup;
}

// A rectangle of the screen copied once, so many pixels are read without a trip to the display each.
class TScreenCopy {
public:
  explicit TScreenCopy(RECT r) : rect(r), width(r.right - r.left), height(r.bottom - r.top) {
    pixels.resize(size_t(std::max(width, 0)) * size_t(std::max(height, 0)));
    if (pixels.empty()) return;
    HDC screen = GetDC(nullptr);
    HDC memory = CreateCompatibleDC(screen);
    HBITMAP bitmap = CreateCompatibleBitmap(screen, width, height);
    HGDIOBJ old = SelectObject(memory, bitmap);
    BitBlt(memory, 0, 0, width, height, screen, r.left, r.top, SRCCOPY);
    SelectObject(memory, old);
    BITMAPINFO info{};
    info.bmiHeader = {sizeof(BITMAPINFOHEADER), width, -height, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
    GetDIBits(memory, bitmap, 0, UINT(height), pixels.data(), &info, DIB_RGB_COLORS);
    DeleteObject(bitmap);
    DeleteDC(memory);
    ReleaseDC(nullptr, screen);
  }
  // Writes the copy as a 32-bit BMP file.
  void Save(const std::string& path) const {
    BITMAPINFOHEADER header{sizeof(BITMAPINFOHEADER), width, -height, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
    BITMAPFILEHEADER file{};
    file.bfType = 0x4D42;
    file.bfOffBits = sizeof file + sizeof header;
    file.bfSize = DWORD(file.bfOffBits + pixels.size() * 4);
    std::string bytes(reinterpret_cast<const char*>(&file), sizeof file);
    bytes.append(reinterpret_cast<const char*>(&header), sizeof header);
    bytes.append(reinterpret_cast<const char*>(pixels.data()), pixels.size() * 4);
    WriteWholeFile(path, bytes);
  }
  // A pixel by its screen coordinates.
  COLORREF At(int x, int y) const {
    uint32_t bgra = pixels[size_t(y - rect.top) * size_t(width) + size_t(x - rect.left)];
    return RGB((bgra >> 16) & 0xFF, (bgra >> 8) & 0xFF, bgra & 0xFF);
  }

private:
  RECT rect;
  int width, height;
  std::vector<uint32_t> pixels;
};

// The check marks of a menu's rows, once every row has been drawn (its caption shows). The
// menu is owner-drawn and its state cannot be read from another process, so the box at each
// row's left is looked at on the screen; a row draws its mark before its caption.
std::optional<std::array<bool, 4>> MarkedRows(HWND popup) {
  constexpr int kItemHeight = 20, kMarkSize = 16, kMarkLeft = 4, kCaptionLeft = 24, kCaptionWidth = 40, kRows = 4;
  RECT r;
  GetWindowRect(popup, &r);
  TScreenCopy shot(r);
  int border = ((r.bottom - r.top) - kRows * kItemHeight) / 2;
  auto blackIn = [&](int left, int top, int width, int height) {
    int black = 0;
    for (int y = top; y < top + height; ++y)
      for (int x = left; x < left + width; ++x) black += shot.At(x, y) == RGB(0, 0, 0);
    return black;
  };
  std::array<bool, 4> marks{};
  for (int row = 0; row < kRows; ++row) {
    int left = r.left + border, top = r.top + border + row * kItemHeight;
    if (blackIn(left + kCaptionLeft, top, kCaptionWidth, kItemHeight) < 5) return std::nullopt;
    marks[size_t(row)] = blackIn(left + kMarkLeft, top + (kItemHeight - kMarkSize) / 2, kMarkSize, kMarkSize) > 10;
  }
  return marks;
}

// Opens the Pages menu from the keyboard, reads its check marks and closes it again. The keys
// are real input, so they come after the steps' own real keys (Ctrl+digit) as well as after
// their posted messages.
std::array<bool, 4> PagesMenuChecks(HWND w) {
  std::array<bool, 4> checks{};
  PressKeysIn(w, {VK_MENU, 'P'});
  HWND popup = OpenPopup();
  EXPECT_TRUE(popup);
  if (!popup) return checks;
  EXPECT_TRUE(WaitUntil([&] {
    auto marks = MarkedRows(popup);
    if (marks) checks = *marks;
    return marks.has_value();
  }));
  PostMessageA(popup, WM_KEYDOWN, VK_ESCAPE, 0);
  EXPECT_TRUE(WaitUntil([&] { return !IsWindowVisible(popup); }));
  return checks;
}


// Runs a menu item from the keyboard, as a user without a mouse would: F10, Right to the menu,
// Down to open it, Down to the item (separators are passed over) and Enter.
void RunMenuItem(HWND w, int menu, int item) {
  RestPointer(w);
  PressKey(w, VK_F10);
  for (int i = 0; i < menu; ++i) PressKey(w, VK_RIGHT);
  PressKey(w, VK_DOWN);
  HWND popup = OpenPopup();
  ASSERT_TRUE(popup) << "menu " << menu;
  for (int i = 0; i <= item; ++i) PostMessageA(popup, WM_KEYDOWN, VK_DOWN, 0);
  PostMessageA(popup, WM_KEYDOWN, VK_RETURN, 0);
  EXPECT_TRUE(WaitUntil([&] { return !IsWindowVisible(popup); }));
}

enum TMenu { kFilesMenu, kPagesMenu, kSettingsMenu, kHelpMenu };
enum TMenuItem { kExitItem = 2, kSaveSettingsItem = 0, kDefaultSettingsItem = 1, kAboutItem = 1 };

std::array<bool, 4> OnlyChecked(int page) {
  std::array<bool, 4> checks{};
  checks[page] = true;
  return checks;
}

TEST(Authoring, StartsOnTheFlashPageWithTheReadDefaultsAndWritesNothing) {
  TAuthoring app;
  ASSERT_TRUE(app.Start());
  HWND w = app.w;
  EXPECT_TRUE(WaitForPage(w, 0));
  EXPECT_EQ(PagesMenuChecks(w), OnlyChecked(0));
  // Settings page: what the reads give without a settings file.
  EXPECT_EQ(ControlText(ControlAt(w, "ComboBox", 0)), "Original Size");
  EXPECT_EQ(ControlText(ControlAt(w, "ComboBox", 1)), "High");
  struct TBox {
    const char* caption;
    int occurrence;
    bool checked;
  };
  const TBox boxes[] = {{"Enable Movie's Sound", 0, true}, {"Normalize", 0, true},  {"Randomize", 0, false},
                        {"Normalize", 1, true},            {"Randomize", 1, false}, {"Show Mouse Cursor", 0, false},
                        {"Mouse Move", 0, true},           {"Mouse Click", 0, true}, {"Key Press", 0, true},
                        {"Enable Movie Transparent", 0, false},
                        {"Include Macromedia Shockwave Flash Player plugin.", 0, false}};
  for (const TBox& box : boxes) EXPECT_EQ(IsChecked(Control(w, "Button", box.caption, box.occurrence)), box.checked) << box.caption;
  HWND track = ControlAt(w, "msctls_trackbar32", 0);
  EXPECT_EQ(TrackBarPosition(track), 20);
  // The enabled state of the window-wide commands at start.
  struct TEnabled {
    const char* caption;
    bool enabled;
  };
  const TEnabled buttons[] = {{"Build Now...", false}, {"Set As Current Saver", true}, {"Save Saver As...", true},
                              {"Enable Movie Transparent", true}, {"Select", true}};
  for (const TEnabled& b : buttons) EXPECT_EQ(IsWindowEnabled(Control(w, "Button", b.caption)) != FALSE, b.enabled) << b.caption;
  EXPECT_FALSE(IsWindowEnabled(track));
  // Build page: the saver's name and the installer beside the program.
  EXPECT_EQ(ControlText(ControlAt(w, "Edit", 0)), "NewFlashSaver");
  EXPECT_EQ(ControlText(ControlAt(w, "Edit", 1)), app.copy.Folder() + "Setup.exe");
  ASSERT_TRUE(app.Exit());
  EXPECT_EQ(GetFileAttributesA(app.ConfigFile().c_str()), INVALID_FILE_ATTRIBUTES);
}

// One way after another of changing the page. Steps that must change nothing are followed by
// reading the menu, whose keys queue behind their input, so a late change would show. Keys in
// the navigation list move through it wherever the pointer rests; clicks on empty space or on
// the selected entry change nothing.
TEST(Authoring, PagesChangeByListKeysMenuAndShortcuts) {
  TAuthoring app;
  ASSERT_TRUE(app.Start());
  HWND w = app.w, list = NavigationList(w);
  ASSERT_TRUE(WaitForPage(w, 0));
  POINT rest = RestingPoint(w);
  RECT listClient;
  GetClientRect(list, &listClient);
  POINT emptySpace{listClient.right / 2, listClient.bottom - 8};
  struct TStep {
    const char* how;
    int page;
    std::function<void()> act;
    bool byPointer;
  };
  const TStep steps[] = {
      {"click on Music", 1, [&] { ClickAt(list, EntryCentre(list, 1)); }, true},
      {"Down key with the pointer away from the list", 2, [&] { PressKey(w, VK_DOWN); }, false},
      {"Up key", 1, [&] { PressKey(w, VK_UP); }, false},
      {"End key", 3, [&] { PressKey(w, VK_END); }, false},
      {"Home key", 0, [&] { PressKey(w, VK_HOME); }, false},
      {"Ctrl+3", 2, [&] { PressKeysIn(w, {VK_CONTROL, '3'}); }, false},
      {"Pages, Build", 3, [&] { RunMenuItem(w, kPagesMenu, 3); }, false},
      {"click on empty space", 3, [&] { ClickAt(list, emptySpace); }, true},
      {"click on the selected entry", 3, [&] { ClickAt(list, EntryCentre(list, 3)); }, true},
      {"Ctrl+4 on its own page", 3, [&] { PressKeysIn(w, {VK_CONTROL, '4'}); }, false},
      {"Pages, Music", 1, [&] { RunMenuItem(w, kPagesMenu, 1); }, false},
      {"Ctrl+1", 0, [&] { PressKeysIn(w, {VK_CONTROL, '1'}); }, false},
      {"Ctrl+2", 1, [&] { PressKeysIn(w, {VK_CONTROL, '2'}); }, false},
      {"click on Flash Movie", 0, [&] { ClickAt(list, EntryCentre(list, 0)); }, true},
  };
  for (const TStep& step : steps) {
    SCOPED_TRACE(step.how);
    if (!step.byPointer) RestPointer(w);
    step.act();
    EXPECT_EQ(PagesMenuChecks(w), OnlyChecked(step.page)) << step.how;
    EXPECT_TRUE(WaitForPage(w, step.page)) << step.how << ": page " << ShownPage(w);
    if (!step.byPointer) {
      POINT now{};
      GetCursorPos(&now);
      EXPECT_TRUE(now.x == rest.x && now.y == rest.y) << step.how << ": the pointer moved";
    }
  }
  ASSERT_TRUE(app.Exit());
}

// Alt with a menu title's underlined letter opens that menu, hanging from its own title, and
// changes no page; a letter typed in the open menu chooses the item it marks.
TEST(Authoring, AltWithATitlesLetterOpensItsMenu) {
  TAuthoring app;
  ASSERT_TRUE(app.Start());
  HWND w = app.w;
  PressKeysIn(w, {VK_CONTROL, '4'});
  ASSERT_TRUE(WaitForPage(w, 3));
  LONG lastLeft = LONG_MIN;
  for (WORD key : {'F', 'P', 'S', 'H'}) {
    RestPointer(w);
    PressAltKey(w, key);
    HWND popup = OpenPopup();
    ASSERT_TRUE(popup) << "Alt+" << char(key);
    RECT r;
    GetWindowRect(popup, &r);
    EXPECT_GT(r.left, lastLeft) << "Alt+" << char(key) << " opened a menu left of the one before";
    lastLeft = r.left;
    PostMessageA(popup, WM_KEYDOWN, VK_ESCAPE, 0);
    EXPECT_TRUE(WaitUntil([&] { return !IsWindowVisible(popup); }));
    EXPECT_EQ(ShownPage(w), 3) << "Alt+" << char(key) << " changed the page";
  }
  EXPECT_EQ(PagesMenuChecks(w), OnlyChecked(3));
  RestPointer(w);
  PressAltKey(w, 'H');
  HWND popup = OpenPopup();
  ASSERT_TRUE(popup);
  PostMessageA(popup, WM_CHAR, 'a', 0);  // "&About..."
  HWND about = WaitForTopWindow("About Quillora", app.copy.ProcessId());
  ASSERT_TRUE(about);
  PostMessageA(about, WM_CLOSE, 0, 0);
  EXPECT_TRUE(WaitUntil([&] { return !IsWindow(about); }));
  ASSERT_TRUE(app.Exit());
}

// Changes of every kind of control on the Settings page, saved, then Default Settings: the
// page shows the built-in defaults while the file keeps what was saved.
TEST(Authoring, SaveSettingsWritesTheFileAndDefaultSettingsOnlyThePage) {
  TAuthoring app;
  ASSERT_TRUE(app.Start());
  HWND w = app.w;
  PressKeysIn(w, {VK_CONTROL, '3'});
  ASSERT_TRUE(WaitForPage(w, 2));
  ASSERT_TRUE(SelectComboItem(ControlAt(w, "ComboBox", 0), "Exact Fit"));
  ASSERT_TRUE(SelectComboItem(ControlAt(w, "ComboBox", 1), "Medium"));
  ClickButton(Control(w, "Button", "Randomize", 0));
  SetCheckBox(Control(w, "Button", "Enable Movie's Sound"), false);
  SetCheckBox(Control(w, "Button", "Key Press"), false);
  SetCheckBox(Control(w, "Button", "Show Mouse Cursor"), true);
  SetCheckBox(Control(w, "Button", "Enable Movie Transparent"), true);
  HWND track = ControlAt(w, "msctls_trackbar32", 0);
  ASSERT_TRUE(WaitUntil([&] { return IsWindowEnabled(track) != FALSE; }));
  SendMessageA(track, TBM_SETPOS, TRUE, 23);
  RunMenuItem(w, kSettingsMenu, kSaveSettingsItem);
  TIniText ini;
  ASSERT_TRUE(WaitUntil([&] { return ini.LoadFromFile(app.ConfigFile()) && ini.ReadString("Settings", "MovieSize"); }));
  const std::pair<const char*, const char*> saved[] = {
      {"MovieSize", "2"},        {"MovieQuality", "2"},       {"MovieSequence", "0"},   {"MusicSequence", "1"},
      {"ExitMouseMove", "1"},    {"ExitMouseClick", "1"},     {"ExitKeyPress", "0"},    {"ShowCursor", "1"},
      {"EnableMovieSound", "0"}, {"EnableTransparent", "1"}, {"TransparentValue", "23"}, {"MovieBackgroundColor", "clWhite"}};
  for (const auto& [key, value] : saved) EXPECT_EQ(ini.ReadString("Settings", key).value_or("?"), value) << key;
  const std::string savedText = ReadWholeFile(app.ConfigFile());

  RunMenuItem(w, kSettingsMenu, kDefaultSettingsItem);
  EXPECT_TRUE(WaitUntil([&] { return ControlText(ControlAt(w, "ComboBox", 0)) == "Full Screen"; }));
  EXPECT_EQ(ControlText(ControlAt(w, "ComboBox", 1)), "High");
  EXPECT_TRUE(IsChecked(Control(w, "Button", "Normalize", 0)));
  EXPECT_TRUE(IsChecked(Control(w, "Button", "Key Press")));
  EXPECT_FALSE(IsChecked(Control(w, "Button", "Enable Movie Transparent")));
  EXPECT_EQ(TrackBarPosition(track), 20);
  EXPECT_FALSE(IsWindowEnabled(track));
  ASSERT_TRUE(app.Exit());
  EXPECT_EQ(ReadWholeFile(app.ConfigFile()), savedText);
}

// A settings file is shown as it reads; a value that cannot be read gives the built-in defaults.
TEST(Authoring, StartsWithTheSettingsOfTheFile) {
  struct TCase {
    const char* name;
    std::string config;
    const char* movieSize;
    bool transparent;
    int trackPosition;
  };
  const TCase cases[] = {
      {"file", "[Settings]\r\nMovieSize=2\r\nEnableTransparent=1\r\nTransparentValue=17\r\n", "Exact Fit", true, 17},
      {"unreadable colour", "[Settings]\r\nMovieSize=2\r\nMovieBackgroundColor=no colour\r\n", "Full Screen", false, 20},
  };
  for (const TCase& c : cases) {
    TAuthoring app(c.config);
    ASSERT_TRUE(app.Start()) << c.name;
    HWND w = app.w;
    EXPECT_EQ(ControlText(ControlAt(w, "ComboBox", 0)), c.movieSize) << c.name;
    EXPECT_EQ(IsChecked(Control(w, "Button", "Enable Movie Transparent")), c.transparent) << c.name;
    HWND track = ControlAt(w, "msctls_trackbar32", 0);
    EXPECT_EQ(TrackBarPosition(track), c.trackPosition) << c.name;
    EXPECT_EQ(IsWindowEnabled(track) != FALSE, c.transparent) << c.name;
    ASSERT_TRUE(app.Exit()) << c.name;
  }
}

COLORREF PixelAt(HWND window, int x, int y) {
  POINT p = ScreenPoint(window, x, y);
  HDC screen = GetDC(nullptr);
  COLORREF colour = GetPixel(screen, p.x, p.y);
  ReleaseDC(nullptr, screen);
  return colour;
}

// Picks a colour in the colour dialog through its red, green and blue fields.
void ChooseColour(HWND w, COLORREF colour) {
  ClickButton(Control(w, "Button", "Select"));
  HWND dialog = WaitForTopWindow("Color");
  ASSERT_TRUE(dialog);
  const int fields[] = {GetRValue(colour), GetGValue(colour), GetBValue(colour)};
  for (int i = 0; i < 3; ++i) {
    HWND field = GetDlgItem(dialog, 706 + i);  // the dialog's Red, Green and Blue fields
    ASSERT_TRUE(field);
    TypeText(field, std::to_string(fields[i]));
  }
  ASSERT_TRUE(AnswerMessageBox("Color", "OK"));
}

// The small player starts on white whatever the settings hold; a chosen colour goes to the
// swatch and at once to the small player, and into the file with the next Save Settings.
TEST(Authoring, ChosenColourShowsInTheSwatchAndTheSmallPlayerAtOnce) {
  TAuthoring app("[Settings]\r\nMovieBackgroundColor=clRed\r\n");
  ASSERT_TRUE(app.Start());
  HWND w = app.w;
  // The small player at 378, 58 of the window's design, 160 pixels square; the movie fills its
  // middle band, the background shows above it.
  const POINT background{378 + 80, 58 - kDesignTop + 10}, movie{378 + 80, 58 - kDesignTop + 80};
  EXPECT_TRUE(WaitUntil([&] { return PixelAt(w, movie.x, movie.y) == RGB(0, 160, 0); }));
  EXPECT_EQ(PixelAt(w, background.x, background.y), RGB(255, 255, 255));
  // The swatch at 369, 321 of the design shows the file's colour.
  const POINT swatch{369 + 24, 321 - kDesignTop + 9};
  PressKeysIn(w, {VK_CONTROL, '3'});
  ASSERT_TRUE(WaitForPage(w, 2));
  EXPECT_TRUE(WaitUntil([&] { return PixelAt(w, swatch.x, swatch.y) == RGB(255, 0, 0); }));

  ChooseColour(w, RGB(40, 80, 200));
  EXPECT_TRUE(WaitUntil([&] { return PixelAt(w, swatch.x, swatch.y) == RGB(40, 80, 200); }));
  PressKeysIn(w, {VK_CONTROL, '1'});
  ASSERT_TRUE(WaitForPage(w, 0));
  EXPECT_TRUE(WaitUntil([&] { return PixelAt(w, background.x, background.y) == RGB(40, 80, 200); }));
  RunMenuItem(w, kSettingsMenu, kSaveSettingsItem);
  TIniText ini;
  EXPECT_TRUE(WaitUntil([&] {
    return ini.LoadFromFile(app.ConfigFile()) &&
           ini.ReadString("Settings", "MovieBackgroundColor").value_or("") == "$00C85028";
  })) << ini.ReadString("Settings", "MovieBackgroundColor").value_or("(none)");
  ASSERT_TRUE(app.Exit());
}

TEST(Authoring, TransparencyBoxEnablesTheTrackBar) {
  TAuthoring app;
  ASSERT_TRUE(app.Start());
  HWND w = app.w;
  HWND box = Control(w, "Button", "Enable Movie Transparent"), track = ControlAt(w, "msctls_trackbar32", 0);
  EXPECT_TRUE(IsWindowEnabled(box)) << "layered windows exist on every system this program runs on";
  for (bool checked : {true, false, true}) {
    SetCheckBox(box, checked);
    EXPECT_TRUE(WaitUntil([&] { return (IsWindowEnabled(track) != FALSE) == checked; })) << checked;
  }
  ASSERT_TRUE(app.Exit());
}

// Answering No keeps the window as it was; Files, Exit then asks again.
TEST(Authoring, ExitAsksFirstAndNoKeepsEverything) {
  TAuthoring app;
  ASSERT_TRUE(app.Start());
  HWND w = app.w;
  PressKeysIn(w, {VK_CONTROL, '4'});
  ASSERT_TRUE(WaitForPage(w, 3));
  TypeText(ControlAt(w, "Edit", 0), "Kept Saver");
  PostMessageA(w, WM_CLOSE, 0, 0);
  ASSERT_TRUE(AnswerMessageBox("Exit", "&No"));
  EXPECT_TRUE(IsWindowVisible(w));
  EXPECT_TRUE(app.copy.Running());
  EXPECT_EQ(ShownPage(w), 3);
  EXPECT_EQ(ControlText(ControlAt(w, "Edit", 0)), "Kept Saver");
  RunMenuItem(w, kFilesMenu, kExitItem);
  ASSERT_TRUE(AnswerMessageBox("Exit", "&Yes"));
  EXPECT_TRUE(app.copy.WaitForExit());
}

// When QUILLORA_SCREENSHOTS names a folder, the window as the test saw it is kept there.
void KeepScreenshot(HWND window, const std::string& name) {
  const char* folder = getenv("QUILLORA_SCREENSHOTS");
  if (!folder || !*folder) return;
  RECT r;
  GetWindowRect(window, &r);
  TScreenCopy(r).Save(WinePath(folder) + "\\" + name + ".bmp");
}

// Each page at its designed place and colour, with one of its controls where the design puts
// it (designed positions count from the top of the title bar, pages from their own corner).
TEST(Authoring, PagesLieAsDesigned) {
  TAuthoring app;
  ASSERT_TRUE(app.Start());
  HWND w = app.w;
  RECT outer;
  GetWindowRect(w, &outer);
  EXPECT_EQ(outer.right - outer.left, 552 + 2);
  EXPECT_EQ(outer.bottom - outer.top, 372 + 2);
  constexpr POINT kPageCorner{89, 49};
  struct TPageCase {
    const char* name;
    WORD key;
    COLORREF face;
    const char* className;
    const char* caption;
    RECT designed;  // on the page
  };
  const TPageCase pages[] = {
      {"main-window-flash-movie-page", '1', RGB(231, 231, 231), "Button", "Add", {16, 280, 16 + 57, 280 + 20}},
      {"main-window-music-page", '2', RGB(255, 255, 255), "Button", "Play", {352, 24, 352 + 80, 24 + 20}},
      {"main-window-settings-page", '3', RGB(255, 255, 255), "Button", "Select", {352, 272, 352 + 64, 272 + 20}},
      {"main-window-build-page", '4', RGB(255, 255, 255), "Button", "Build Now...", {320, 274, 320 + 112, 274 + 20}},
  };
  for (int i = 0; i < 4; ++i) {
    const TPageCase& page = pages[i];
    PressKeysIn(w, {VK_CONTROL, page.key});
    ASSERT_TRUE(WaitForPage(w, i)) << page.name;
    auto control = FindControl(w, page.className, page.caption);
    ASSERT_TRUE(control) << page.name;
    RECT expected = page.designed;
    OffsetRect(&expected, kPageCorner.x, kPageCorner.y - kDesignTop);
    EXPECT_TRUE(EqualRect(&control->bounds, &expected)) << page.name << ": " << page.caption << " at "
                                                        << control->bounds.left << "," << control->bounds.top;
    // The page's face just inside its corner, and the frame around the pages just outside it.
    EXPECT_TRUE(WaitUntil([&] { return PixelAt(w, kPageCorner.x + 2, kPageCorner.y - kDesignTop + 2) == page.face; }))
        << page.name;
    EXPECT_EQ(PixelAt(w, kPageCorner.x - 1, kPageCorner.y - kDesignTop + 100), RGB(79, 107, 160)) << page.name;
    KeepScreenshot(w, page.name);
  }
  ASSERT_TRUE(app.Exit());
}

// Help, About: its size, the version reading "Version2.00", both links; closing returns to the
// window unchanged.
TEST(Authoring, AboutBoxShowsTheVersionAndTheLinks) {
  TAuthoring app;
  ASSERT_TRUE(app.Start());
  HWND w = app.w;
  PressKeysIn(w, {VK_CONTROL, '3'});
  ASSERT_TRUE(WaitForPage(w, 2));
  RunMenuItem(w, kHelpMenu, kAboutItem);
  HWND about = WaitForTopWindow("About Quillora", app.copy.ProcessId());
  ASSERT_TRUE(about);
  RECT outer;
  GetWindowRect(about, &outer);
  EXPECT_EQ(outer.right - outer.left, 346 + 2);
  EXPECT_EQ(outer.bottom - outer.top, 221 + 2);
  EXPECT_TRUE(FindControl(about, "Static", "Version2.00"));
  EXPECT_TRUE(Control(about, "Static", "https://quillora.example.org/"));
  EXPECT_TRUE(Control(about, "Static", "support@quillora.example.org"));
  KeepScreenshot(about, "about-box");

  PostMessageA(about, WM_CLOSE, 0, 0);
  EXPECT_TRUE(WaitUntil([&] { return !IsWindow(about); }));
  EXPECT_TRUE(IsWindowEnabled(w));
  EXPECT_EQ(ShownPage(w), 2);

  // From the keyboard: Enter closes the box; Tab goes from link to link, Esc closes the box.
  RunMenuItem(w, kHelpMenu, kAboutItem);
  about = WaitForTopWindow("About Quillora", app.copy.ProcessId());
  ASSERT_TRUE(about);
  ASSERT_TRUE(WaitUntil([&] { return FocusOf(about) == about; }));
  PressKey(about, VK_RETURN);
  EXPECT_TRUE(WaitUntil([&] { return !IsWindow(about); }));
  RunMenuItem(w, kHelpMenu, kAboutItem);
  about = WaitForTopWindow("About Quillora", app.copy.ProcessId());
  ASSERT_TRUE(about);
  ASSERT_TRUE(WaitUntil([&] { return FocusOf(about) == about; }));
  for (const char* link : {"https://quillora.example.org/", "support@quillora.example.org", "https://quillora.example.org/"}) {
    HWND before = FocusOf(about);
    PressKey(about, VK_TAB);
    EXPECT_TRUE(WaitUntil([&] { return FocusOf(about) != before; }));
    EXPECT_EQ(ControlText(FocusOf(about)), link);
  }
  PressKey(about, VK_ESCAPE);
  EXPECT_TRUE(WaitUntil([&] { return !IsWindow(about); }));
  EXPECT_TRUE(WaitUntil([&] { return IsWindowEnabled(w) != FALSE; }));
  ASSERT_TRUE(app.Exit());
}

// "/?" shows the command-line use in a box and ends the program when the box is closed; the main
// window never opens.
TEST(Authoring, CommandLineHelpShowsItsUse) {
  TAuthoring app;
  app.copy.Start({"/?"});
  HWND box = WaitForTopWindow("Quillora", app.copy.ProcessId());
  ASSERT_TRUE(box);
  std::string text;
  for (const auto& c : ListControls(box))
    if (_stricmp(c.className.c_str(), "Static") == 0 && c.text.size() > text.size()) text = c.text;
  EXPECT_NE(text.find("Quillora.exe [FILE ...]"), std::string::npos) << text;
  EXPECT_NE(text.find("in the order given"), std::string::npos) << text;
  EXPECT_FALSE(FindTopWindow(kMainCaption, app.copy.ProcessId()));
  EXPECT_TRUE(AnswerMessageBox("Quillora", "OK"));
  EXPECT_TRUE(app.copy.WaitForExit());
  EXPECT_EQ(app.copy.ExitCode(), 0u);
}

// A movie named on the command line enables Build Now...; an empty install file name disables
// it, an empty saver name does not.
TEST(Authoring, BuildButtonFollowsTheMoviesAndTheInstallFileName) {
  TAuthoring app;
  const std::string movie = app.copy.Folder() + "Listed.swf";
  WriteColourMovie(movie, {.frames = Frames(kStandbyColour, 1)});
  app.copy.Start({"\"" + movie + "\""});
  app.w = WaitForTopWindow(kMainCaption, app.copy.ProcessId());
  ASSERT_TRUE(app.w);
  HWND w = app.w, build = Control(w, "Button", "Build Now...");
  ASSERT_TRUE(WaitUntil([&] { return IsWindowEnabled(build) != FALSE; }));
  struct TStep {
    int edit;
    const char* text;
    bool enabled;
  };
  const TStep steps[] = {{1, "", false}, {1, "C:\\Out\\Saver.exe", true}, {0, "", true}, {0, "Named", true}};
  for (const TStep& step : steps) {
    HWND edit = ControlAt(w, "Edit", step.edit);
    TypeText(edit, step.text);
    EXPECT_TRUE(WaitUntil([&] { return (IsWindowEnabled(build) != FALSE) == step.enabled; }))
        << "edit " << step.edit << " \"" << step.text << "\"";
  }
  ASSERT_TRUE(app.Exit());
}

// The small player on the Flash Movie page never sees the right button: no context menu opens.
TEST(Authoring, SmallPlayerOpensNoContextMenu) {
  TAuthoring app;
  ASSERT_TRUE(app.Start());
  HWND w = app.w;
  POINT centre = ScreenPoint(w, 378 + 80, 58 - kDesignTop + 80);
  SetCursorPos(centre.x, centre.y);
  SendMouse(MOUSEEVENTF_RIGHTDOWN);
  SendMouse(MOUSEEVENTF_RIGHTUP);
  // Real input, then a key that opens the Pages menu through the same input queue: once that
  // menu is open, the click has been handled, and the open menu is the only one.
  SetForegroundWindow(w);
  SendKeys({VK_MENU, 'P'});
  HWND popup = OpenPopup();
  ASSERT_TRUE(popup);
  RECT menuRect;
  GetWindowRect(popup, &menuRect);
  EXPECT_LT(menuRect.top, centre.y - 80) << "the open menu hangs from the menu strip, not from the player";
  PostMessageA(popup, WM_KEYDOWN, VK_ESCAPE, 0);
  EXPECT_TRUE(WaitUntil([&] { return !IsWindowVisible(popup); }));
  ASSERT_TRUE(app.Exit());
}

}  // namespace
