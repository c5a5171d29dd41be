#include "SwfSound.h"

#include "SwfTags.h"

#include <algorithm>
#include <string>

namespace {

constexpr int kMaxSpriteNesting = 16;

constexpr double kRates[4] = {5512.5, 11025, 22050, 44100};

// Nellymoser is mono, and two of its formats name their rate: the rate field means nothing there.
TSoundEncoding DecodeEncoding(uint8_t byte) {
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
  stream = TSoundStream{encoding, samplesPerFrame, latency, {}};
}

void DecodeStreamBlock(TSwfReader r, int frame, TSoundStream& stream) {
  TSoundStreamBlock block;
  if (stream.encoding.format == TSoundFormat::Mp3) {
    block.mp3Samples = r.U16();
    r.S16();  // seek samples: where the block's first frame starts, for jumps
  }
  auto bytes = r.Bytes(r.Remaining());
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
    if (start.soundId) start.info = DecodeSoundInfo(r);
    if (r.Overrun()) break;
    transitions.push_back(std::move(start));
  }
  if (!r.Overrun()) sounds.buttonSounds.emplace(buttonId, std::move(transitions));
}

}  // namespace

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

namespace {

// StartSound2 names its sound by the class name a SymbolClass (or ExportAssets) tag gives it,
// which may come later in the file: the names are looked up once the whole movie is read.
struct TNamedStarts {
  struct TStart {
    uint16_t spriteId = 0;
    int frame = 0;
    std::string name;
    TSoundInfo info;
  };
  std::vector<TStart> starts;
  std::map<std::string, uint16_t> ids;  // the first id a name is given
};

void DecodeNames(TSwfReader r, TNamedStarts& named) {
  for (int count = r.U16(); count > 0 && !r.Overrun(); --count) {
    uint16_t id = r.U16();
    std::string name = r.String();
    if (!r.Overrun()) named.ids.emplace(std::move(name), id);
  }
}

// Walks one timeline's tags. Tags the muting step renumbered (a stream block, a button's sounds)
// are unknown codes here and play nothing; a muted StartSound only stops.
void DecodeTimelineSounds(TSwfReader list, uint16_t spriteId, TMovieSounds& sounds, TNamedStarts& named, int nesting) {
  auto& frames = sounds.timelines[spriteId].frames;
  TSoundStream& stream = sounds.timelines[spriteId].stream;
  frames.emplace_back();
  TSwfTag tag;
  while (NextTag(list, tag) && tag.code != kTagEnd) {
    int frame = int(frames.size()) - 1;
    TSwfReader r = tag.body;
    switch (tag.code) {
      case kTagShowFrame:
        frames.emplace_back();
        break;
      case kTagDefineSound:
        DecodeDefinition(r, sounds);
        break;
      case kTagStartSound: {
        TSoundStart start;
        start.soundId = r.U16();
        start.info = DecodeSoundInfo(r);
        if (!r.Overrun()) frames[size_t(frame)].push_back(std::move(start));
        break;
      }
      case kTagStartSound2: {
        TNamedStarts::TStart start{spriteId, frame, r.String(), {}};
        start.info = DecodeSoundInfo(r);
        if (!r.Overrun()) named.starts.push_back(std::move(start));
        break;
      }
      case kTagExportAssets:
      case kTagSymbolClass:
        DecodeNames(r, named);
        break;
      case kTagSoundStreamHead:
      case kTagSoundStreamHead2:
        DecodeStreamHead(r, stream);
        break;
      case kTagSoundStreamBlock:
        DecodeStreamBlock(r, frame, stream);
        break;
      case kTagDefineButtonSound:
        DecodeButtonSounds(r, sounds);
        break;
      case kTagMutedStreamBlock:
      case kTagMutedButtonSound:
        sounds.muted = true;
        break;
      case kTagDefineSprite: {
        uint16_t id = r.U16();
        r.U16();  // frame count
        if (r.Overrun() || id == 0 || nesting >= kMaxSpriteNesting || sounds.timelines.count(id)) break;
        DecodeTimelineSounds(r.Rest(), id, sounds, named, nesting + 1);
        break;
      }
      default:
        break;
    }
  }
}

}  // namespace

TMovieSounds DecodeMovieSounds(const TSwfData& data) {
  TMovieSounds sounds;
  if (data.header.frameRate > 0) sounds.frameRate = data.header.frameRate;
  TSwfReader list(std::span<const uint8_t>(data.body).subspan(std::min(data.tags, data.body.size())));
  TNamedStarts named;
  DecodeTimelineSounds(list, 0, sounds, named, 0);
  // Muting leaves every StartSound a stop; a movie of its own never starts a sound that way only.
  // (Muting leaves StartSound2 as it is, so those are not looked at here.)
  bool starts = false, onlyStops = true;
  for (const auto& [id, timeline] : sounds.timelines)
    for (const auto& frame : timeline.frames)
      for (const TSoundStart& start : frame) {
        starts = true;
        onlyStops = onlyStops && start.info.syncStop;
      }
  sounds.muted = sounds.muted || (starts && onlyStops);
  for (TNamedStarts::TStart& start : named.starts) {
    auto id = named.ids.find(start.name);
    if (id != named.ids.end()) sounds.timelines[start.spriteId].frames[size_t(start.frame)].push_back({id->second, std::move(start.info)});
  }
  return sounds;
}
