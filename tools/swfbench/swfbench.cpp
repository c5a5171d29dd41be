// swfbench: how long one frame of each corpus movie takes to render, per quality level.
// Prints figures only; nothing is asserted. Process CPU time, so other work on a shared machine
// does not count.
#include "SwfRenderer.h"

#include <algorithm>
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

}  // namespace

int main(int argc, char** argv) {
  std::string corpus = argc > 1 ? argv[1] : "../shared/corpus/swf";
  int width = 1920, height = 1080, repeats = 5;
  constexpr int kQualities[] = {0, 2, 1};
  constexpr const char* kNames[] = {"Low", "Medium", "High"};
  std::vector<double> times[3];
  std::vector<std::filesystem::path> cases;
  for (const auto& entry : std::filesystem::directory_iterator(corpus))
    if (std::filesystem::exists(entry.path() / "case.json")) cases.push_back(entry.path());
  std::sort(cases.begin(), cases.end());
  std::printf("%-48s %10s %10s %10s  (CPU ms per frame at %dx%d, median of %d)\n", "case", "Low", "Medium", "High", width, height, repeats);
  for (const auto& folder : cases) {
    std::shared_ptr<TSwfMovie> movie;
    try {
      movie = std::make_shared<TSwfMovie>(LoadMovie((folder / "movie.swf").string()));
    } catch (const std::exception& e) {
      std::printf("%-48s cannot read: %s\n", folder.filename().string().c_str(), e.what());
      continue;
    }
    TSwfPlayer player(movie);
    for (int i = 1; i < CaseFrames(folder / "case.json"); ++i) player.Tick();
    std::printf("%-48s", folder.filename().string().c_str());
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
