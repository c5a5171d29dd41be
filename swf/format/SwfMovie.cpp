#include "SwfMovie.h"

#include "SwfTags.h"
#include "SwfText.h"
#include "TextUtil.h"

#include <algorithm>
#include <optional>

namespace {

TPlaceObject DecodePlaceObject1(TSwfReader& r) {
  TPlaceObject p;
  p.hasCharacter = true;
  p.characterId = r.U16();
  p.depth = r.U16();
  p.hasMatrix = true;
  p.matrix = r.Matrix();
  if (r.Remaining() > 0) {
    p.hasColorTransform = true;
    p.colorTransform = r.CxForm(false);
  }
  return p;
}

TActionCode CopyCode(TSwfReader r) {
  auto bytes = r.Bytes(r.Remaining());
  return std::make_shared<const std::vector<uint8_t>>(bytes.begin(), bytes.end());
}

// The clip event handlers at the end of a PlaceObject2/3: event flags are 16 bits before SWF 6.
std::shared_ptr<const std::vector<TClipAction>> DecodeClipActions(TSwfReader& r, int version) {
  auto actions = std::make_shared<std::vector<TClipAction>>();
  auto flags = [&] { return version >= 6 ? r.U32() : uint32_t(r.U16()); };
  r.U16();
  flags();
  while (!r.Overrun() && r.Remaining() > 0 && actions->size() < 64) {
    TClipAction action;
    action.events = flags();
    if (action.events == 0 || r.Overrun()) break;
    uint32_t size = r.U32();
    if (size > r.Remaining()) break;
    TSwfReader body = r.Sub(size);
    if (action.events & (1u << 17)) action.keyCode = body.U8();
    action.code = CopyCode(body);
    actions->push_back(std::move(action));
  }
  return actions;
}

// PlaceObject2 and 3 with their effects and clip actions. A damaged filter list drops the
// effects and clip actions behind it.
bool DecodePlaceObject2(TSwfReader& r, bool version3, TPlaceObject& p, int version) {
  uint8_t flags = r.U8();
  uint8_t flags2 = version3 ? r.U8() : 0;
  p.depth = r.U16();
  p.move = flags & 0x01;
  p.hasCharacter = flags & 0x02;
  if (!p.move && !p.hasCharacter) return false;
  if (version3 && ((flags2 & 0x08) || ((flags2 & 0x10) && !p.hasCharacter))) r.String();
  if (p.hasCharacter) p.characterId = r.U16();
  if ((p.hasMatrix = flags & 0x04)) p.matrix = r.Matrix();
  if ((p.hasColorTransform = flags & 0x08)) p.colorTransform = r.CxForm(true);
  if ((p.hasRatio = flags & 0x10)) p.ratio = r.U16();
  if ((p.hasName = flags & 0x20)) p.name = r.String();
  if ((p.hasClipDepth = flags & 0x40)) p.clipDepth = r.U16();
  if (r.Overrun()) return false;
  if (flags2 & 0x01) {
    p.filters = DecodeFilters(r);
    if (!p.filters) return true;
    p.hasFilters = true;
  }
  if ((p.hasBlendMode = flags2 & 0x02)) p.blendMode = BlendModeOf(r.U8());
  if ((p.hasCacheAsBitmap = flags2 & 0x04)) p.cacheAsBitmap = r.U8() != 0;
  if (flags2 & 0x20) r.U8();  // visibility
  if (flags2 & 0x40) r.Rgba();  // opaque background
  if (r.Overrun()) {
    p.hasBlendMode = p.hasCacheAsBitmap = false;
    return true;
  }
  if (flags & 0x80) p.clipActions = DecodeClipActions(r, version);
  return true;
}

class TMovieDecoder {
public:
  explicit TMovieDecoder(TSwfMovie& movie) : movie_(movie), sounds_(movie.header) {}
  // `soundsOf`: the sprite id the timeline's sounds go under (0: the main timeline), if any.
  void DecodeTimeline(TSwfReader list, TTimeline& timeline, int nesting, std::optional<uint16_t> soundsOf);
  void DecodeTexts();
  TMovieSounds Sounds() { return sounds_.Finish(); }
private:
  bool DecodeControl(const TSwfTag& tag, std::vector<TControlTag>& frame) const;
  bool DecodeMovieTag(const TSwfTag& tag, TTimeline& timeline);
  void DefineCharacter(const TSwfTag& tag, int nesting, bool sounds);
  void DefineSprite(uint16_t id, TSwfReader& r, int nesting, bool sounds);
  TSwfMovie& movie_;
  TSoundCollector sounds_;
  std::shared_ptr<const std::vector<uint8_t>> jpegTables_;
  std::vector<TSwfTag> texts_;  // static texts, read once every font is known
};

// A static text may come before the font it uses: texts are read after the whole movie.
void TMovieDecoder::DecodeTexts() {
  for (const TSwfTag& tag : texts_) {
    TSwfReader r = tag.body;
    TCharacter& character = movie_.dictionary[r.U16()];
    std::u16string characters;
    character.shape = std::make_shared<TShape>(DecodeText(tag.code, r, movie_.fonts, characters));
    character.text = std::move(characters);
  }
}

// Registered before its body, so a sprite naming itself finds the id taken and cannot loop.
// `sounds`: whether the timeline holding it has its sounds collected.
void TMovieDecoder::DefineSprite(uint16_t id, TSwfReader& r, int nesting, bool sounds) {
  r.U16();  // frame count
  auto timeline = std::make_shared<TTimeline>();
  TCharacter& character = movie_.dictionary[id];
  character.kind = TCharacterKind::Sprite;
  character.timeline = timeline;
  // Sounds filed under sprite 0 would be the main timeline's.
  sounds = sounds && id != 0 && !r.Overrun();
  DecodeTimeline(r.Rest(), *timeline, nesting + 1, sounds ? std::optional<uint16_t>(id) : std::nullopt);
}

void TMovieDecoder::DefineCharacter(const TSwfTag& tag, int nesting, bool sounds) {
  TSwfReader r = tag.body;
  uint16_t id = r.U16();
  if (r.Overrun()) return;
  if (IsFontTag(tag.code)) {
    if (!movie_.fonts.count(id)) movie_.fonts[id] = std::make_shared<TFont>(DecodeFont(tag.code, r));
    return;
  }
  if (IsFontInfoTag(tag.code)) {
    if (auto it = movie_.fonts.find(id); it != movie_.fonts.end()) DecodeFontInfo(tag.code, r, *it->second);
    return;
  }
  if (tag.code == kTagDefineButtonCxform) {
    auto it = movie_.dictionary.find(id);
    if (it == movie_.dictionary.end() || !it->second.button) return;
    auto button = std::make_shared<TButton>(*it->second.button);
    DecodeButtonCxform(r, *button);
    it->second.timeline = button->states[size_t(TButtonState::Up)];
    it->second.button = std::move(button);
    return;
  }
  if (movie_.dictionary.count(id)) return;  // the first definition of an id stays
  TCharacter character;
  switch (tag.code) {
    case kTagDefineShape:
    case kTagDefineShape2:
    case kTagDefineShape3:
    case kTagDefineShape4:
      character.kind = TCharacterKind::Shape;
      character.shape = std::make_shared<TShape>(DecodeShape(tag.code, r));
      break;
    case kTagDefineMorphShape:
    case kTagDefineMorphShape2:
      character.kind = TCharacterKind::Morph;
      character.morph = std::make_shared<TMorphShape>(DecodeMorphShape(tag.code, r));
      break;
    case kTagDefineEditText: {
      auto field = std::make_shared<TEditText>(DecodeEditText(r, movie_.header.version));
      character.shape = std::make_shared<TShape>(LayoutEditText(*field, movie_.fonts));
      character.editText = std::move(field);
      break;
    }
    case kTagDefineSprite:
      if (nesting < kMaxSpriteDefinitionNesting) DefineSprite(id, r, nesting, sounds);
      return;
    case kTagDefineButton:
    case kTagDefineButton2:
      character.kind = TCharacterKind::Button;
      character.button = DecodeButton(tag.code, r);
      character.timeline = character.button->states[size_t(TButtonState::Up)];
      break;
    default: {
      if (IsTextTag(tag.code)) {
        character.shape = std::make_shared<TShape>();
        texts_.push_back(tag);
        break;
      }
      if (!IsBitmapTag(tag.code)) return;
      auto source = std::make_shared<TBitmapSource>();
      source->tagCode = tag.code;
      std::span<const uint8_t> data = r.Bytes(r.Remaining());
      source->data.assign(data.begin(), data.end());
      source->jpegTables = jpegTables_;
      character.kind = TCharacterKind::Bitmap;
      character.bitmap = std::move(source);
      break;
    }
  }
  movie_.dictionary[id] = std::move(character);
}

// A tag placing, removing, running or colouring something on a frame goes onto the frame when it
// reads whole; false for any other tag.
bool TMovieDecoder::DecodeControl(const TSwfTag& tag, std::vector<TControlTag>& frame) const {
  TSwfReader r = tag.body;
  TControlTag control;
  switch (tag.code) {
    case kTagPlaceObject:
      control.place = DecodePlaceObject1(r);
      break;
    case kTagPlaceObject2:
    case kTagPlaceObject3:
    case kTagPlaceObject4:
      // Clip actions cut short keep the placement.
      if (DecodePlaceObject2(r, tag.code != kTagPlaceObject2, control.place, movie_.header.version))
        frame.push_back(std::move(control));
      return true;
    case kTagRemoveObject:
    case kTagRemoveObject2:
      if (tag.code == kTagRemoveObject) r.U16();
      control.kind = TControlKind::Remove;
      control.place.depth = r.U16();
      break;
    case kTagSetBackgroundColor:
      control.kind = TControlKind::Background;
      control.background = r.Rgb();
      break;
    case kTagDoAction:
    case kTagDoInitAction:
      if (movie_.actionScript3) return true;
      control.kind = tag.code == kTagDoAction ? TControlKind::Actions : TControlKind::InitActions;
      if (tag.code == kTagDoInitAction) control.place.characterId = r.U16();
      control.actions = CopyCode(r);
      break;
    default:
      return false;
  }
  if (!r.Overrun()) frame.push_back(std::move(control));
  return true;
}

// The tags that tell about the movie or the timeline rather than a frame's display; false for
// any other tag.
bool TMovieDecoder::DecodeMovieTag(const TSwfTag& tag, TTimeline& timeline) {
  TSwfReader r = tag.body;
  switch (tag.code) {
    case kTagExportAssets:
      for (uint16_t count = r.U16(), i = 0; i < count && !r.Overrun(); ++i) {
        uint16_t id = r.U16();
        std::string name = r.String();
        if (!r.Overrun()) movie_.exports.emplace(LowerAscii(name), id);
      }
      return true;
    case kTagFrameLabel:
      timeline.labels.emplace(LowerAscii(r.String()), int(timeline.frames.size()));
      return true;
    case kTagJpegTables:
      if (!jpegTables_) {
        std::span<const uint8_t> data = r.Bytes(r.Remaining());
        jpegTables_ = std::make_shared<std::vector<uint8_t>>(data.begin(), data.end());
      }
      return true;
    case kTagFileAttributes: {
      uint8_t flags = r.U8();
      movie_.actionScript3 = flags & 0x08;
      movie_.useNetwork = flags & 0x01;
      return true;
    }
    default:
      return false;
  }
}

// Splits a tag list into frames of control tags and registers the definitions it holds; the
// sound tags among them go to the sound collector. Tags after the last ShowFrame make one more
// frame, and such a cut-short timeline does not loop.
void TMovieDecoder::DecodeTimeline(TSwfReader list, TTimeline& timeline, int nesting, std::optional<uint16_t> soundsOf) {
  std::vector<TControlTag> frame;
  TSwfTag tag;
  timeline.frames.clear();
  if (soundsOf) sounds_.BeginTimeline(*soundsOf);
  while (NextTag(list, tag)) {
    if (tag.code == kTagEnd) {
      timeline.hasEnd = true;
      break;
    }
    if (soundsOf) sounds_.Take(tag, *soundsOf);
    if (tag.code == kTagShowFrame) {
      timeline.frames.push_back(std::move(frame));
      frame.clear();
    } else if (!DecodeControl(tag, frame) && !DecodeMovieTag(tag, timeline)) {
      DefineCharacter(tag, nesting, soundsOf.has_value());
    }
  }
  if (!frame.empty() || timeline.frames.empty()) {
    if (!timeline.frames.empty()) timeline.hasEnd = false;
    timeline.frames.push_back(std::move(frame));
  }
}

}  // namespace

TSwfMovie DecodeMovie(const TSwfData& data) {
  TSwfMovie movie;
  movie.header = data.header;
  TSwfReader list(std::span<const uint8_t>(data.body).subspan(std::min(data.tags, data.body.size())));
  TMovieDecoder decoder(movie);
  decoder.DecodeTimeline(list, movie.root, 0, 0);
  decoder.DecodeTexts();
  movie.sounds = std::make_shared<const TMovieSounds>(decoder.Sounds());
  return movie;
}

TSwfMovie LoadMovie(const std::string& fileName) {
  return DecodeMovie(ReadSwfFile(fileName));
}
