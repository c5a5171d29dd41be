// swfbench: how long one frame of each corpus movie takes to render, per quality level.
// Prints figures only; nothing is asserted. Process CPU time, so other work on a shared machine
// does not count.
// swfbench --changes [corpus] [frames] [width height]: each movie played for that many frames
// (200), drawn both by redrawing what changed and whole; CPU per frame both ways, and the frames
// where the two differ by any byte (the exit status is 1 when some do). Width 0: each movie's
// own size.
#include "CodePage.h"
#include "SwfRenderer.h"

#include <algorithm>
#include <cstdlib>
#include <ctime>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

namespace {

// The "frames" field of a case.json; 1 when it is missing.
int CaseFrames(const std::filesystem::path& caseJson) {
  std::ifstream in(caseJson);
  std::stringstream text;
  text << in.rdbuf();
  std::smatch m;
  std::string s = text.str();
  if (std::regex_search(s, m, std::regex("\"frames\"\\s*:\\s*(\\d+)"))) return std::stoi(m[1]);
  return 1;
}

double Percentile(std::vector<double> values, double p) {
  std::sort(values.begin(), values.end());
  size_t i = size_t(std::clamp(p * double(values.size() - 1) + 0.5, 0.0, double(values.size() - 1)));
  return values[i];
}

// The movie of each case: movie.swf in the rendering corpus, test.swf in the script corpus.
std::vector<std::filesystem::path> Movies(const std::string& corpus) {
  std::vector<std::filesystem::path> movies;
  for (const auto& entry : std::filesystem::directory_iterator(PathFromAnsi(corpus)))
    for (const char* name : {"movie.swf", "test.swf"})
      if (std::filesystem::exists(entry.path() / name)) movies.push_back(entry.path() / name);
  std::sort(movies.begin(), movies.end());
  return movies;
}

int Changes(const std::string& corpus, int frames, int width, int height) {
  std::printf("%-48s %10s %10s %8s  (CPU ms per frame over %d frames at %s)\n", "case", "regions", "whole", "differ", frames,
              width > 0 ? (std::to_string(width) + "x" + std::to_string(height)).c_str() : "each movie's size");
  double totalChanges = 0, totalWhole = 0;
  int differing = 0;
  for (const auto& path : Movies(corpus)) {
    std::shared_ptr<TSwfMovie> movie;
    try {
      movie = std::make_shared<TSwfMovie>(LoadMovie(AnsiFromPath(path)));
    } catch (const std::exception&) {
      continue;
    }
    TSwfPlayer player(movie);
    TSwfRenderer changes, whole;
    TRenderOptions o;
    o.width = width;
    o.height = height;
    TBgraImage changed, full;
    double changesMs = 0, wholeMs = 0;
    int differ = 0;
    for (int frame = 0; frame < frames; ++frame) {
      std::clock_t start = std::clock();
      changes.RenderChanges(player, o, changed);
      std::clock_t middle = std::clock();
      whole.Render(player, o, full);
      std::clock_t end = std::clock();
      changesMs += double(middle - start) * 1000.0 / CLOCKS_PER_SEC;
      wholeMs += double(end - middle) * 1000.0 / CLOCKS_PER_SEC;
      differ += changed.pixels != full.pixels;
      player.Tick();
    }
    totalChanges += changesMs / frames;
    totalWhole += wholeMs / frames;
    differing += differ;
    std::printf("%-48s %10.3f %10.3f %8d\n", AnsiFromPath(path.parent_path().filename()).c_str(), changesMs / frames, wholeMs / frames, differ);
  }
  std::printf("total per frame: regions %.2f ms, whole %.2f ms; %d frames differ\n", totalChanges, totalWhole, differing);
  return differing ? 1 : 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc > 1 && std::string(argv[1]) == "--changes") {
    return Changes(argc > 2 ? argv[2] : "../shared/corpus/swf", argc > 3 ? std::atoi(argv[3]) : 200, argc > 5 ? std::atoi(argv[4]) : 1920,
                   argc > 5 ? std::atoi(argv[5]) : 1080);
  }
  std::string corpus = argc > 1 ? argv[1] : "../shared/corpus/swf";
  int width = 1920, height = 1080, repeats = 5;
  constexpr int kQualities[] = {0, 2, 1};
  constexpr const char* kNames[] = {"Low", "Medium", "High"};
  std::vector<double> times[3];
  std::vector<std::filesystem::path> cases;
  for (const auto& entry : std::filesystem::directory_iterator(PathFromAnsi(corpus)))
    if (std::filesystem::exists(entry.path() / "case.json")) cases.push_back(entry.path());
  std::sort(cases.begin(), cases.end());
  std::printf("%-48s %10s %10s %10s  (CPU ms per frame at %dx%d, median of %d)\n", "case", "Low", "Medium", "High", width, height, repeats);
  for (const auto& folder : cases) {
    std::shared_ptr<TSwfMovie> movie;
    try {
      movie = std::make_shared<TSwfMovie>(LoadMovie(AnsiFromPath(folder / "movie.swf")));
    } catch (const std::exception& e) {
      std::printf("%-48s cannot read: %s\n", AnsiFromPath(folder.filename()).c_str(), e.what());
      continue;
    }
    TSwfPlayer player(movie);
    for (int i = 1; i < CaseFrames(folder / "case.json"); ++i) player.Tick();
    std::printf("%-48s", AnsiFromPath(folder.filename()).c_str());
    for (int q = 0; q < 3; ++q) {
      TSwfRenderer renderer;
      TRenderOptions o;
      o.width = width;
      o.height = height;
      o.quality = kQualities[q];
      TBgraImage image;
      renderer.Render(player, o, image);  // warm the buffers
      std::vector<double> runs;
      for (int r = 0; r < repeats; ++r) {
        std::clock_t start = std::clock();
        renderer.Render(player, o, image);
        runs.push_back(double(std::clock() - start) * 1000.0 / CLOCKS_PER_SEC);
      }
      double median = Percentile(runs, 0.5);
      times[q].push_back(median);
      std::printf(" %10.2f", median);
    }
    std::printf("\n");
  }
  for (int q = 0; q < 3; ++q)
    if (!times[q].empty())
      std::printf("%-7s median %.2f ms, 90th percentile %.2f ms over %zu cases\n", kNames[q], Percentile(times[q], 0.5),
                  Percentile(times[q], 0.9), times[q].size());
  return 0;
}
