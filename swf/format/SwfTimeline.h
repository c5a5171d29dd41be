#pragma once
// Timelines: each frame's control tags (placements, removals, actions), decoded once when the
// movie loads; the main timeline, sprites and button states share them.
#include "SwfFilter.h"
#include "SwfTypes.h"

#include <cstdint>
#include <map>
#include <memory>
#include <string>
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
  bool hasFilters = false, hasBlendMode = false, hasCacheAsBitmap = false;
  uint16_t characterId = 0, ratio = 0, clipDepth = 0;
  TFilterList filters;
  TBlendMode blendMode = TBlendMode::Normal;
  bool cacheAsBitmap = false;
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
