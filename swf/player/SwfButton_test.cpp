/*
 * Tests how buttons, and clips that act as buttons, are read and how they answer pointer, key and
 * wheel input. Each test assembles a small movie from tag bytes and decodes it; all but the first,
 * which inspects the decoded records, then drive a TSwfPlayer with it. Most have scripts trace a
 * line for an event and compare the lines gathered after a step with the expected text; one
 * compares a pixel and one the mixed sound. Pointer input goes in as a position first and a button
 * state second, so a press lands where the pointer already is.
 */
#include "MovieSound.h"
#include "ScriptMachine.h"
#include "SwfButton.h"
#include "SwfPlayer.h"
#include "SwfTestRender_p.h"

#include <gtest/gtest.h>

namespace {

// No end action follows, so results can be joined into longer lists or used as a function body.
std::vector<uint8_t> TraceText(const std::string& text) { return Join({Push({Str(text)}), kTrace}); }

// target.name = function (parameters...) { body }
std::vector<uint8_t> SetMethod(const char* target, const char* name, const std::vector<uint8_t>& body,
                               const std::vector<std::string>& parameters = {}) {
  // The record holds an empty name, which leaves the function on the stack as a value, then the
  // parameter names and the body's length. The body follows the record and isn't part of the
  // record's own length.
  TBitWriter head;
  head.U8(0);
  head.U16(uint16_t(parameters.size()));
  for (const std::string& parameter : parameters) head.Str(parameter);
  head.U16(uint16_t(body.size()));
  auto function = Long(0x9B, head.bytes);
  // Setting a member takes an object, a name and a value from the stack, so they are pushed in
  // that order, the function definition supplying the value.
  return Join({Push({Str(target)}), kGetVariable, Push({Str(name)}), function, body, Op(0x4F)});
}

// Shapes 1, 2, 3: red, green, blue 5 x 5 pixel squares; shape 4 a 10 x 10 square for hit areas.
std::vector<uint8_t> Shapes() {
  // Boxes are in twips, 20 to a pixel, so 100 is 5 pixels.
  return Join({DefineShape3(1, {kRed}, {Box(0, 0, 100, 100)}), DefineShape3(2, {kGreen}, {Box(0, 0, 100, 100)}),
               DefineShape3(3, {kBlue}, {Box(0, 0, 100, 100)}), DefineShape3(4, {kWhite}, {Box(0, 0, 200, 200)})});
}

// Button 10: red up, green over, blue down, the 10 x 10 square as its hit area.
const std::vector<TTestButtonRecord> kStateRecords = {{0x01, 1, 1}, {0x02, 2, 1}, {0x04, 3, 1}, {0x08, 4, 2}};

// Gathers trace output for comparison. The sink holds a pointer to this object, so tests declare
// it before the player, which is then destroyed first.
struct TTraced {
  std::string lines;
  std::function<void(const std::string&)> Sink() {
    return [this](const std::string& line) { lines += line + "\n"; };
  }
  // Empties the store as it returns it, so a call yields just the lines traced since the one
  // before.
  std::string Take() { return std::exchange(lines, {}); }
};

// A clip with PlaceObject2 clip actions: each handler is (event bits, actions).
std::vector<uint8_t> PlaceWithHandlers(uint16_t depth, uint16_t id, const std::string& name,
                                       const std::vector<std::pair<uint32_t, std::vector<uint8_t>>>& handlers) {
  TBitWriter w;
  // The flags announce clip actions, a name and a character. With no matrix the clip sits at its
  // parent's origin.
  w.U8(0x80 | 0x20 | 0x02);
  w.U16(depth);
  w.U16(id);
  w.Str(name);
  w.U16(0);
  // The union of the handlers' event bits is written ahead of the handlers themselves.
  uint32_t all = 0;
  for (auto& [events, code] : handlers) all |= events;
  w.U32(all);
  for (auto& [events, code] : handlers) {
    w.U32(events);
    // The length counts the end action written after the code.
    w.U32(uint32_t(code.size() + 1));
    w.Append(code);
    w.U8(0);
  }
  // An event mask of zero ends the handler list.
  w.U32(0);
  return Tag(26, w.bytes);
}

// The bit is the enumerator's position, so the order of TClipEvent is tied to the file format:
// Press has the value 10 and gives 0x400.
constexpr uint32_t Event(TClipEvent e) { return 1u << unsigned(e); }

}  // namespace

TEST(SwfButton, RecordsConditionsAndColourTransformsAreRead) {
  TBitWriter v1;  // DefineButton 11: one record, then its release actions
  v1.U16(11);
  WriteButtonRecords(v1, {{0x0F, 1, 1}}, false);
  v1.Append(Join({Op(0x07), Op(0)}));
  TBitWriter cxform;
  cxform.U16(11);
  cxform.UB(1, 1);  // add terms only
  cxform.UB(0, 1);
  // Nine signed bits reach from -256 to 255, just enough for these add terms.
  cxform.UB(9, 4);
  for (int add : {255, 0, -255}) cxform.SB(add, 9);
  cxform.Align();
  // In button 10's first two records the bits 0x10 and 0x20 announce a filter list and a blend
  // mode. The second action's key code, 37, sits above the nine condition bits.
  auto movie = MovieOf(Movie(Join({Shapes(),
                                   DefineButton2(10, {{0x11, 1, 1}, {0x22, 2, 2}, {0x0C, 3, 3}},
                                                 {{kButtonOverDownToOverUp, Op(0x07)}, {uint16_t(37 << 9), Op(0x06)}}),
                                   Tag(7, v1.bytes), Tag(23, cxform.bytes), ShowFrame(), End()})));
  const TButton& button2 = *movie->dictionary.at(10).button;
  ASSERT_EQ(button2.records.size(), 3u);  // the filter list and blend mode of the first two are skipped
  // A wrong length for the extra data of the first two records would shift this one, so its values
  // prove the skipping exact.
  EXPECT_EQ(button2.records[2].characterId, 3);
  EXPECT_EQ(button2.records[2].states, 0x0C);
  ASSERT_EQ(button2.actions.size(), 2u);
  EXPECT_EQ(button2.actions[0].conditions, kButtonOverDownToOverUp);
  EXPECT_EQ(*button2.actions[0].code, (std::vector<uint8_t>{0x07, 0}));
  // 37 << 9 leaves the low nine bits clear, so no pointer condition remains.
  EXPECT_EQ(button2.actions[1].conditions, 0);
  EXPECT_EQ(button2.actions[1].keyCode, 37);
  // Of the three records just 0x0C has the hit bit, 0x08, so the hit state places one object.
  EXPECT_EQ(button2.states[size_t(TButtonState::Hit)]->frames[0].size(), 1u);
  const TButton& button1 = *movie->dictionary.at(11).button;
  ASSERT_EQ(button1.records.size(), 1u);
  // The colour transforms come in a later tag that names button 11, and must still reach its
  // record.
  EXPECT_EQ(button1.records[0].colorTransform.add[0], 255);
  EXPECT_EQ(button1.records[0].colorTransform.add[2], -255);
  ASSERT_EQ(button1.actions.size(), 1u);
  // A DefineButton tag carries no conditions; its one action list counts as a release.
  EXPECT_EQ(button1.actions[0].conditions, kButtonOverDownToOverUp);
  // A new instance shows the up state, so that state's timeline doubles as the character's.
  EXPECT_EQ(movie->dictionary.at(11).timeline, button1.states[size_t(TButtonState::Up)]);
}

TEST(SwfButton, StatesFollowThePointerOverTheHitArea) {
  TTestPlace place = Placed(1, 10);
  place.hasMatrix = true;
  // 100 twips put the drawn square at x 100 to 200 and the hit area at 100 to 300.
  place.tx = 100;
  auto movie = MovieOf(Movie(Join({Shapes(), DefineButton2(10, kStateRecords, {}), PlaceObject2(place), ShowFrame(), End()})));
  TSwfPlayer player(movie);
  struct TStep {
    double x, y;
    bool down;
    TRgba shown;
  } steps[] = {
    {0, 0, false, kRed},        // outside: up
    {250, 150, false, kGreen},  // in the hit area, outside the drawn square: over
    {250, 150, true, kBlue},    // pressed: down
    {250, 150, false, kGreen},  // released: over
    {350, 350, false, kRed},    // beside the hit area: up
  };
  for (const TStep& step : steps) {
    player.MouseMove(step.x, step.y);
    player.MouseButton(step.down);
    // Pixel (7, 2) covers x 140 to 160 and y 40 to 60, inside the drawn square, so its colour
    // tells the state.
    EXPECT_EQ(PixelAt(RenderFrame(player), 7, 2), step.shown) << step.x << "," << step.y << " down " << step.down;
  }
}

TEST(SwfButton, TransitionsRunTheirActionListsInTheHoldingClip) {
  // The order matters below, where index 3 is taken to be the release.
  const std::pair<uint16_t, const char*> names[] = {
    {kButtonIdleToOverUp, "rollOver"}, {kButtonOverUpToIdle, "rollOut"}, {kButtonOverUpToOverDown, "press"},
    {kButtonOverDownToOverUp, "release"}, {kButtonOverDownToOutDown, "dragOut"}, {kButtonOutDownToOverDown, "dragOver"},
    {kButtonOutDownToIdle, "releaseOutside"},
  };
  std::vector<TTestCondition> conditions;
  for (auto [condition, name] : names) conditions.push_back({condition, TraceText(name)});
  // The release list also names the clip it runs in, the sprite holding the button, and the
  // pointer's place in that sprite.
  conditions[3].actions = Join({conditions[3].actions, Push({Str("_name")}), kGetVariable, kTrace, Push({Str("_xmouse")}), kGetVariable, kTrace});
  TTestPlace holder = Placed(1, 20);
  holder.name = "holder";
  holder.hasMatrix = true;
  // A pointer at 100 twips on the stage is at 60 inside the sprite, the 3 pixels that _xmouse
  // reports.
  holder.tx = 40;
  auto movie = MovieOf(Movie(Join({Shapes(), DefineButton2(10, kStateRecords, conditions),
                                   DefineSprite(20, 1, Join({PlaceObject2(Placed(1, 10)), ShowFrame(), End()})),
                                   PlaceObject2(holder), ShowFrame(), End()})));
  TTraced traced;
  TSwfPlayer player(movie, traced.Sink());
  // The hit area spans 40 to 240 on the stage, so 100 is inside and 300 outside. A press begun
  // outside gives the button nothing until the mouse button is let go over it, which then counts
  // as rolling over.
  struct TStep {
    const char* what;
    double x, y;
    bool down;
    const char* expected;
  } steps[] = {
    {"enter", 100, 100, false, "rollOver\n"},
    {"press", 100, 100, true, "press\n"},
    {"drag out", 300, 300, true, "dragOut\n"},
    {"drag back", 100, 100, true, "dragOver\n"},
    {"release", 100, 100, false, "release\nholder\n3\n"},
    {"leave", 300, 300, false, "rollOut\n"},
    {"press outside", 300, 300, true, ""},
    {"move in pressed", 100, 100, true, ""},
    {"release there", 100, 100, false, "rollOver\n"},
    {"press again", 100, 100, true, "press\n"},
    {"release outside", 300, 300, false, "dragOut\nreleaseOutside\n"},
  };
  for (const TStep& step : steps) {
    // The move still happens with the mouse button as the last step left it, so the final step
    // gives dragOut and then releaseOutside.
    player.MouseMove(step.x, step.y);
    player.MouseButton(step.down);
    EXPECT_EQ(traced.Take(), step.expected) << step.what;
  }
}

// Button 11 is tracked as a menu, so a pointer arriving with the mouse button held presses it,
// though the press began on button 10.
TEST(SwfButton, MenuButtonsArePressedByThePointerComingOverThem) {
  auto place = [](uint16_t depth, uint16_t id, int32_t tx) {
    TTestPlace p = Placed(depth, id);
    p.hasMatrix = true;
    p.tx = tx;
    return PlaceObject2(p);
  };
  // B's hit area spans x 300 to 500 and the stage is 600 twips wide, so 590 is on the stage but
  // beside both buttons.
  auto movie = MovieOf(Movie(Join({Shapes(),
                                   DefineButton2(10, kStateRecords, {{kButtonOverDownToOutDown, TraceText("A dragOut")},
                                                                     {kButtonOutDownToIdle, TraceText("A releaseOutside")}}),
                                   DefineButton2(11, kStateRecords, {{kButtonIdleToOverDown, TraceText("B down")},
                                                                     {kButtonOverDownToIdle, TraceText("B left")},
                                                                     {kButtonOverDownToOverUp, TraceText("B release")}}, true),
                                   place(1, 10, 0), place(2, 11, 300), ShowFrame(), End()}),
                              30, 10));
  TTraced traced;
  TSwfPlayer player(movie, traced.Sink());
  player.MouseMove(100, 100);
  player.MouseButton(true);
  player.MouseMove(400, 100);
  EXPECT_EQ(traced.Take(), "A dragOut\nB down\n");
  // Leaving with the mouse button held takes a menu button straight to idle, and coming back
  // presses it again. A stays silent, having been dragged out of already.
  player.MouseMove(590, 100);
  player.MouseMove(400, 100);
  EXPECT_EQ(traced.Take(), "B left\nB down\n");
  // Both answer: A, where the press began, as released outside, and B, under the pointer, as
  // released.
  player.MouseButton(false);
  EXPECT_EQ(traced.Take(), "A releaseOutside\nB release\n");
}

TEST(SwfButton, ActionsRunBeforeTheFrameScriptsTheirJumpsReach) {
  // This action counts frames from 0, so 1 is the second frame.
  auto gotoFrame2 = Long(0x81, {1, 0});
  auto movie = MovieOf(Movie(Join({Shapes(),
                                   DefineButton2(10, kStateRecords, {{kButtonOverDownToOverUp, Join({TraceText("release"), gotoFrame2, TraceText("after goto")})}}),
                                   PlaceObject2(Placed(1, 10)), DoAction(Op(0x07)), ShowFrame(), DoAction(TraceText("frame 2")), ShowFrame(), End()})));
  TTraced traced;
  TSwfPlayer player(movie, traced.Sink());
  player.MouseMove(50, 50);
  player.MouseButton(true);
  player.MouseButton(false);
  // The jump queues the second frame's script instead of running it in place, so the rest of the
  // release list comes first.
  EXPECT_EQ(traced.Take(), "release\nafter goto\nframe 2\n");
  EXPECT_EQ(player.CurrentFrame(), 1);
  // The frame's script has run once and a tick must not repeat it.
  player.Tick();
  EXPECT_EQ(traced.Take(), "");
}

TEST(SwfButton, ClipsWithButtonHandlersActAsButtons) {
  // Three sprites showing the red square side by side: "a" with on(press) and on(release) clip
  // actions, "b" given an onRelease method by script, "c" the same but disabled; then button
  // "d" with an onRelease method.
  auto place = [](uint16_t depth, const char* name, int32_t tx, uint16_t id = 20) {
    TTestPlace p = Placed(depth, id);
    p.name = name;
    p.hasMatrix = true;
    p.tx = tx;
    return PlaceObject2(p);
  };
  // Pushed type 5 is a Boolean and its byte 0 means false.
  auto disable = Join({Push({Str("c")}), kGetVariable, Push({Str("enabled"), {5, 0}}), Op(0x4F)});
  // The sprites are 100 twips wide at x 0, 120 and 240, and the button's hit area spans 480 to
  // 680. The first four clicks below land 50 twips into each.
  auto movie = MovieOf(Movie(Join({Shapes(), DefineSprite(20, 1, Join({PlaceObject2(Placed(1, 1)), ShowFrame(), End()})),
                                   PlaceWithHandlers(1, 20, "a", {{Event(TClipEvent::Press), TraceText("a press")},
                                                                  {Event(TClipEvent::Release), TraceText("a release")},
                                                                  {Event(TClipEvent::MouseDown), TraceText("a mouseDown")}}),
                                   place(2, "b", 120), place(3, "c", 240), DefineButton2(10, kStateRecords, {}), place(4, "d", 480, 10),
                                   DoAction(Join({SetMethod("b", "onRelease", TraceText("b release")), SetMethod("c", "onRelease", TraceText("c release")),
                                                  disable, SetMethod("d", "onRelease", TraceText("d release"))})),
                                   ShowFrame(), End()}),
                              40, 10));
  TTraced traced;
  TSwfPlayer player(movie, traced.Sink());
  auto click = [&](double x) {
    player.MouseMove(x, 50);
    player.MouseButton(true);
    player.MouseButton(false);
    return traced.Take();
  };
  // The mouseDown clip event comes before the press it leads to.
  EXPECT_EQ(click(50), "a mouseDown\na press\na release\n");
  EXPECT_EQ(click(170), "a mouseDown\nb release\n");  // every clip hears the mouse button
  // With enabled set to false, the onRelease method of "c" stays silent although the pointer is on
  // it.
  EXPECT_EQ(click(290), "a mouseDown\n");
  EXPECT_EQ(click(530), "a mouseDown\nd release\n");
  EXPECT_EQ(click(750), "a mouseDown\n");  // on no clip
}

TEST(SwfButton, KeyConditionsKeyStateAndKeyListeners) {
  // A method call finds its arguments deepest on the stack, then their count, the object and the
  // method's name.
  auto isLeftDown = Join({Push({Num(37), Num(1), Str("Key")}), kGetVariable, Push({Str("isDown")}), Op(0x52), kTrace});
  auto traceCode = Join({Push({Num(0), Str("Key")}), kGetVariable, Push({Str("getCode")}), Op(0x52), kTrace});
  // The last action drops the value that addListener leaves on the stack.
  auto listen = Join({Push({Str("_root")}), kGetVariable, Push({Num(1), Str("Key")}), kGetVariable, Push({Str("addListener")}), Op(0x52), Op(0x17)});
  // Key conditions have their own codes for some keys: the left arrow is 1 here but 37 to the Key
  // object.
  auto movie = MovieOf(Movie(Join({Shapes(),
                                   DefineButton2(10, kStateRecords, {{uint16_t(1 << 9), Join({TraceText("left"), isLeftDown})},
                                                                     {uint16_t('a' << 9), TraceText("a")}}),
                                   PlaceObject2(Placed(1, 10)), DoAction(Join({SetMethod("_root", "onKeyUp", traceCode), listen})),
                                   ShowFrame(), End()})));
  TTraced traced;
  TSwfPlayer player(movie, traced.Sink());
  player.KeyDown(0x25, 0);  // the left arrow, wherever the pointer is
  EXPECT_EQ(traced.Take(), "left\ntrue\n");
  player.KeyUp(0x25);
  EXPECT_EQ(traced.Take(), "37\n");
  // The condition matches the typed character 'a', not the key code 'A'.
  player.KeyDown('A', 'a');
  EXPECT_EQ(traced.Take(), "a\n");
  player.KeyDown('B', 'b');
  EXPECT_EQ(traced.Take(), "");
}

// Mouse listeners hear the wheel in lines with the innermost clip under the pointer, if any.
TEST(SwfButton, MouseListenersHearTheWheel) {
  // The method reads its parameters back as variables and joins them into one line, such as "3
  // _level0.box".
  auto traceWheel = Join({Push({Str("lines")}), kGetVariable, Push({Str(" ")}), kAdd2, Push({Str("target")}), kGetVariable, kAdd2, kTrace});
  auto listen = Join({Push({Str("_root")}), kGetVariable, Push({Num(1), Str("Mouse")}), kGetVariable, Push({Str("addListener")}), Op(0x52), Op(0x17)});
  TTestPlace box = Placed(1, 20);
  box.name = "box";
  auto movie = MovieOf(Movie(Join({Shapes(), DefineSprite(20, 1, Join({PlaceObject2(Placed(1, 1)), ShowFrame()})), PlaceObject2(box),
                                   DoAction(Join({SetMethod("_root", "onMouseWheel", traceWheel, {"lines", "target"}), listen})),
                                   ShowFrame(), End()})));
  TTraced traced;
  TSwfPlayer player(movie, traced.Sink());
  struct TStep {
    double x, y;  // stage twips; negative: the pointer left the window
    int lines;
    const char* heard;
  } steps[] = {
    {50, 50, 3, "3 _level0.box\n"},
    {50, 50, -6, "-6 _level0.box\n"},
    {300, 300, -3, "-3 undefined\n"},
    {-1, -1, 1, "1 undefined\n"},
  };
  for (const TStep& step : steps) {
    // After the pointer leaves, the wheel is still heard, but with no clip under it.
    if (step.x < 0) player.MouseLeave();
    else player.MouseMove(step.x, step.y);
    player.MouseWheel(step.lines);
    EXPECT_EQ(traced.Take(), step.heard) << step.x << ", " << step.y;
  }
}

TEST(SwfButton, StateChangesPlayTheButtonsSounds) {
  TBitWriter sound;  // sound 1: 64 samples of 1000, 16-bit mono at 44.1 kHz
  sound.U16(1);
  sound.U8(0x3E);
  sound.U32(64);
  for (int i = 0; i < 64; ++i) sound.U16(1000);
  TBitWriter buttonSound;  // sound 1 when the pointer comes over button 10, none for the rest
  buttonSound.U16(10);
  // Four sounds in order: leaving, coming over, press, release. A sound number of 0 stands alone,
  // while 1 is followed by a byte of play settings, none of them set.
  buttonSound.Append({0, 0, 1, 0, 0, 0, 0, 0, 0});
  auto bytes = Movie(Join({Shapes(), Tag(14, sound.bytes, true), DefineButton2(10, kStateRecords, {}), Tag(17, buttonSound.bytes),
                           PlaceObject2(Placed(1, 10)), ShowFrame(), End()}));
  TSwfData data = ReadSwfBytes(bytes);
  // The movie is decoded twice, once for the player and once for the sounds the mixer plays.
  TSwfPlayer player(std::make_shared<const TSwfMovie>(DecodeMovie(data)));
  auto sounds = DecodeMovie(data).sounds;
  ASSERT_FALSE(sounds->Silent());
  TMovieSound mix(sounds);
  TSoundCueTracker tracker;
  std::vector<int> transitions;
  // Mixes what the input since the last step started; returns the first left sample.
  auto step = [&](const std::function<void()>& input) {
    input();
    std::vector<TSoundCue> cues;
    tracker.Collect(player, cues);
    for (const TSoundCue& cue : cues) {
      // A button's cue carries the index of its transition, 0 to 3, even where that transition has
      // no sound.
      if (cue.buttonSound >= 0) transitions.push_back(cue.buttonSound);
      mix.Enter(cue);
    }
    // 64 stereo frames are as long as the sound, so one step uses it up.
    std::vector<int16_t> out(2 * 64, 0);
    mix.Mix(out.data(), 64);
    return out[0];
  };
  EXPECT_EQ(step([] {}), 0);
  EXPECT_EQ(step([&] { player.MouseMove(50, 50); }), 1000);
  // Three transitions fall between two collections, and each must still give its cue.
  EXPECT_EQ(step([&] {
    player.MouseButton(true);
    player.MouseButton(false);
    player.MouseMove(300, 300);
  }), 0);
  EXPECT_EQ(transitions, (std::vector<int>{1, 2, 3, 0}));
}
