#pragma once
#include "SwfBitmap.h"
#include "SwfButton.h"
#include "SwfEditText.h"
#include "SwfFont.h"
#include "SwfMorph.h"
#include "SwfReader.h"
#include "SwfShape.h"
#include "SwfSound.h"
#include "SwfTypes.h"

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

// Action bytes of one DoAction, DoInitAction or clip event, kept as read.
using TActionCode = std::shared_ptr<const std::vector<uint8_t>>;

// A handler of PlaceObject clip actions: the events (bit n = TClipEvent n) it answers.
struct TClipAction {
  uint32_t events = 0;
  uint8_t keyCode = 0;
  TActionCode code;
};

struct TPlaceObject {
  uint16_t depth = 0;
  bool move = false;
  bool hasCharacter = false, hasMatrix = false, hasColorTransform = false, hasRatio = false;
  bool hasName = false, hasClipDepth = false;
  uint16_t characterId = 0, ratio = 0, clipDepth = 0;
  TSwfMatrix matrix;
  TColorTransform colorTransform;
  std::string name;
  std::shared_ptr<const std::vector<TClipAction>> clipActions;
};

enum class TControlKind : uint8_t { Place, Remove, Actions, InitActions, Background };

// A control tag of one frame, decoded once when the movie loads.
struct TControlTag {
  TControlKind kind = TControlKind::Place;
  TPlaceObject place;  // Place; Remove uses place.depth
  TActionCode actions;  // Actions and InitActions (whose sprite id is place.characterId)
  TRgba background;
};

struct TTimeline {
  std::vector<std::vector<TControlTag>> frames;  // at least one
  std::map<std::string, int> labels;  // lower-case label to 0-based frame; the first one wins
  bool hasEnd = false;  // a list cut short does not loop
};

enum class TCharacterKind : uint8_t { Shape, Sprite, Button, Bitmap, Morph };

struct TCharacter {
  TCharacterKind kind = TCharacterKind::Shape;
  std::shared_ptr<const TShape> shape;
  std::shared_ptr<const TTimeline> timeline;  // sprites, and buttons in their up state
  std::shared_ptr<const TBitmapSource> bitmap;
  std::shared_ptr<const TMorphShape> morph;
  std::shared_ptr<const TEditText> editText;  // text fields; `shape` shows the initial text
  std::shared_ptr<const TButton> button;  // `timeline` is its up state
  std::u16string text;  // static text: its characters, '\n' between its lines
};

// A movie as read from its file: header, dictionary and the main timeline.
struct TSwfMovie {
  TSwfHeader header;
  std::unordered_map<uint16_t, TCharacter> dictionary;
  TFontTable fonts;
  TTimeline root;
  bool actionScript3 = false;
  bool useNetwork = false;  // local playback may reach the network rather than local files
  std::unordered_map<std::string, uint16_t> exports;  // lower-case export name to character id
  std::shared_ptr<const TMovieSounds> sounds;
};

constexpr int kMaxSpriteDefinitionNesting = 16;

TSwfMovie DecodeMovie(const TSwfData& data);
TSwfMovie LoadMovie(const std::string& fileName);
std::string LowerAscii(std::string text);
