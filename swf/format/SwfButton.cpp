/*
 * Decodes button tags into records and action lists, then turns the records into one single-frame
 * timeline per state. The timelines hold copies of the records' values, so whatever changes a
 * record afterwards has to build them again.
 */
#include "SwfButton.h"

#include "SwfTags.h"
#include "SwfTimeline.h"

namespace {

TButtonAction ActionList(std::span<const uint8_t> code, uint16_t condition) {
  TButtonAction action;
  // The low nine bits are transitions and the upper seven a key code: 0x1A08 gives condition
  // 0x0008 and key 13.
  action.conditions = condition & 0x01FF;
  action.keyCode = uint8_t(condition >> 9);
  action.code = std::make_shared<const std::vector<uint8_t>>(code.begin(), code.end());
  return action;
}

// Records up to the end flag.
void ReadRecords(TSwfReader& r, bool version2, TButton& button) {
  while (!r.Overrun() && r.Remaining() > 0) {
    uint8_t flags = r.U8();
    if (flags == 0) return;
    TButtonRecord record;
    record.states = flags & 0x0F;
    record.characterId = r.U16();
    record.depth = r.U16();
    record.matrix = r.Matrix();
    if (version2) {
      record.colorTransform = r.CxForm(true);
      if (flags & 0x10) record.filters = DecodeFilters(r);
      // Without the filters the start of the next field is unknown, so reading ends here and keeps
      // the records before this one.
      if ((flags & 0x10) && !record.filters) return;
      if (flags & 0x20) record.blendMode = BlendModeOf(r.U8());
    }
    if (r.Overrun()) return;
    button.records.push_back(record);
  }
}

// Each state's characters as a timeline of one frame that places them.
void BuildStates(TButton& button) {
  for (size_t s = 0; s < button.states.size(); ++s) {
    auto timeline = std::make_shared<TTimeline>();
    timeline->frames.emplace_back();
    timeline->hasEnd = true;
    for (const TButtonRecord& record : button.records) {
      // A record with states 0x05 is placed in timelines 0 and 2, Up and Down.
      if (!(record.states & (1 << s))) continue;
      TControlTag tag;
      TPlaceObject& p = tag.place;
      p.hasCharacter = p.hasMatrix = p.hasColorTransform = true;
      p.characterId = record.characterId;
      p.depth = record.depth;
      p.matrix = record.matrix;
      p.colorTransform = record.colorTransform;
      p.hasFilters = p.hasBlendMode = true;
      p.filters = record.filters;
      p.blendMode = record.blendMode;
      timeline->frames[0].push_back(tag);
    }
    button.states[s] = std::move(timeline);
  }
}

}  // namespace

// DefineButton has one action list, run on release; DefineButton2 a list of lists, each with
// the transitions that run it.
std::shared_ptr<TButton> DecodeButton(uint16_t tagCode, TSwfReader& r) {
  auto button = std::make_shared<TButton>();
  if (tagCode == kTagDefineButton2) {
    button->trackAsMenu = r.U8() & 1;
    size_t actionOffset = r.U16();
    // The offset counts from its own two bytes, which are already read: 20 leaves 18 bytes of
    // records. Zero means there are no action lists.
    TSwfReader records = r.Sub(actionOffset >= 2 ? std::min(actionOffset - 2, r.Remaining()) : r.Remaining());
    ReadRecords(records, true, *button);
    while (actionOffset && !r.Overrun() && r.Remaining() >= 4) {
      size_t size = r.U16();
      uint16_t condition = r.U16();
      // The size includes its own four header bytes, so 10 means 6 bytes of code. A size of 0,
      // which marks the last list, or one that does not fit takes all that remains.
      size_t length = size >= 4 && size - 4 <= r.Remaining() ? size - 4 : r.Remaining();
      button->actions.push_back(ActionList(r.Bytes(length), condition));
      if (size == 0) break;
    }
  } else {
    ReadRecords(r, false, *button);
    if (!r.Overrun()) button->actions.push_back(ActionList(r.Bytes(r.Remaining()), kButtonOverDownToOverUp));
  }
  BuildStates(*button);
  return button;
}

void DecodeButtonCxform(TSwfReader& r, TButton& button) {
  for (TButtonRecord& record : button.records) {
    TColorTransform cx = r.CxForm(false);
    if (r.Overrun()) break;
    record.colorTransform = cx;
  }
  // Makes new timelines with the new colours; one already handed out keeps the old ones.
  BuildStates(button);
}
