#pragma once
#include "SwfBitmap.h"
#include "SwfButton.h"
#include "SwfEditText.h"
#include "SwfFont.h"
#include "SwfMorph.h"
#include "SwfReader.h"
#include "SwfShape.h"
#include "SwfSound.h"
#include "SwfTimeline.h"
#include "SwfTypes.h"

#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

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
