// scriptbench: CPU time per frame of a script-heavy movie: 500 clips, each moved and turned on
// every frame by its own onEnterFrame function. Prints figures only; nothing is asserted.
//
//   swfscriptbench [FRAMES]
#include "SwfRenderer.h"
#include "SwfTestBuilder_p.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <memory>
#include <string>
#include <vector>

namespace {

// Assembles a movie in memory from action bytes, decodes it once and plays it through one player
// and one renderer. MakeClips writes the setup script, EnterFrameFunction the body that each clip
// gets, and BenchMovie wraps both in tags. In main each pass ticks first and renders after, and
// the clock reading between the two ends one span and starts the other. Medians and worst values
// come from the two lists of spans.
constexpr int kClips = 500;

using TBytes = std::vector<uint8_t>;

// A push operand is a type byte and its value; type 4 makes the player push the content of
// register r.
TBytes Register(uint8_t r) { return {4, r}; }

// this[name] = (this[name] + this[step]) % modulo
TBytes StepProperty(const std::string& name, const std::string& step, double modulo) {
  auto self = Join({Push({Str("this")}), kGetVariable});
  // The first object and name stay at the bottom of the stack for the closing SetMember (0x4F);
  // the reads (0x4E), the sum and the modulo (0x3F) work above them. With _x = 548 and vx = 3 the
  // sum is 551, so _x becomes 1.
  return Join({self, Push({Str(name)}), self, Push({Str(name)}), Op(0x4E), self, Push({Str(step)}), Op(0x4E), kAdd2,
               Push({Num(modulo)}), Op(0x3F), Op(0x4F)});
}

// function () { this._x = (this._x + this.vx) % 550; this._rotation = (this._rotation + this.spin) % 360; }
TBytes EnterFrameFunction() {
  TBytes body = Join({StepProperty("_x", "vx", 550), StepProperty("_rotation", "spin", 360)});
  TBytes header = {0, 0, 0};  // no name, no parameters
  // The code size goes low byte first in two bytes, so the body must stay below 65536 bytes.
  header.push_back(uint8_t(body.size()));
  header.push_back(uint8_t(body.size() >> 8));
  return Join({Long(0x9B, header), body});
}

// c = _root.attachMovie("dot", "dN", N); c.vx = ...; c.spin = ...; c._y = ...; c.onEnterFrame = function ...
TBytes MakeClips() {
  TBytes code;
  for (int i = 0; i < kClips; ++i) {
    // Takes the clip from register 0; SetMember uses up all three pushed values, so the setters
    // leave the stack as they found it.
    auto set = [&](const char* name, double value) { return Join({Push({Register(0), Str(name), Num(value)}), Op(0x4F)}); };
    // Arguments go on the stack last to first, then their count, the object and the method name.
    // The result is stored in register 0 (0x87) and popped (0x17). Clip 12 gets vx 6, spin 3 and
    // _y 444 % 400 = 44.
    code = Join({code, Push({Num(i), Str("d" + std::to_string(i)), Str("dot"), Num(3), Str("_root")}), kGetVariable,
                 Push({Str("attachMovie")}), Op(0x52), Long(0x87, {0}), Op(0x17), set("vx", 1 + i % 7),
                 set("spin", 1 + i % 5), set("_y", (i * 37) % 400), Push({Register(0), Str("onEnterFrame")}),
                 EnterFrameFunction(), Op(0x4F)});
  }
  return code;
}

std::vector<uint8_t> BenchMovie() {
  // One export: character 2, low byte first, under the name that attachMovie looks up.
  TBytes exportDot = {1, 0, 2, 0, 'd', 'o', 't', 0};
  return Movie(Join({DefineShape3(1, {TRgba{255, 0, 0, 255}}, {Box(-100, -100, 100, 100)}),
                     DefineSprite(2, 1, Join({PlaceObject2(Placed(1, 1)), ShowFrame(), End()})), Tag(56, exportDot),
                     DoAction(MakeClips()), ShowFrame(), End()}),
               550, 400);
}

// Sorts its own copy; for 200 values it takes index 100, the upper of the middle two. The list
// must not be empty.
double Median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values[values.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
  // Text that is not a number gives 0 from atoi and is raised to 1, so the lists have a value to
  // report.
  int frames = argc > 1 ? std::max(1, std::atoi(argv[1])) : 200;
  auto movie = std::make_shared<TSwfMovie>(DecodeMovie(ReadSwfBytes(BenchMovie())));
  TSwfPlayer player(movie);
  TSwfRenderer renderer;
  TRenderOptions options;
  options.quality = 1;
  TBgraImage image;
  std::vector<double> tick, render;
  for (int f = 0; f < frames; ++f) {
    std::clock_t start = std::clock();
    player.Tick();
    std::clock_t ticked = std::clock();
    renderer.Render(player, options, image);
    std::clock_t drawn = std::clock();
    tick.push_back(double(ticked - start) * 1000.0 / CLOCKS_PER_SEC);
    render.push_back(double(drawn - ticked) * 1000.0 / CLOCKS_PER_SEC);
  }
  std::printf("%zu clips on the stage moved by onEnterFrame, %d frames, CPU ms per frame (median / worst):\n",
              player.Root().displayList.size(), frames);
  std::printf("  scripts and timelines %8.3f / %8.3f\n", Median(tick), *std::max_element(tick.begin(), tick.end()));
  std::printf("  rendering 550x400     %8.3f / %8.3f\n", Median(render), *std::max_element(render.begin(), render.end()));
  // The first clip steps 1 pixel a frame: it shows the scripts really ran.
  if (auto first = player.Root().displayList.find(kScriptDepthOffset); first != player.Root().displayList.end())
    std::printf("  first clip at x = %g after %d frames\n", first->second.matrix.tx / 20, frames);
  return 0;
}
