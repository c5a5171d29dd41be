/*
 * Decodes a SWF tag list into a movie: a dictionary of characters by id, and timelines cut into
 * frames of control tags. DecodeTimeline reads the tags in order, gathers control tags for the
 * frame being built and hands codes it does not handle to DefineCharacter. For a sprite that
 * method calls DecodeTimeline again on the sprite's own tags, with a nesting count that bounds the
 * recursion. Both write to the same TSwfMovie, so definitions met inside a sprite share the one
 * dictionary, and the ActionScript 3 flag affects only the tags read after it.
 */
#include "SwfMovie.h"

#include <algorithm>

namespace {

enum : uint16_t {
  kTagShowFrame = 1, kTagDefineShape = 2, kTagPlaceObject = 4, kTagRemoveObject = 5,
  kTagDefineButton = 7, kTagSetBackgroundColor = 9, kTagDoAction = 12, kTagDefineShape2 = 22,
  kTagPlaceObject2 = 26, kTagRemoveObject2 = 28, kTagDefineShape3 = 32, kTagDefineButton2 = 34,
  kTagDefineSprite = 39, kTagFrameLabel = 43, kTagFileAttributes = 69, kTagPlaceObject3 = 70,
  kTagDefineShape4 = 83, kTagPlaceObject4 = 94,
};

TPlaceObject DecodePlaceObject1(TSwfReader& r) {
  TPlaceObject p;
  p.hasCharacter = true;
  p.characterId = r.U16();
  p.depth = r.U16();
  p.hasMatrix = true;
  p.matrix = r.Matrix();
  // This tag has no flags; bytes left after the matrix are what shows that a colour transform
  // follows. The caller checks for an overrun.
  if (r.Remaining() > 0) {
    p.hasColorTransform = true;
    p.colorTransform = r.CxForm(false);
  }
  return p;
}

// PlaceObject2 and 3; filters, blend modes, caching and clip actions come after the clip
// depth and are not read.
bool DecodePlaceObject2(TSwfReader& r, bool version3, TPlaceObject& p) {
  // The optional fields have no markers of their own: each is there only if its bit is set, so
  // they must be read in this order. Flags 0x26 mean a character id, a matrix and a name.
  uint8_t flags = r.U8();
  uint8_t flags2 = version3 ? r.U8() : 0;
  p.depth = r.U16();
  p.move = flags & 0x01;
  p.hasCharacter = flags & 0x02;
  // Neither moves an object nor places one, so the caller drops the tag.
  if (!p.move && !p.hasCharacter) return false;
  // This string stands before the character id and is read only to get past it; otherwise the id
  // would be taken from its text.
  if (version3 && ((flags2 & 0x08) || ((flags2 & 0x10) && !p.hasCharacter))) r.String();
  if (p.hasCharacter) p.characterId = r.U16();
  if ((p.hasMatrix = flags & 0x04)) p.matrix = r.Matrix();
  if ((p.hasColorTransform = flags & 0x08)) p.colorTransform = r.CxForm(true);
  if ((p.hasRatio = flags & 0x10)) p.ratio = r.U16();
  if ((p.hasName = flags & 0x20)) p.name = r.String();
  if ((p.hasClipDepth = flags & 0x40)) p.clipDepth = r.U16();
  return !r.Overrun();
}

// The up state of a button, as a one-frame timeline of its records.
std::shared_ptr<TTimeline> DecodeButton(TSwfReader& r, bool version2) {
  auto timeline = std::make_shared<TTimeline>();
  timeline->frames.emplace_back();
  timeline->hasEnd = true;
  // Steps over the flags byte and the 16-bit action offset that precede the records in
  // DefineButton2.
  if (version2) {
    r.U8();
    r.U16();
  }
  while (!r.Overrun() && r.Remaining() > 0) {
    uint8_t flags = r.U8();
    // A zero flags byte ends the records.
    if (flags == 0) break;
    TControlTag tag;
    TPlaceObject& p = tag.place;
    p.hasCharacter = p.hasMatrix = true;
    p.characterId = r.U16();
    p.depth = r.U16();
    p.matrix = r.Matrix();
    if (version2) {
      p.hasColorTransform = true;
      p.colorTransform = r.CxForm(true);
      if (flags & 0x10) {
        // Filters cannot be skipped without decoding them; keep what was read so far.
        if (flags & 0x01) timeline->frames[0].push_back(tag);
        break;
      }
      // Steps over the blend mode byte to reach the next record.
      if (flags & 0x20) r.U8();
    }
    if (r.Overrun()) break;
    // Bit 0x01 marks the up state. Records of other states are still read in full, since that is
    // the only way to find where the next one starts.
    if (flags & 0x01) timeline->frames[0].push_back(tag);
  }
  return timeline;
}

// Keeps a reference to the movie it fills, so the movie must outlive it.
class TMovieDecoder {
public:
  explicit TMovieDecoder(TSwfMovie& movie) : movie_(movie) {}
  void DecodeTimeline(TSwfReader list, TTimeline& timeline, int nesting);
private:
  void DefineCharacter(const TSwfTag& tag, int nesting);
  TSwfMovie& movie_;
};

void TMovieDecoder::DefineCharacter(const TSwfTag& tag, int nesting) {
  TSwfReader r = tag.body;
  // Tags of unknown kinds come here too, and their first two bytes are read as an id; the default
  // case then returns without storing anything.
  uint16_t id = r.U16();
  if (r.Overrun() || movie_.dictionary.count(id)) return;  // the first definition of an id stays
  TCharacter character;
  switch (tag.code) {
    case kTagDefineShape:
    case kTagDefineShape2:
    case kTagDefineShape3:
    case kTagDefineShape4:
      character.kind = TCharacterKind::Shape;
      character.shape = std::make_shared<TShape>(DecodeShape(tag.code, r));
      break;
    case kTagDefineSprite: {
      // A sprite nested too deeply is left out of the dictionary, along with the definitions
      // inside it.
      if (nesting >= kMaxSpriteDefinitionNesting) return;
      // The declared frame count is ignored; DecodeTimeline makes a frame for each ShowFrame.
      r.U16();
      auto timeline = std::make_shared<TTimeline>();
      // Registered before its body, so a sprite naming itself finds the id taken and cannot loop.
      character.kind = TCharacterKind::Sprite;
      character.timeline = timeline;
      // The dictionary gets a copy of the character, but both share the timeline pointer, so the
      // frames decoded next show up in the stored entry.
      movie_.dictionary[id] = character;
      DecodeTimeline(r.Rest(), *timeline, nesting + 1);
      return;
    }
    case kTagDefineButton:
    case kTagDefineButton2:
      character.kind = TCharacterKind::Button;
      character.timeline = DecodeButton(r, tag.code == kTagDefineButton2);
      break;
    default:
      return;
  }
  movie_.dictionary[id] = std::move(character);
}

// Splits a tag list into frames of control tags and registers the definitions it holds.
// Tags after the last ShowFrame belong to no frame.
void TMovieDecoder::DecodeTimeline(TSwfReader list, TTimeline& timeline, int nesting) {
  std::vector<TControlTag> frame;
  TSwfTag tag;
  timeline.frames.clear();
  while (NextTag(list, tag)) {
    TSwfReader r = tag.body;
    TControlTag control;
    switch (tag.code) {
      // The break leaves only the switch and reaches the break at the foot of the loop; the other
      // cases continue past it. hasEnd therefore stays unset when the list runs out without an end
      // tag.
      case 0:
        timeline.hasEnd = true;
        break;
      case kTagShowFrame:
        timeline.frames.push_back(std::move(frame));
        // A moved-from vector has no promised contents; clearing it makes the next frame start
        // empty.
        frame.clear();
        continue;
      case kTagPlaceObject:
        control.place = DecodePlaceObject1(r);
        if (!r.Overrun()) frame.push_back(std::move(control));
        continue;
      case kTagPlaceObject2:
      case kTagPlaceObject3:
      case kTagPlaceObject4:
        if (DecodePlaceObject2(r, tag.code != kTagPlaceObject2, control.place)) frame.push_back(std::move(control));
        continue;
      case kTagRemoveObject:
      case kTagRemoveObject2:
        // The older tag has a character id before the depth; the depth alone is kept.
        if (tag.code == kTagRemoveObject) r.U16();
        control.kind = TControlKind::Remove;
        control.place.depth = r.U16();
        if (!r.Overrun()) frame.push_back(std::move(control));
        continue;
      case kTagSetBackgroundColor:
        control.kind = TControlKind::Background;
        control.background = r.Rgb();
        if (!r.Overrun()) frame.push_back(std::move(control));
        continue;
      case kTagDoAction:
        // The flag comes from a FileAttributes tag, so that tag must precede the actions it is to
        // switch off.
        if (movie_.actionScript3) continue;
        control.kind = TControlKind::Actions;
        control.actions = std::make_shared<std::vector<TAction>>(DecodeActions(r));
        frame.push_back(std::move(control));
        continue;
      case kTagFrameLabel:
        // The number of finished frames is the 0-based index of the one being built: after two
        // ShowFrames a label gets 2. emplace keeps the first of equal labels, and since keys are
        // lower case, a lookup must lower its text as well.
        timeline.labels.emplace(LowerAscii(r.String()), int(timeline.frames.size()));
        continue;
      case kTagFileAttributes:
        movie_.actionScript3 = r.U8() & 0x08;
        continue;
      default:
        DefineCharacter(tag, nesting);
        continue;
    }
    break;
  }
  // A list without a ShowFrame still yields one frame with the control tags gathered so far, so a
  // decoded timeline has at least one frame.
  if (timeline.frames.empty()) timeline.frames.push_back(std::move(frame));
}

}  // namespace

// Changes A to Z only; other bytes, such as those of UTF-8 letters, pass through whatever the
// locale.
std::string LowerAscii(std::string text) {
  for (char& c : text)
    if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
  return text;
}

TSwfMovie DecodeMovie(const TSwfData& data) {
  TSwfMovie movie;
  movie.header = data.header;
  // subspan must not start past the end, so a tag offset beyond the body is cut to its size and
  // gives an empty list, which decodes to a single empty frame.
  TSwfReader list(std::span<const uint8_t>(data.body).subspan(std::min(data.tags, data.body.size())));
  TMovieDecoder(movie).DecodeTimeline(list, movie.root, 0);
  return movie;
}

TSwfMovie LoadMovie(const std::string& fileName) {
  return DecodeMovie(ReadSwfFile(fileName));
}
