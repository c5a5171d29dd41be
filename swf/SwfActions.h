#pragma once
#include "SwfReader.h"

#include <cstdint>
#include <string>
#include <vector>

// The timeline actions the player carries out; everything else ends interpretation of a list.
enum class TActionOp : uint8_t { Play, Stop, NextFrame, PreviousFrame, GotoFrame, GotoLabel, SetTarget };

struct TAction {
  TActionOp op = TActionOp::Stop;
  int32_t frame = 0;   // GotoFrame: 0-based
  std::string text;    // GotoLabel: label; SetTarget: path
  bool play = false;   // GotoFrame/GotoLabel: play after the jump
};

std::vector<TAction> DecodeActions(TSwfReader r);
