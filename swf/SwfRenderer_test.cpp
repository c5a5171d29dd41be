#include "SwfRenderer.h"
#include "SwfTestRender_p.h"

#include <gtest/gtest.h>

// One renderer kept across frames keeps flattened shapes; every frame must still match what a
// fresh renderer draws: moved, scaled, repeated, replaced and removed shapes.
TEST(SwfRenderer, KeptShapesFollowEveryMatrixChange) {
  TTestPolygon triangle{{{0, 0}, {100, 0}, {0, 100}, {0, 0}}};
  TTestPlace scaled = MoveTo(1, 40, 20);
  scaled.scaleX = 2.5;
  auto movie = MovieOf(Movie(Join({DefineShape3(1, {kRed}, {triangle}), DefineShape3(2, {kBlue}, {Box(0, 0, 60, 60)}),
                                   PlaceObject2(At(1, 1, 0, 0)), ShowFrame(),
                                   PlaceObject2(MoveTo(1, 30, 10)), ShowFrame(),
                                   PlaceObject2(scaled), PlaceObject2(At(2, 1, 200, 200)), ShowFrame(),
                                   ShowFrame(),
                                   PlaceObject2([] { TTestPlace p = MoveTo(1, 30, 10); p.characterId = 2; return p; }()), ShowFrame(),
                                   RemoveObject2(2), ShowFrame(), End()})));
  TSwfPlayer player(movie);
  TSwfRenderer kept;
  TRenderOptions options;
  options.width = 40;
  options.height = 40;
  std::vector<uint32_t> previous;
  int changes = 0;
  for (int frame = 0; frame < 6; ++frame) {
    TBgraImage cached, fresh;
    kept.Render(player, options, cached);
    TSwfRenderer().Render(player, options, fresh);
    EXPECT_EQ(cached.pixels, fresh.pixels) << "frame " << frame;
    changes += cached.pixels != previous;
    previous = cached.pixels;
    player.Tick();
  }
  EXPECT_EQ(changes, 5);  // every frame but the repeated one looks different
}
