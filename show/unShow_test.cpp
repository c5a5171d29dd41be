// The show core on a real window under Wine: layout, movie sequencing, music through the real
// players, and the exit conditions driven by real input.
#include "unShow.h"

#include <commctrl.h>
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "Application.h"
#include "Mp3TestData.h"
#include "TestMovies.h"
#include "TestFiles.h"
#include "UiDriver.h"
#include "WinePath.h"

namespace {

struct TDisplaySetup : ::testing::Environment {
  void SetUp() override { UseUnmanagedWindows(); }
};
const auto* const kDisplaySetup = ::testing::AddGlobalTestEnvironment(new TDisplaySetup);

constexpr TRgba kRed{255, 0, 0, 255};
constexpr TRgba kBlue{0, 0, 255, 255};
constexpr uint32_t kGreen = 0x0000FF00;  // 0x00BBGGRR

// This program's own folder for the files its tests write.
std::string TempFolder() {
  static const std::string folder = FreshTestFolder("show") + "\\";
  return folder;
}

std::string MovieFile(const std::string& name, const TColourMovie& movie) {
  std::string path = TempFolder() + name;
  WriteColourMovie(path, movie);
  return path;
}

// Pumps the application's loop (with its message filters) until the condition holds.
bool PumpUntil(const std::function<bool()>& done, DWORD timeoutMs = 20000) {
  DWORD start = GetTickCount();
  UINT_PTR wake = SetTimer(nullptr, 0, 20, nullptr);
  bool reached = Application().RunModalLoop([&] { return done() || GetTickCount() - start >= timeoutMs; }) && done();
  KillTimer(nullptr, wake);
  return reached;
}

void PumpFor(DWORD ms) {
  DWORD start = GetTickCount();
  PumpUntil([&] { return GetTickCount() - start >= ms; }, ms + 1000);
}

// A top-level window standing where the form would be, with a show in it.
struct TShowWindow {
  HWND form;
  std::unique_ptr<TShow> show;
  int exits = 0;
  TShowWindow(const TShowSettings& settings, TShowOptions options = {}, RECT bounds = {0, 0, 640, 480}) {
    Application().Initialize();
    form = CreateWindowExA(WS_EX_TOPMOST, "Static", "show", WS_POPUP | WS_VISIBLE | WS_CLIPCHILDREN, bounds.left,
                           bounds.top, bounds.right - bounds.left, bounds.bottom - bounds.top, nullptr, nullptr,
                           GetModuleHandleA(nullptr), nullptr);
    SetForegroundWindow(form);
    show = std::make_unique<TShow>(form, settings, options);
    show->OnExit = [this] { ++exits; };
  }
  ~TShowWindow() {
    show.reset();
    DestroyWindow(form);
  }
  RECT MovieRect() const {
    RECT r;
    GetWindowRect(show->swfPlayer.Handle(), &r);
    MapWindowPoints(nullptr, form, reinterpret_cast<POINT*>(&r), 2);
    return r;
  }
};

TShowSettings SizeSettings(int movieSize) {
  TShowSettings s;
  s.MovieSize = movieSize;
  s.MovieBackgroundColor = kGreen;
  return s;
}

TEST(Show, LayoutByMovieSize) {
  const int screenWidth = GetSystemMetrics(SM_CXSCREEN), screenHeight = GetSystemMetrics(SM_CYSCREEN);
  const RECT centred{(screenWidth - 550) / 2, (screenHeight - 400) / 2, (screenWidth - 550) / 2 + 550,
                     (screenHeight - 400) / 2 + 400};
  const RECT whole{0, 0, 640, 480};
  struct TCase {
    const char* name;
    int movieSize;
    bool compressed;
    bool noMovie;
    RECT expected;
    bool backgroundAround;
  } cases[] = {
      {"original size", 0, false, false, centred, true},
      {"original size, compressed", 0, true, false, centred, true},
      {"exact fit", 2, false, false, whole, false},
      {"full screen", 1, true, false, whole, false},
      {"no movie", 0, false, true, whole, true},
  };
  for (const TCase& c : cases) {
    TShowWindow w(SizeSettings(c.movieSize));
    if (!c.noMovie)
      w.show->MovieList = {MovieFile("layout.swf", {Frames(kRed, 4), 550, 400, c.compressed})};
    w.show->Start();
    RECT r = w.MovieRect();
    EXPECT_TRUE(EqualRect(&r, &c.expected)) << c.name << ": " << r.left << "," << r.top << " " << r.right << ","
                                            << r.bottom;
    EXPECT_EQ(w.show->FormColor() == kGreen, c.backgroundAround) << c.name;
    EXPECT_EQ(w.show->swfPlayer.TotalFrames(), c.noMovie ? 0 : 4) << c.name;
  }
}

TEST(Show, PreviewFillsTheForm) {
  TShowOptions options;
  options.previewMode = true;
  TShowWindow w(SizeSettings(0), options);
  w.show->MovieList = {MovieFile("preview.swf", {Frames(kRed, 4)})};
  w.show->Start();
  RECT r = w.MovieRect();
  RECT whole{0, 0, 640, 480};
  EXPECT_TRUE(EqualRect(&r, &whole));
  PumpFor(1200);
  EXPECT_FALSE(w.show->Armed());
}

TEST(Show, MoviesAlternateAndHaltedMovieRestarts) {
  TShowWindow w(SizeSettings(2));
  w.show->MovieList = {MovieFile("red.swf", {Frames(kRed, 8)}), MovieFile("blue.swf", {Frames(kBlue, 8)})};
  w.show->Start();
  std::vector<int> shown{w.show->MovieIndex};
  ASSERT_TRUE(PumpUntil([&] {
    if (w.show->MovieIndex != shown.back()) shown.push_back(w.show->MovieIndex);
    return shown.size() >= 4;
  }));
  EXPECT_EQ(shown, (std::vector<int>{0, 1, 0, 1}));

  // Halted on a frame: the slow timer sets it playing again.
  TShowWindow halted(SizeSettings(2));
  TColourMovie stops{Frames(kBlue, 10)};
  for (int i = 0; i <= 3; ++i) stops.frames[i] = kRed;
  stops.stopOnFrame = 3;
  halted.show->MovieList = {MovieFile("stops.swf", stops)};
  halted.show->Start();
  ASSERT_TRUE(PumpUntil([&] { return !halted.show->swfPlayer.Playing(); }));
  EXPECT_EQ(halted.show->swfPlayer.FrameNum(), 3);
  EXPECT_TRUE(PumpUntil([&] { return halted.show->swfPlayer.FrameNum() > 3; }, 15000));
}

// Every movie failing: the fast timer stops reloading them and the slow timer tries again.
TEST(Show, FailingMoviesBackOffToTheSlowPace) {
  TShowWindow w(SizeSettings(2));
  w.show->MovieList = {TempFolder() + "missing-1.swf", TempFolder() + "missing-2.swf"};
  w.show->Start();
  int changes = 0, last = w.show->MovieIndex;
  DWORD start = GetTickCount();
  PumpUntil([&] {
    if (w.show->MovieIndex != last) ++changes, last = w.show->MovieIndex;
    return GetTickCount() - start >= 2500;
  });
  EXPECT_LE(changes, 2);  // one fast step to the second movie, at most one slow retry
  EXPECT_TRUE(PumpUntil([&] { return w.show->MovieIndex != last; }, 7000));
}

struct TMusicStep {
  int index;
  TMusicKind kind;
  bool operator==(const TMusicStep&) const = default;
};

// Runs the show until `count` tracks have started, each seen playing by its own player. With
// `trackChangesOnly` a step is a change of track seen playing: the MPEG player's mode may read as
// not playing for a moment while its track goes on, which is no new start.
std::vector<TMusicStep> ObserveMusic(TShowWindow& w, size_t count, bool trackChangesOnly = false) {
  std::vector<TMusicStep> steps;
  bool wasPlaying = false;
  PumpUntil([&] {
    TShow& s = *w.show;
    bool playing = false;
    try {
      playing = s.MusicKind == TMusicKind::MPEGPlayer  ? s.Mp3Player.GetPlayerMode() == 3
                : s.MusicKind == TMusicKind::MediaPlayer ? s.mpMusic.IsOpen() && s.mpMusic.Mode() == TMPModes::mpPlaying
                                                         : false;
    } catch (...) {
    }
    TMusicStep now{s.MusicIndex, s.MusicKind};
    bool sameTrack = !steps.empty() && steps.back() == now;
    if (playing && (trackChangesOnly ? !sameTrack : !wasPlaying)) steps.push_back(now);
    wasPlaying = playing;
    return steps.size() >= count;
  });
  return steps;
}

TShowOptions WithLibrary() {
  TShowOptions options;
  options.mpegLibraryFolder = WinePath(MPEGDLL_DIR);
  return options;
}

TEST(Show, MusicPlaysInOrderThroughBothPlayers) {
  std::string mp3 = TempFolder() + "a.mp3";
  ASSERT_TRUE(CopyFileA(mp3test::CorpusPath("l3-si_block.bit").c_str(), mp3.c_str(), FALSE));
  // The copy keeps the corpus file's read-only attribute, which would keep the next run from
  // emptying the folder.
  SetFileAttributesA(mp3.c_str(), FILE_ATTRIBUTE_NORMAL);
  TShowWindow w(SizeSettings(2), WithLibrary());
  w.show->MusicList = {mp3, mp3test::WriteSilentWave(TempFolder() + "b.wav", 300)};
  w.show->Start();
  std::vector<TMusicStep> steps = ObserveMusic(w, 3, true);
  EXPECT_EQ(steps, (std::vector<TMusicStep>{
                       {0, TMusicKind::MPEGPlayer}, {1, TMusicKind::MediaPlayer}, {0, TMusicKind::MPEGPlayer}}));
}

// The saver drops a failing track for the rest of the run; the preview tries it again.
TEST(Show, FailingMusicRemovedOrRetried) {
  std::string wave = mp3test::WriteSilentWave(TempFolder() + "b.wav", 300);
  for (bool remove : {true, false}) {
    TShowOptions options = WithLibrary();
    options.removeFailingMusic = remove;
    TShowWindow w(SizeSettings(2), options);
    w.show->MusicList = {TempFolder() + "missing.wav", wave, TempFolder() + "missing.mp3"};
    w.show->Start();
    std::vector<TMusicStep> steps = ObserveMusic(w, 2);
    ASSERT_EQ(steps.size(), 2u) << remove;
    std::vector<std::string> kept{wave};
    if (!remove) kept = {TempFolder() + "missing.wav", wave, TempFolder() + "missing.mp3"};
    EXPECT_EQ(w.show->MusicList, kept);
  }
}

TEST(Show, NoMovieStillPlaysMusic) {
  TShowWindow w(SizeSettings(0), WithLibrary());
  w.show->MusicList = {mp3test::WriteSilentWave(TempFolder() + "b.wav", 300)};
  w.show->Start();
  EXPECT_EQ(ObserveMusic(w, 1).size(), 1u);
  EXPECT_EQ(w.show->MovieIndex, 0);
}

enum class TInput { Move, LeftClick, RightClick, Key, Escape, F10 };

void Send(TInput input) {
  switch (input) {
    case TInput::Move: SendMouse(MOUSEEVENTF_MOVE, 3, 2); break;
    case TInput::LeftClick: SendMouse(MOUSEEVENTF_LEFTDOWN), SendMouse(MOUSEEVENTF_LEFTUP); break;
    case TInput::RightClick: SendMouse(MOUSEEVENTF_RIGHTDOWN), SendMouse(MOUSEEVENTF_RIGHTUP); break;
    case TInput::Key: SendKeys({'A'}); break;
    case TInput::Escape: SendKeys({VK_ESCAPE}); break;
    case TInput::F10: SendKeys({VK_F10}); break;
  }
}

// Counts the right-button messages that reach the movie control.
LRESULT CALLBACK CountRightButton(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam, UINT_PTR, DWORD_PTR count) {
  if (msg == WM_RBUTTONDOWN || msg == WM_RBUTTONUP || msg == WM_CONTEXTMENU) {
    ++*reinterpret_cast<int*>(count);
    return 0;
  }
  return DefSubclassProc(hwnd, msg, wParam, lParam);
}

TEST(Show, ExitConditions) {
  struct TCase {
    bool mouseMove, mouseClick, keyPress;
    TInput input;
    bool ends;
  } cases[] = {
      {true, false, false, TInput::Move, true},         {false, true, true, TInput::Move, false},
      // Clicks that end the show are driven end to end on the real player window.
      {true, false, true, TInput::LeftClick, false},
      {false, false, true, TInput::Key, true},          {true, true, false, TInput::Key, false},
      {false, false, false, TInput::Escape, true},      {false, true, true, TInput::F10, false},
      {false, false, false, TInput::RightClick, false},
  };
  SetCursorPos(200, 200);
  for (const TCase& c : cases) {
    SCOPED_TRACE(testing::Message() << "input " << int(c.input) << " move " << c.mouseMove << " click "
                                    << c.mouseClick << " key " << c.keyPress);
    TShowSettings settings = SizeSettings(2);
    settings.ExitMouseMove = c.mouseMove;
    settings.ExitMouseClick = c.mouseClick;
    settings.ExitKeyPress = c.keyPress;
    settings.ShowCursor = true;
    TShowWindow w(settings);
    w.show->MovieList = {MovieFile("exit.swf", {Frames(kRed, 4)})};
    w.show->Start();
    int rightButtons = 0;
    SetWindowSubclass(w.show->swfPlayer.Handle(), &CountRightButton, 1, DWORD_PTR(&rightButtons));
    // Before arming nothing ends the show.
    Send(c.input);
    PumpUntil([&] { return w.show->Armed(); });
    EXPECT_EQ(w.exits, 0);
    Send(c.input);
    if (c.ends) {
      EXPECT_TRUE(PumpUntil([&] { return w.exits > 0; }, 5000));
    } else {
      PumpFor(400);
      EXPECT_EQ(w.exits, 0);
      Send(TInput::Escape);
      EXPECT_TRUE(PumpUntil([&] { return w.exits > 0; }, 5000));
    }
    EXPECT_EQ(rightButtons, 0);
    RemoveWindowSubclass(w.show->swfPlayer.Handle(), &CountRightButton, 1);
  }
}

// A queue that never empties (a mouse that keeps moving) holds a timer's message back for as
// long as it lasts: the exit conditions arm by the clock half a second after showing all the same.
TEST(Show, ArmsHalfASecondAfterShowingThoughTheQueueNeverEmpties) {
  constexpr UINT kBusy = WM_APP + 77;
  const DWORD thread = GetCurrentThreadId();
  int busy = Application().AddMessageFilter([thread](MSG& m) {
    if (m.message != kBusy) return false;
    PostThreadMessageA(thread, kBusy, 0, 0);
    return true;
  });
  TShowWindow w(SizeSettings(2));
  w.show->MovieList = {MovieFile("busy.swf", {Frames(kRed, 4)})};
  PostThreadMessageA(thread, kBusy, 0, 0);
  const DWORD start = GetTickCount();
  w.show->Start();
  EXPECT_FALSE(w.show->Armed());
  EXPECT_TRUE(PumpUntil([&] { return w.show->Armed(); }, 5000));
  EXPECT_GE(GetTickCount() - start, 500u);
  Application().RemoveMessageFilter(busy);
  PumpFor(50);
}

// The authoring preview drops nothing: right clicks reach the movie control.
TEST(Show, PreviewFilterDropsNothing) {
  TShowOptions options;
  options.dropInput = false;
  options.systemNotices = false;
  TShowSettings settings = SizeSettings(2);
  settings.ExitMouseClick = false;
  settings.ShowCursor = true;
  TShowWindow w(settings, options);
  w.show->MovieList = {MovieFile("right.swf", {Frames(kRed, 4)})};
  w.show->Start();
  int rightButtons = 0;
  SetWindowSubclass(w.show->swfPlayer.Handle(), &CountRightButton, 1, DWORD_PTR(&rightButtons));
  SetCursorPos(200, 200);
  Send(TInput::RightClick);
  EXPECT_TRUE(PumpUntil([&] { return rightButtons > 0; }, 5000));
  RemoveWindowSubclass(w.show->swfPlayer.Handle(), &CountRightButton, 1);
}

TEST(Show, TransparencyAndNotices) {
  TShowSettings settings = SizeSettings(2);
  settings.EnableTransparent = true;
  for (auto [value, alpha] : {std::pair{20, 200}, std::pair{15, 150}, std::pair{25, 250}, std::pair{0, 150}, std::pair{40, 250}}) {
    settings.TransparentValue = value;
    TShowWindow w(settings);
    BYTE seen = 0;
    DWORD flags = 0;
    ASSERT_TRUE(GetLayeredWindowAttributes(w.form, nullptr, &seen, &flags)) << value;
    EXPECT_EQ(seen, alpha) << value;
    BOOL running = FALSE;
    SystemParametersInfoA(SPI_GETSCREENSAVERRUNNING, 0, &running, 0);
    EXPECT_TRUE(running);
  }
  BOOL running = TRUE;
  SystemParametersInfoA(SPI_GETSCREENSAVERRUNNING, 0, &running, 0);
  EXPECT_FALSE(running);
}

}  // namespace
