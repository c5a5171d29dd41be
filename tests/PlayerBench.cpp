// Figures for the saver (run by scripts/player-bench.sh on a virtual display): the time from
// starting the saver with /s to its first movie frame on the screen beside the time an empty
// Win32 window takes to show, and the saver's CPU use while the corpus movies play. Prints
// figures; asserts nothing.
#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "StubProcess.h"
#include "TestMovies.h"
#include "UiDriver.h"

namespace {

// The exact colour that CentrePixel is compared with. The empty window's brush uses it and the
// test movie's frames are drawn in the same red, so changing it here alone would leave the saver's
// runs waiting for a colour that never comes.
constexpr COLORREF kScreenRed = RGB(255, 0, 0);

// Counter ticks scaled to milliseconds: at 10,000,000 ticks a second, 25,000 ticks give 2.5. The
// zero point is arbitrary, so only differences between two calls mean anything.
double NowMs() {
  LARGE_INTEGER frequency, now;
  QueryPerformanceFrequency(&frequency);
  QueryPerformanceCounter(&now);
  return double(now.QuadPart) * 1000.0 / double(frequency.QuadPart);
}

// Reads through the whole screen's device context, so it sees the window of whichever process is
// in front.
COLORREF CentrePixel() {
  HDC screen = GetDC(nullptr);
  COLORREF colour = GetPixel(screen, GetSystemMetrics(SM_CXSCREEN) / 2, GetSystemMetrics(SM_CYSCREEN) / 2);
  ReleaseDC(nullptr, screen);
  return colour;
}

// The reference: a plain full-screen window in the saver's colour, nothing else.
int RunEmptyWindow() {
  WNDCLASSA wc{};
  wc.lpfnWndProc = [](HWND hwnd, UINT msg, WPARAM w, LPARAM l) -> LRESULT {
    if (msg == WM_DESTROY) PostQuitMessage(0);
    return DefWindowProcA(hwnd, msg, w, l);
  };
  wc.hInstance = GetModuleHandleA(nullptr);
  // No paint handler is needed: DefWindowProcA fills the window with this brush when it erases the
  // background.
  wc.hbrBackground = CreateSolidBrush(kScreenRed);
  wc.lpszClassName = "EmptyWindow";
  RegisterClassA(&wc);
  CreateWindowExA(WS_EX_TOPMOST, "EmptyWindow", "empty", WS_POPUP | WS_VISIBLE, 0, 0, GetSystemMetrics(SM_CXSCREEN),
                  GetSystemMetrics(SM_CYSCREEN), nullptr, nullptr, wc.hInstance, nullptr);
  MSG msg;
  while (GetMessageA(&msg, nullptr, 0, 0) > 0) DispatchMessageA(&msg);
  return 0;
}

std::string ThisProgram() {
  char path[MAX_PATH] = "";
  GetModuleFileNameA(nullptr, path, sizeof path);
  return path;
}

// Starts the program and waits until the screen's centre turns red; the time in ms, or -1.
double TimeToRed(const std::string& program, const std::string& arguments) {
  while (CentrePixel() == kScreenRed) Sleep(10);  // the previous window is still going
  // The quotes keep a path with spaces, such as "Bench Saver.scr", together as one argument.
  std::string commandLine = "\"" + program + "\" " + arguments;
  STARTUPINFOA si{};
  si.cb = sizeof si;
  PROCESS_INFORMATION pi{};
  // Taken before the process is created, so loading the program counts towards its time.
  double start = NowMs();
  if (!CreateProcessA(program.c_str(), commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi))
    return -1;
  double elapsed = -1;
  while (NowMs() - start < 30000) {
    if (CentrePixel() == kScreenRed) {
      elapsed = NowMs() - start;
      break;
    }
    Sleep(1);
  }
  // Neither program ends by itself here, so it is killed once red is seen or 30 seconds have
  // passed.
  TerminateProcess(pi.hProcess, 0);
  WaitForSingleObject(pi.hProcess, 10000);
  CloseHandle(pi.hProcess);
  CloseHandle(pi.hThread);
  return elapsed;
}

// Takes a copy, so sorting leaves the caller's values in run order for printing. An even count
// averages the middle two: 10, 20, 30, 40 gives 25; an empty list gives 0.
double Median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  size_t n = values.size();
  return n == 0 ? 0 : n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

// The settings text for a saver, with the movies numbered from Flash0 in the order given and the
// exit conditions off.
std::string Description(const std::vector<std::string>& movies) {
  std::string text =
      "[Settings]\r\nMovieSize=2\r\nMovieQuality=1\r\nMovieSequence=1\r\nMusicSequence=1\r\nExitMouseMove=0\r\n"
      "ExitMouseClick=0\r\nExitKeyPress=0\r\nShowCursor=1\r\nMovieBackgroundColor=$00FF0000\r\n[FlashList]\r\n";
  for (size_t i = 0; i < movies.size(); ++i) text += "Flash" + std::to_string(i) + "=" + movies[i] + "\r\n";
  return text + "[MusicList]\r\n";
}

void BenchStart(int runs) {
  TStubCopy saver("bench", "Bench Saver.scr", 1);
  std::string movie = saver.Folder() + "red.swf";
  WriteColourMovie(movie, {Frames({255, 0, 0, 255}, 12)});
  WriteWholeFile(saver.Folder() + "Bench Saver.ini", Description({movie}));
  std::vector<double> saverMs, emptyMs;
  // The two programs take turns, so a slow spell of the machine falls on both sets of figures.
  for (int i = 0; i < runs; ++i) {
    saverMs.push_back(TimeToRed(saver.Path(), "/s"));
    emptyMs.push_back(TimeToRed(ThisProgram(), "--empty-window"));
  }
  double s = Median(saverMs), e = Median(emptyMs);
  std::printf("start to first frame, median of %d runs: saver %.0f ms, empty window %.0f ms, ratio %.2f\n", runs, s, e,
              e > 0 ? s / e : 0);
  std::printf("  saver runs (ms):");
  for (double v : saverMs) std::printf(" %.0f", v);
  std::printf("\n  empty runs (ms):");
  for (double v : emptyMs) std::printf(" %.0f", v);
  std::printf("\n");
}

// Plays one movie from each direct subfolder of the corpus: the first .swf the search returns.
// Subfolders without one are skipped.
void BenchCpu(const std::string& corpusFolder, int seconds) {
  std::vector<std::string> movies;
  WIN32_FIND_DATAA found;
  HANDLE search = FindFirstFileA((corpusFolder + "\\*").c_str(), &found);
  if (search != INVALID_HANDLE_VALUE) {
    do {
      std::string name = found.cFileName;
      if (name == "." || name == ".." || !(found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) continue;
      WIN32_FIND_DATAA inner;
      HANDLE swf = FindFirstFileA((corpusFolder + "\\" + name + "\\*.swf").c_str(), &inner);
      if (swf == INVALID_HANDLE_VALUE) continue;
      movies.push_back(corpusFolder + "\\" + name + "\\" + inner.cFileName);
      FindClose(swf);
    } while (FindNextFileA(search, &found));
    FindClose(search);
  }
  TStubCopy saver("benchcpu", "Corpus Saver.scr", 1);
  WriteWholeFile(saver.Folder() + "Corpus Saver.ini", Description(movies));
  saver.Start({"/s"});
  WaitForTopWindow("Quillora Screen Saver", saver.ProcessId());
  // Wine does not report another process's CPU times; the script reads them from /proc.
  std::printf("corpus saver playing %zu movies at %dx%d for %d s\n", movies.size(), GetSystemMetrics(SM_CXSCREEN),
              GetSystemMetrics(SM_CYSCREEN), seconds);
  // Output to a pipe is buffered, so without the flush the line could stay unseen until the
  // playing time is over.
  std::fflush(stdout);
  Sleep(DWORD(seconds) * 1000);
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  // TimeToRed starts this same program with the flag for the reference window; returning here
  // keeps that child from running the benchmarks itself.
  if (!args.empty() && args[0] == "--empty-window") return RunEmptyWindow();
  int runs = 10, seconds = 60;
  std::string corpus;
  // Options come as name and value pairs; a last name without a value is ignored.
  for (size_t i = 0; i + 1 < args.size(); i += 2) {
    if (args[i] == "--runs") runs = std::stoi(args[i + 1]);
    if (args[i] == "--cpu-seconds") seconds = std::stoi(args[i + 1]);
    if (args[i] == "--corpus") corpus = args[i + 1];
  }
  UseUnmanagedWindows();
  BenchStart(runs);
  if (!corpus.empty()) BenchCpu(corpus, seconds);
  return 0;
}
