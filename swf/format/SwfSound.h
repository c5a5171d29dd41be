#pragma once
// The sound tags of a movie: sound definitions, and for the main timeline and each sprite the
// event sounds each frame starts or stops and the stream sound block by block.
#include "SwfReader.h"

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

enum class TSoundFormat : uint8_t {
  RawNative = 0, Adpcm = 1, Mp3 = 2, RawLittleEndian = 3, Nellymoser16k = 4, Nellymoser8k = 5, Nellymoser = 6,
  Speex = 11,
};

inline bool IsNellymoser(TSoundFormat format) {
  return format == TSoundFormat::Nellymoser16k || format == TSoundFormat::Nellymoser8k || format == TSoundFormat::Nellymoser;
}

// How sound samples are stored: the format byte of DefineSound and of the stream heads.
struct TSoundEncoding {
  TSoundFormat format = TSoundFormat::RawNative;
  double rate = 44100;  // 5512.5, 11025, 22050 or 44100 Hz; Nellymoser also 8000 or 16000
  bool sixteenBit = true;
  bool stereo = false;
};

struct TSoundEnvelopePoint {
  uint32_t position44 = 0;  // in samples at 44.1 kHz from the start of the sound
  uint16_t left = 32768, right = 32768;  // 0..32768
};

// SOUNDINFO: how a sound is started or stopped.
struct TSoundInfo {
  bool syncStop = false;
  bool noMultiple = false;
  uint32_t inPoint = 0;  // samples at 44.1 kHz
  uint32_t outPoint = 0;  // 0: to the end
  uint16_t loops = 1;
  std::vector<TSoundEnvelopePoint> envelope;
};

struct TSoundDefinition {
  TSoundEncoding encoding;
  uint32_t sampleCount = 0;  // per channel
  std::vector<uint8_t> data;  // for MP3 the frames after the seek samples field
  int16_t seekSamples = 0;  // MP3: decoder delay to drop at the start
};

struct TSoundStart {
  uint16_t soundId = 0;
  TSoundInfo info;
};

struct TSoundStreamBlock {
  uint16_t mp3Samples = 0;  // MP3: the samples the block's frames decode to
  std::vector<uint8_t> data;  // MP3: the frames, after the block's count fields
};

// The stream sound of a timeline: its head and each frame's block of data.
struct TSoundStream {
  TSoundEncoding encoding;
  uint16_t samplesPerFrame = 0;
  int16_t latencySeek = 0;  // MP3: samples to drop at the start of the stream
  std::map<int, TSoundStreamBlock> blocks;  // by 0-based frame, one at most
};

// How an owner's sounds are turned, in percent: the volume, and how much of each source channel
// goes to each speaker (ll: left to left, lr: left to right, rl: right to left, rr: right to right).
struct TSoundTransform {
  int volume = 100;
  int ll = 100, lr = 0, rl = 0, rr = 100;
};

// What a script's sound object asks of the movie's sound. owner: the sounds it applies to: 0 for
// all of them (an object of no clip or of the main timeline), else those of one clip (see
// SoundOwner): the ones its sound objects start, its timeline's own, and through it its children's.
struct TSoundRequest {
  enum class TKind : uint8_t { Start, Stop, Transform };
  TKind kind = TKind::Start;
  uint16_t soundId = 0;  // Start; Stop (0: every event sound of the owner)
  TSoundInfo info;  // Start
  uint32_t owner = 0;
  TSoundTransform transform;  // Transform
};

struct TTimelineSounds {
  std::vector<std::vector<TSoundStart>> frames;  // by 0-based frame
  TSoundStream stream;
};

struct TMovieSounds {
  std::map<uint16_t, TSoundDefinition> definitions;
  std::map<uint16_t, TTimelineSounds> timelines;  // by sprite id, 0 for the main timeline
  double frameRate = 12;  // of the main timeline, frames a second
  bool muted = false;  // a copy the muting step patched: nothing may sound, scripts' sounds neither
  // Button id to the sounds of its four transitions (OverUp to Idle, Idle to OverUp, OverUp to
  // OverDown, OverDown to OverUp); a sound id of 0 plays nothing.
  std::map<uint16_t, std::vector<TSoundStart>> buttonSounds;
  bool Silent() const;  // nothing would ever sound, not even what scripts start
  // The sounds a frame starts or stops: of the main timeline for sprite id 0.
  const std::vector<TSoundStart>& StartsOf(uint16_t spriteId, int frame) const;
  const TSoundStream* StreamOf(uint16_t spriteId) const;  // null without stream blocks
};

TSoundInfo DecodeSoundInfo(TSwfReader& r);

// Gathers a movie's sounds from the one walk over its tags that decodes its timelines: each
// timeline it enters begins here, and each of its tags is offered.
class TSoundCollector {
public:
  explicit TSoundCollector(const TSwfHeader& header);
  void BeginTimeline(uint16_t spriteId);  // 0: the main timeline
  void Take(const TSwfTag& tag, uint16_t spriteId);
  TMovieSounds Finish();
private:
  // StartSound2 names its sound by the class name a SymbolClass (or ExportAssets) tag gives it,
  // which may come later in the file: the names are looked up once the whole movie is read.
  struct TNamedStart {
    uint16_t spriteId = 0;
    int frame = 0;
    std::string name;
    TSoundInfo info;
  };
  void DecodeNames(TSwfReader r);
  TMovieSounds sounds_;
  std::vector<TNamedStart> namedStarts_;
  std::map<std::string, uint16_t> names_;  // the first id a name is given
};
