#pragma once
// Buttons: the characters of each of their four states, and the action lists their pointer and
// key transitions run.
#include "SwfFilter.h"
#include "SwfReader.h"
#include "SwfTypes.h"

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

struct TTimeline;

enum class TButtonState : uint8_t { Up, Over, Down, Hit };

// Transitions of a button's state, as the condition word of its action lists has them.
enum : uint16_t {
  kButtonIdleToOverUp = 0x0001, kButtonOverUpToIdle = 0x0002, kButtonOverUpToOverDown = 0x0004,
  kButtonOverDownToOverUp = 0x0008, kButtonOverDownToOutDown = 0x0010, kButtonOutDownToOverDown = 0x0020,
  kButtonOutDownToIdle = 0x0040, kButtonIdleToOverDown = 0x0080, kButtonOverDownToIdle = 0x0100,
};

// One action list with the transitions that run it, or the key whose press runs it (the key
// code of the condition word: 1..19 for the special keys, else the character).
struct TButtonAction {
  uint16_t conditions = 0;
  uint8_t keyCode = 0;
  std::shared_ptr<const std::vector<uint8_t>> code;
};

struct TButtonRecord {
  uint8_t states = 0;  // bit per TButtonState
  uint16_t characterId = 0, depth = 0;
  TSwfMatrix matrix;
  TColorTransform colorTransform;
  TFilterList filters;
  TBlendMode blendMode = TBlendMode::Normal;
};

// A button: its records and, for each of its four states, a one-frame timeline that places the
// characters shown in it.
struct TButton {
  bool trackAsMenu = false;
  std::vector<TButtonRecord> records;
  std::array<std::shared_ptr<const TTimeline>, 4> states;
  std::vector<TButtonAction> actions;
};

std::shared_ptr<TButton> DecodeButton(uint16_t tagCode, TSwfReader& body);
// DefineButtonCxform: colour transforms for a DefineButton's records, one per record in order.
void DecodeButtonCxform(TSwfReader& body, TButton& button);
