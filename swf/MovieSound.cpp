/*
 * Finds which timelines entered a frame, starts the sounds those frames call for and mixes them to
 * PCM. The tracker compares the display tree with what it saw last time and emits cues; Enter
 * answers each cue with the frame's event sounds and, for the main timeline, the stream. MixMovie
 * shows the order needed: tick, collect, enter the cues, then mix, so a frame's sounds begin in
 * its own samples.
 */
#include "MovieSound.h"

#include "SwfPlayer.h"

#include <cmath>
#include <vector>

// Entries the walk does not reach are dropped, so a clip that leaves the display list and is seen
// again later counts as new.
void TSoundCueTracker::Collect(const TMovieClip& root, std::vector<TSoundCue>& cues) {
  for (auto& [clip, seen] : seen_) seen.visited = false;
  Visit(root, 0, cues);
  std::erase_if(seen_, [](const auto& entry) { return !entry.second.visited; });
}

void TSoundCueTracker::Visit(const TMovieClip& clip, uint16_t spriteId, std::vector<TSoundCue>& cues) {
  TSeen& seen = seen_[&clip];
  // A fresh entry holds an empty weak pointer and fails this test too. The clip must be owned by a
  // shared_ptr, or weak_from_this stays empty and each look would cue it again.
  bool known = seen.clip.lock().get() == &clip;
  if (!known || seen.frame != clip.currentFrame) {
    // -1 makes frame 0 the expected first frame: a new clip at 0 has not jumped, one at 3 has. A
    // known clip going from 4 to 5 has not, from 4 to 2 it has.
    int before = known ? seen.frame : -1;
    cues.push_back({spriteId, clip.currentFrame, clip.currentFrame != before + 1});
  }
  seen = {clip.weak_from_this(), clip.currentFrame, true};
  for (const auto& [depth, object] : clip.displayList)
    if (object.clip && object.kind == TCharacterKind::Sprite) Visit(*object.clip, object.characterId, cues);
}

TMovieSound::TMovieSound(std::shared_ptr<const TMovieSounds> sounds) : sounds_(std::move(sounds)) {}

std::shared_ptr<const TPcm> TMovieSound::Sound(uint16_t soundId) {
  auto known = decoded_.find(soundId);
  if (known != decoded_.end()) return known->second;
  auto definition = sounds_->definitions.find(soundId);
  std::shared_ptr<const TPcm> pcm;
  if (definition != sounds_->definitions.end()) pcm = std::make_shared<const TPcm>(DecodeSound(definition->second));
  // An id without a definition is stored as null, so it is not searched for again.
  decoded_.emplace(soundId, pcm);
  return pcm;
}

// The blocks make one stream: ADPCM and raw blocks decode on their own, MP3 blocks are one
// stream of frames cut at block edges. The latency of an MP3 stream is dropped at its start.
void TMovieSound::DecodeStream() {
  const TSoundStream& stream = sounds_->stream;
  auto pcm = std::make_shared<TPcm>();
  if (stream.encoding.format == TSoundFormat::Mp3) {
    std::vector<uint8_t> frames;
    size_t at = 0;
    for (const auto& [frame, block] : stream.blocks) {
      frames.insert(frames.end(), block.data.begin(), block.data.end());
      // Blocks with 1152, 1152 and 576 samples start at 0, 1152 and 2304, counted from the first
      // frame kept after the latency is cut.
      streamFrames_[frame] = at;
      at += block.mp3Samples;
    }
    DecodeSoundData(stream.encoding, frames, *pcm);
    // Clamped at both ends, so a negative or overlong latencySeek still erases a valid range.
    size_t latency = std::min(pcm->Frames(), size_t(std::max<int>(stream.latencySeek, 0)));
    pcm->samples.erase(pcm->samples.begin(), pcm->samples.begin() + std::ptrdiff_t(latency * size_t(pcm->channels)));
  } else {
    for (const auto& [frame, block] : stream.blocks) {
      // Taken before the block is decoded, so it is the block's start and not its end.
      streamFrames_[frame] = pcm->Frames();
      DecodeSoundData(stream.encoding, block.data, *pcm);
    }
  }
  stream_ = std::move(pcm);
}

void TMovieSound::Enter(const TSoundCue& cue) {
  for (const TSoundStart& start : sounds_->StartsOf(cue.spriteId, cue.frame)) StartSound(start.soundId, start.info);
  if (cue.spriteId != 0) return;
  // Stopping first lets the stream restart at the new frame's block; without a jump a playing
  // stream runs on. After a jump to a frame without a block it stays silent until a frame with one
  // is entered.
  if (cue.jumped) mixer_.StopStream();
  auto block = sounds_->stream.blocks.find(cue.frame);
  if (block == sounds_->stream.blocks.end() || mixer_.StreamPlaying()) return;
  if (!stream_) DecodeStream();
  mixer_.StartStream(stream_, streamFrames_[cue.frame]);
}

void TMovieSound::StartSound(uint16_t soundId, const TSoundInfo& info) {
  mixer_.Start(soundId, info.syncStop ? nullptr : Sound(soundId), info);
}

std::vector<int16_t> MixMovie(const TSwfData& data, int frames) {
  auto movie = std::make_shared<const TSwfMovie>(DecodeMovie(data));
  TSwfPlayer player(movie);
  TMovieSound sound(std::make_shared<const TMovieSounds>(DecodeMovieSounds(data)));
  TSoundCueTracker tracker;
  std::vector<TSoundCue> cues;
  const double rate = data.header.frameRate > 0 ? data.header.frameRate : 12;
  std::vector<int16_t> out;
  for (int frame = 0; frame < frames; ++frame) {
    if (frame > 0) player.Tick();
    cues.clear();
    tracker.Collect(player.Root(), cues);
    for (const TSoundCue& cue : cues) sound.Enter(cue);
    // Frame f covers the output from f / rate seconds on, rounded to whole samples.
    size_t from = out.size() / 2, to = size_t(std::llround((frame + 1) * kMixRate / rate));
    // Ends come from absolute time, so rounding does not add up: at 24 fps they are 1838, 3675 and
    // 5513. The new samples must be zero because Mix adds to them.
    out.resize(2 * to, 0);
    sound.Mix(out.data() + 2 * from, to - from);
  }
  return out;
}
