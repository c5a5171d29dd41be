// Opens a project of 200 movies of 1 MB each in Quillora.exe and prints how long the list takes
// to fill, and how long the window took at most to answer while it filled (it is pinged all
// along: the UI thread must never wait on file work). Figures only.
#include <windows.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>

#include "QuilloraProcess.h"
#include "UiDriver.h"

namespace {

constexpr int kMovies = 200;
constexpr uint32_t kMovieBytes = 1 << 20;

// A movie of one empty frame, made 1 MB long by a metadata tag (code 77), which players skip.
std::string LargeMovie(int number) {
  auto le = [](uint32_t v, int n) { std::string s; for (int i = 0; i < n; ++i) s += char(v >> (8 * i)); return s; };
  std::string head = std::string("\x00", 1) + le(0x0C00, 2) + le(1, 2);
  uint32_t padding = kMovieBytes - 8 - uint32_t(head.size()) - 6 - 4;
  std::string tags = le(77 << 6 | 0x3F, 2) + le(padding, 4) + std::string(padding, char('a' + number % 26)) +
                     le(1 << 6, 2) + le(0, 2);
  std::string body = head + tags;
  return "FWS\x06" + le(uint32_t(8 + body.size()), 4) + body;
}

using TClock = std::chrono::steady_clock;
double MsSince(TClock::time_point start) {
  return std::chrono::duration<double, std::milli>(TClock::now() - start).count();
}

}  // namespace

int main() {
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
