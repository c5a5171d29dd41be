#pragma once
#include "SwfActions.h"
#include "SwfReader.h"
#include "SwfShape.h"
#include "SwfTypes.h"

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

struct TPlaceObject {
  uint16_t depth = 0;
  bool move = false;
  bool hasCharacter = false, hasMatrix = false, hasColorTransform = false, hasRatio = false;
  bool hasName = false, hasClipDepth = false;
  uint16_t characterId = 0, ratio = 0, clipDepth = 0;
  TSwfMatrix matrix;
  TColorTransform colorTransform;
  std::string name;
};

enum class TControlKind : uint8_t { Place, Remove, Actions, Background };

// A control tag of one frame, decoded once when the movie loads.
struct TControlTag {
  TControlKind kind = TControlKind::Place;
  TPlaceObject place;  // Place; Remove uses place.depth
  std::shared_ptr<const std::vector<TAction>> actions;
  TRgba background;
};

struct TTimeline {
  std::vector<std::vector<TControlTag>> frames;  // at least one
  std::map<std::string, int> labels;  // lower-case label to 0-based frame; the first one wins
  bool hasEnd = false;  // a list cut short does not loop
};

enum class TCharacterKind : uint8_t { Shape, Sprite, Button };

struct TCharacter {
  TCharacterKind kind = TCharacterKind::Shape;
  std::shared_ptr<const TShape> shape;
  std::shared_ptr<const TTimeline> timeline;  // sprites, and buttons in their up state
};

// A movie as read from its file: header, dictionary and the main timeline.
struct TSwfMovie {
  TSwfHeader header;
  std::unordered_map<uint16_t, TCharacter> dictionary;
  TTimeline root;
  bool actionScript3 = false;
};

constexpr int kMaxSpriteDefinitionNesting = 16;

TSwfMovie DecodeMovie(const TSwfData& data);
TSwfMovie LoadMovie(const std::string& fileName);
std::string LowerAscii(std::string text);
