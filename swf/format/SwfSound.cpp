/*
 * Collects a movie's sounds into tables by sound id, timeline and button, and answers lookups in
 * them. BeginTimeline must precede Take for a timeline, since it opens the frame slot that starts
 * go into; each ShowFrame then opens the next. Definitions, starts and stream blocks that are cut
 * short are dropped. Finish comes last: it settles the muted flag, resolves sounds started by name
 * and moves the tables out.
 */
#include "SwfSound.h"

#include "SwfTags.h"

#include <algorithm>
#include <string>

namespace {

constexpr double kRates[4] = {5512.5, 11025, 22050, 44100};

// Nellymoser is mono, and two of its formats name their rate: the rate field means nothing there.
TSoundEncoding DecodeEncoding(uint8_t byte) {
  // The top four bits are the format, then come two for the rate, one for 16-bit and one for
  // stereo: 0x2F is MP3, 44100 Hz, 16-bit, stereo.
  TSoundEncoding encoding{TSoundFormat(byte >> 4), kRates[byte >> 2 & 3], (byte & 2) != 0, (byte & 1) != 0};
  if (encoding.format == TSoundFormat::Nellymoser16k) encoding.rate = 16000;
  if (encoding.format == TSoundFormat::Nellymoser8k) encoding.rate = 8000;
  if (IsNellymoser(encoding.format)) encoding.stereo = false;
  return encoding;
}

void DecodeDefinition(TSwfReader r, TMovieSounds& sounds) {
  uint16_t id = r.U16();
  TSoundDefinition definition;
  definition.encoding = DecodeEncoding(r.U8());
  definition.sampleCount = r.U32();
  if (definition.encoding.format == TSoundFormat::Mp3) definition.seekSamples = r.S16();
  // Whatever follows the fixed fields is sample data, so the MP3 seek field has to be taken off
  // first.
  auto bytes = r.Bytes(r.Remaining());
  if (r.Overrun()) return;
  definition.data.assign(bytes.begin(), bytes.end());
  sounds.definitions.emplace(id, std::move(definition));  // the first definition of an id stays
}

void DecodeStreamHead(TSwfReader r, TSoundStream& stream) {
  r.U8();  // the playback format is only a hint
  TSoundEncoding encoding = DecodeEncoding(r.U8());
  uint16_t samplesPerFrame = r.U16();
  if (r.Overrun()) return;
  // Some tools leave the latency out.
  int16_t latency = encoding.format == TSoundFormat::Mp3 && r.Remaining() >= 2 ? r.S16() : 0;
  // This replaces the stream whole, starting with no blocks.
  stream = TSoundStream{encoding, samplesPerFrame, latency, {}};
}

void DecodeStreamBlock(TSwfReader r, int frame, TSoundStream& stream) {
  TSoundStreamBlock block;
  // Only MP3 blocks carry these two fields, and the format is known from the stream head, so the
  // head has to be taken before its blocks.
  if (stream.encoding.format == TSoundFormat::Mp3) {
    block.mp3Samples = r.U16();
    r.S16();  // seek samples: where the block's first frame starts, for jumps
  }
  auto bytes = r.Bytes(r.Remaining());
  // An empty block leaves no entry, so a timeline with only such blocks counts as having no
  // stream.
  if (r.Overrun() || bytes.empty()) return;
  block.data.assign(bytes.begin(), bytes.end());
  stream.blocks[frame] = std::move(block);
}

void DecodeButtonSounds(TSwfReader r, TMovieSounds& sounds) {
  uint16_t buttonId = r.U16();
  std::vector<TSoundStart> transitions;
  // Some files stop before the fourth transition.
  for (int i = 0; i < 4 && r.Remaining() >= 2; ++i) {
    TSoundStart start;
    start.soundId = r.U16();
    // A zero id has no sound info after it. Its entry is still added, because the position in the
    // list tells which transition it belongs to.
    if (start.soundId) start.info = DecodeSoundInfo(r);
    if (r.Overrun()) break;
    transitions.push_back(std::move(start));
  }
  // One transition cut short discards the whole button; otherwise the first tag for a button id
  // stays.
  if (!r.Overrun()) sounds.buttonSounds.emplace(buttonId, std::move(transitions));
}

}  // namespace

// The flags tell which fields follow, in this fixed order; absent ones keep their defaults. With
// flags 0x05 only the in point and the loop count are read. A truncated record still returns what
// was filled in, so callers check Overrun before keeping it.
TSoundInfo DecodeSoundInfo(TSwfReader& r) {
  TSoundInfo info;
  uint8_t flags = r.U8();
  info.syncStop = flags & 0x20;
  info.noMultiple = flags & 0x10;
  if (flags & 0x01) info.inPoint = r.U32();
  if (flags & 0x02) info.outPoint = r.U32();
  if (flags & 0x04) info.loops = r.U16();
  if (flags & 0x08) {
    int points = r.U8();
    for (int i = 0; i < points && !r.Overrun(); ++i) {
      TSoundEnvelopePoint point;
      point.position44 = r.U32();
      // Levels stop at full volume: 40000 becomes 32768.
      point.left = std::min<uint16_t>(r.U16(), 32768);
      point.right = std::min<uint16_t>(r.U16(), 32768);
      info.envelope.push_back(point);
    }
  }
  return info;
}

bool TMovieSounds::Silent() const {
  if (muted) return true;
  if (!definitions.empty()) return false;  // event sounds, and the sounds scripts may start
  return std::none_of(timelines.begin(), timelines.end(), [](const auto& timeline) { return !timeline.second.stream.blocks.empty(); });
}

const std::vector<TSoundStart>& TMovieSounds::StartsOf(uint16_t spriteId, int frame) const {
  // The result is a reference, so the empty answer has to outlive the call.
  static const std::vector<TSoundStart> kNone;
  auto timeline = timelines.find(spriteId);
  if (timeline == timelines.end()) return kNone;
  const auto& frames = timeline->second.frames;
  return frame >= 0 && size_t(frame) < frames.size() ? frames[size_t(frame)] : kNone;
}

const TSoundStream* TMovieSounds::StreamOf(uint16_t spriteId) const {
  auto timeline = timelines.find(spriteId);
  return timeline == timelines.end() || timeline->second.stream.blocks.empty() ? nullptr : &timeline->second.stream;
}

void TSoundCollector::DecodeNames(TSwfReader r) {
  for (int count = r.U16(); count > 0 && !r.Overrun(); --count) {
    uint16_t id = r.U16();
    std::string name = r.String();
    // The first id given to a name stays; names read before the data ran out are kept.
    if (!r.Overrun()) names_.emplace(std::move(name), id);
  }
}

TSoundCollector::TSoundCollector(const TSwfHeader& header) {
  // A rate of zero keeps the default of TMovieSounds.
  if (header.frameRate > 0) sounds_.frameRate = header.frameRate;
}

void TSoundCollector::BeginTimeline(uint16_t spriteId) {
  sounds_.timelines[spriteId].frames.emplace_back();
}

// Tags the muting step renumbered (a stream block, a button's sounds) play nothing; a muted
// StartSound only stops.
void TSoundCollector::Take(const TSwfTag& tag, uint16_t spriteId) {
  auto& frames = sounds_.timelines[spriteId].frames;
  TSoundStream& stream = sounds_.timelines[spriteId].stream;
  // The last slot is the frame being built, so the index is 0 until the first ShowFrame.
  int frame = int(frames.size()) - 1;
  // Decoding works on a copy of the reader, leaving the position in the tag untouched.
  TSwfReader r = tag.body;
  switch (tag.code) {
    case kTagShowFrame:
      frames.emplace_back();
      break;
    case kTagDefineSound:
      DecodeDefinition(r, sounds_);
      break;
    case kTagStartSound: {
      TSoundStart start;
      start.soundId = r.U16();
      start.info = DecodeSoundInfo(r);
      if (!r.Overrun()) frames[size_t(frame)].push_back(std::move(start));
      break;
    }
    case kTagStartSound2: {
      // The sprite and frame are stored with the name, as its id may not be known until Finish.
      TNamedStart start{spriteId, frame, r.String(), {}};
      start.info = DecodeSoundInfo(r);
      if (!r.Overrun()) namedStarts_.push_back(std::move(start));
      break;
    }
    case kTagExportAssets:
    case kTagSymbolClass:
      DecodeNames(r);
      break;
    case kTagSoundStreamHead:
    case kTagSoundStreamHead2:
      DecodeStreamHead(r, stream);
      break;
    case kTagSoundStreamBlock:
      DecodeStreamBlock(r, frame, stream);
      break;
    case kTagDefineButtonSound:
      DecodeButtonSounds(r, sounds_);
      break;
    case kTagMutedStreamBlock:
    case kTagMutedButtonSound:
      sounds_.muted = true;
      break;
    default:
      break;
  }
}

TMovieSounds TSoundCollector::Finish() {
  // Muting leaves every StartSound a stop; a movie of its own never starts a sound that way only.
  // (Muting leaves StartSound2 as it is, so those are not looked at here.)
  bool starts = false, onlyStops = true;
  for (const auto& [id, timeline] : sounds_.timelines)
    for (const auto& frame : timeline.frames)
      for (const TSoundStart& start : frame) {
        starts = true;
        onlyStops = onlyStops && start.info.syncStop;
      }
  // Decided before the named starts join the frames, or they would be counted too. A movie without
  // any starts is not marked muted here.
  sounds_.muted = sounds_.muted || (starts && onlyStops);
  for (TNamedStart& start : namedStarts_) {
    auto id = names_.find(start.name);
    // Named starts go after the numbered ones of their frame; a name that was never given an id is
    // dropped.
    if (id != names_.end()) sounds_.timelines[start.spriteId].frames[size_t(start.frame)].push_back({id->second, std::move(start.info)});
  }
  return std::move(sounds_);
}
