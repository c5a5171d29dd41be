// Any bytes as a movie: reading, playing a few frames with the pointer crossing the stage, a
// press and a key, drawing them at every quality level, and decoding and mixing their sound must
// neither crash, hang nor grow without bound.
#include "MovieSound.h"
#include "SwfRenderer.h"

#include <exception>
#include <memory>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::shared_ptr<TSwfMovie> movie;
  try {
    movie = std::make_shared<TSwfMovie>(DecodeMovie(ReadSwfBytes({data, size})));
  } catch (const std::exception&) {
    return 0;
  }
  TSwfPlayer player(movie);
  TSwfRenderer renderer;
  TBgraImage image;
  TMovieSound sound(movie->sounds);
  TSoundCueTracker cues;
  std::vector<int16_t> mixed(2 * kMixRate / 10);
  const TSwfRect& stage = movie->header.frameRect;
  for (int frame = 0; frame < 3; ++frame) {
    const double along = (frame + 1) / 4.0;
    player.MouseMove(stage.xMin + (double(stage.xMax) - stage.xMin) * along,
                     stage.yMin + (double(stage.yMax) - stage.yMin) * along);
    player.MouseButton(frame == 1);
    if (frame == 1) player.KeyDown(0x20, ' ');
    else player.KeyUp(0x20);
    TRenderOptions options;
    options.width = 64;
    options.height = 48;
    options.quality = frame;
    options.scaleMode = TScaleMode(frame);
    renderer.Render(player, options, image);
    sound.Follow(player, cues);
    sound.Mix(mixed.data(), mixed.size() / 2);
    player.Tick();
  }
  return 0;
}
