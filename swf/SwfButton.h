#pragma once
#include "SwfActions.h"
#include "SwfReader.h"
#include "SwfTypes.h"

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

struct TTimeline;

enum class TButtonState : uint8_t { Up, Over, Down, Hit };

// Conditions of a button's action list, as the file's 16-bit word has them.
enum : uint16_t {
  kButtonIdleToOverUp = 0x0001, kButtonOverUpToIdle = 0x0002, kButtonOverUpToOverDown = 0x0004,
  kButtonOverDownToOverUp = 0x0008, kButtonOverDownToOutDown = 0x0010, kButtonOutDownToOverDown = 0x0020,
  kButtonOutDownToIdle = 0x0040, kButtonIdleToOverDown = 0x0080, kButtonOverDownToIdle = 0x0100,
};

// One action list of a button with the transitions that run it. `code` is the list as the file
// holds it, for a script machine; `actions` what the timeline player understands of it.
struct TButtonAction {
  uint16_t conditions = kButtonOverDownToOverUp;
  std::vector<uint8_t> code;
  std::shared_ptr<const std::vector<TAction>> actions;
};

struct TButtonRecord {
  uint8_t states = 0;  // bit per TButtonState
  uint16_t characterId = 0, depth = 0;
  TSwfMatrix matrix;
  TColorTransform colorTransform;
};

// A button: its records and, for each of its four states, a one-frame timeline of the
// characters shown in it.
struct TButton {
  bool trackAsMenu = false;
  std::vector<TButtonRecord> records;
  std::array<std::shared_ptr<const TTimeline>, 4> states;
  std::vector<TButtonAction> actions;
};

std::shared_ptr<TButton> DecodeButton(uint16_t tagCode, TSwfReader& body);
void DecodeButtonCxform(TSwfReader& body, TButton& button);
