// Opens a project of 200 movies of 1 MB each in Quillora.exe and prints how long the list takes
// to fill, and how long the window took at most to answer while it filled (it is pinged all
// along: the UI thread must never wait on file work). Then 1000 small movies named on the
// command line: how long each quarter of them takes to be listed (a list whose entries cost
// more as it grows shows in the later quarters). Figures only.
#include <windows.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include "QuilloraProcess.h"
#include "UiDriver.h"

namespace {

constexpr int kMovies = 200;
constexpr uint32_t kMovieBytes = 1 << 20;
constexpr int kSmallMovies = 1000;
constexpr uint32_t kSmallMovieBytes = 4 << 10;

// A movie of one empty frame, made bytes long by a metadata tag (code 77), which players skip.
std::string LargeMovie(int number, uint32_t bytes = kMovieBytes) {
  auto le = [](uint32_t v, int n) { std::string s; for (int i = 0; i < n; ++i) s += char(v >> (8 * i)); return s; };
  std::string head = std::string("\x00", 1) + le(0x0C00, 2) + le(1, 2);
  uint32_t padding = bytes - 8 - uint32_t(head.size()) - 6 - 4;
  std::string tags = le(77 << 6 | 0x3F, 2) + le(padding, 4) + std::string(padding, char('a' + number % 26)) +
                     le(1 << 6, 2) + le(0, 2);
  std::string body = head + tags;
  return "FWS\x06" + le(uint32_t(8 + body.size()), 4) + body;
}

using TClock = std::chrono::steady_clock;
double MsSince(TClock::time_point start) {
  return std::chrono::duration<double, std::milli>(TClock::now() - start).count();
}

// The small movies beside the program, named bare on the command line (1000 full paths would
// not fit on it); the time each quarter of them takes to reach the list.
bool ListSmallMovies() {
  TQuilloraProcess q("bench-small");
  std::vector<std::string> names;
  for (int i = 0; i < kSmallMovies; ++i) {
    names.push_back("m" + std::to_string(i) + ".swf");
    WriteWholeFile(q.folder + names.back(), LargeMovie(i, kSmallMovieBytes));
  }
  auto start = TClock::now();
  if (!q.Start(names)) return std::puts("Quillora.exe did not start"), false;
  std::printf("the window with %d movies named on its command line came in %.0f ms\n", kSmallMovies, MsSince(start));
  constexpr int kQuarter = kSmallMovies / 4;
  double lastMs = MsSince(start), slowestAnswerMs = 0;
  for (int quarter = 1; quarter <= 4; ++quarter) {
    bool listed = WaitUntil(
        [&] {
          auto ping = TClock::now();
          DWORD_PTR result = 0;
          SendMessageTimeoutA(q.window, WM_NULL, 0, 0, SMTO_NORMAL, 10000, &result);
          slowestAnswerMs = std::max(slowestAnswerMs, MsSince(ping));
          return ListViewItemCount(q.movies) >= quarter * kQuarter;
        },
        600000);
    if (!listed) return std::printf("only %d of %d movies listed\n", ListViewItemCount(q.movies), kSmallMovies), false;
    std::printf("movies %d to %d listed in %.0f ms\n", (quarter - 1) * kQuarter + 1, quarter * kQuarter, MsSince(start) - lastMs);
    lastMs = MsSince(start);
  }
  if (!WaitUntil([&] { return Enabled(q.Button("Add", 0)); }, 600000)) return std::puts("the adding did not end"), false;
  std::printf("all %d listed and the adding ended %.0f ms after the start; the slowest answer took %.1f ms\n", kSmallMovies,
              MsSince(start), slowestAnswerMs);
  return q.Exit();
}

}  // namespace

int main() {
  if (!ListSmallMovies()) return 1;
  TQuilloraProcess q("bench");
  // The movies in a folder of their own, so the open dialog does not list them.
  std::string movies = q.folder + "movies\\";
  CreateDirectoryA(movies.c_str(), nullptr);
  std::string project = "[FlashList]\r\n";
  for (int i = 0; i < kMovies; ++i) {
    std::string movie = movies + "movie" + std::to_string(i) + ".swf";
    WriteWholeFile(movie, LargeMovie(i));
    project += "Flash" + std::to_string(i) + "=" + movie + "\r\n";
  }
  WriteWholeFile(q.folder + "bench.qlp", project);
  if (!q.Start()) return std::puts("Quillora.exe did not start"), 1;

  auto idlePing = TClock::now();
  DWORD_PTR idleResult = 0;
  SendMessageTimeoutA(q.window, WM_NULL, 0, 0, SMTO_NORMAL, 10000, &idleResult);
  std::printf("the idle window answered its first ping in %.1f ms\n", MsSince(idlePing));
  q.Shortcut('O');
  if (!q.ChooseInDialog("Open", q.folder + "bench.qlp")) return std::puts("the open dialog did not come"), 1;
  auto start = TClock::now();
  double slowestAnswerMs = 0, slowestAtMs = 0, slowestWhileFillingMs = 0;
  int pings = 0, listedAtSlowest = 0;
  bool listed = WaitUntil(
      [&] {
        auto ping = TClock::now();
        DWORD_PTR result = 0;
        SendMessageTimeoutA(q.window, WM_NULL, 0, 0, SMTO_NORMAL, 10000, &result);
        if (ListViewItemCount(q.movies) > 0) slowestWhileFillingMs = std::max(slowestWhileFillingMs, MsSince(ping));
        if (MsSince(ping) > slowestAnswerMs) {
          slowestAnswerMs = MsSince(ping);
          slowestAtMs = MsSince(start);
          listedAtSlowest = ListViewItemCount(q.movies);
        }
        ++pings;
        return ListViewItemCount(q.movies) == kMovies && Enabled(q.Button("Add", 0));
      },
      300000);
  double totalMs = MsSince(start);
  if (!listed) return std::printf("only %d of %d movies listed\n", ListViewItemCount(q.movies), kMovies), 1;
  std::printf("listed %d movies of 1 MB in %.0f ms (%.1f movies/s, %.1f MB/s copied)\n", kMovies, totalMs,
              kMovies * 1000.0 / totalMs, kMovies * 1000.0 / totalMs);
  std::printf("the window answered %d pings while it filled; the slowest answer took %.1f ms, %.0f ms in, with %d"
              " movies listed\n", pings, slowestAnswerMs, slowestAtMs, listedAtSlowest);
  std::printf("once the first movie was listed, the slowest answer took %.1f ms\n", slowestWhileFillingMs);
  bool exited = q.Exit();
  std::printf("exit %s; prepared copies left: %zu\n", exited ? "confirmed" : "FAILED", q.Copies().size());
  return 0;
}
