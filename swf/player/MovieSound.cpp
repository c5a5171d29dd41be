/*
 * Turns what a player does into mixer calls. The tracker compares the clip tree with what it saw
 * last time and emits cues for frames entered, clips gone and button sounds; Follow passes them to
 * Enter, then applies the player's sound requests. Sounds and streams are decoded on first use and
 * cached. Follow belongs after each player step, since a frame passed between two calls gives no
 * cue. MixMovie runs this chain frame by frame into a buffer.
 */
#include "MovieSound.h"

#include "Nellymoser.h"
#include "SwfPlayer.h"

#include <cmath>
#include <vector>

void TSoundCueTracker::Collect(TSwfPlayer& player, std::vector<TSoundCue>& cues) {
  for (auto& [clip, seen] : seen_) seen.visited = false;
  Visit(player.Root(), 0, 0, cues);
  // Clips the walk did not reach are gone from the tree: their entries are dropped, and the cue
  // lets Enter stop their streams.
  std::erase_if(seen_, [&](const auto& entry) {
    const TSeen& seen = entry.second;
    if (!seen.visited) cues.push_back({seen.spriteId, seen.frame, false, seen.timeline, true, -1, seen.owner});
    return !seen.visited;
  });
  for (const TButtonSoundCue& button : player.TakeButtonSounds())
    cues.push_back({.spriteId = button.buttonId, .buttonSound = int8_t(button.transition)});
}

void TSoundCueTracker::Visit(const TMovieClip& clip, uint16_t spriteId, uint32_t parentOwner, std::vector<TSoundCue>& cues) {
  TSeen& seen = seen_[&clip];
  // Entries are keyed by address, and a new clip can take the address of a freed one. The weak
  // pointer tells them apart, and the old clip's leaving is reported before its entry is
  // overwritten.
  bool known = seen.clip.lock().get() == &clip;
  if (!known) {
    if (seen.timeline) cues.push_back({seen.spriteId, seen.frame, false, seen.timeline, true, -1, seen.owner});
    // Frame -1 makes a start at frame 0 a plain step, not a jump; serial + 1 keeps timeline 0 for
    // an entry not yet filled.
    seen = {clip.weak_from_this(), -1, uint32_t(clip.serial) + 1, spriteId, false, SoundOwner(clip)};
  }
  // After frame 4, frame 5 is a plain step, while 7 or a loop back to 0 counts as a jump. A clip
  // that stays on its frame gives no cue.
  if (seen.frame != clip.currentFrame)
    cues.push_back({spriteId, clip.currentFrame, clip.currentFrame != seen.frame + 1, seen.timeline, false, -1, seen.owner, parentOwner});
  seen.frame = clip.currentFrame;
  seen.visited = true;
  for (const auto& [depth, object] : clip.displayList)
    if (object.clip && object.kind == TCharacterKind::Sprite) Visit(*object.clip, object.characterId, seen.owner, cues);
}

TMovieSound::TMovieSound(std::shared_ptr<const TMovieSounds> sounds) : sounds_(std::move(sounds)) {}

std::shared_ptr<const TPcm> TMovieSound::Sound(uint16_t soundId) {
  auto known = decoded_.find(soundId);
  if (known != decoded_.end()) return known->second;
  auto definition = sounds_->definitions.find(soundId);
  std::shared_ptr<const TPcm> pcm;
  if (definition != sounds_->definitions.end()) pcm = std::make_shared<const TPcm>(DecodeSound(definition->second));
  // A null for an unknown id is cached too, so its definition is looked up only once.
  decoded_.emplace(soundId, pcm);
  return pcm;
}

// The blocks make one stream: ADPCM and raw blocks decode on their own, MP3 blocks are one
// stream of frames cut at block edges, Nellymoser blocks carry whole codec blocks of one stream
// (what is left after the last whole one is no sound). The latency of an MP3 stream is dropped
// at its start.
const TMovieSound::TDecodedStream& TMovieSound::DecodedStream(uint16_t spriteId, const TSoundStream& stream) {
  auto known = streams_.find(spriteId);
  if (known != streams_.end()) return known->second;
  TDecodedStream decoded;
  auto pcm = std::make_shared<TPcm>();
  if (stream.encoding.format == TSoundFormat::Mp3) {
    std::vector<uint8_t> frames;
    size_t at = 0;
    for (const auto& [frame, block] : stream.blocks) {
      frames.insert(frames.end(), block.data.begin(), block.data.end());
      decoded.frames[frame] = at;
      at += block.mp3Samples;
    }
    DecodeSoundData(stream.encoding, frames, *pcm);
    size_t latency = std::min(pcm->Frames(), size_t(std::max<int>(stream.latencySeek, 0)));
    pcm->samples.erase(pcm->samples.begin(), pcm->samples.begin() + std::ptrdiff_t(latency * size_t(pcm->channels)));
  } else if (IsNellymoser(stream.encoding.format)) {
    std::vector<uint8_t> blocks;
    for (const auto& [frame, block] : stream.blocks) {
      decoded.frames[frame] = blocks.size() / kNellymoserBlockBytes * kNellymoserBlockSamples;
      blocks.insert(blocks.end(), block.data.begin(), block.data.end() - std::ptrdiff_t(block.data.size() % kNellymoserBlockBytes));
    }
    DecodeSoundData(stream.encoding, blocks, *pcm);
  } else {
    for (const auto& [frame, block] : stream.blocks) {
      // Decoding appends to pcm, so its length so far is where this block begins.
      decoded.frames[frame] = pcm->Frames();
      DecodeSoundData(stream.encoding, block.data, *pcm);
    }
  }
  decoded.pcm = std::move(pcm);
  return streams_.emplace(spriteId, std::move(decoded)).first->second;
}

void TMovieSound::Enter(const TSoundCue& cue) {
  if (cue.buttonSound >= 0) {
    auto button = sounds_->buttonSounds.find(cue.spriteId);
    if (button == sounds_->buttonSounds.end() || size_t(cue.buttonSound) >= button->second.size()) return;
    const TSoundStart& start = button->second[size_t(cue.buttonSound)];
    if (start.soundId) StartSound(start.soundId, start.info);
    return;
  }
  if (cue.left) {
    mixer_.StopStream(cue.timeline);
    mixer_.ForgetOwner(cue.owner);
    return;
  }
  if (cue.spriteId == 0) mainTimeline_ = cue.timeline;
  mixer_.SetParent(cue.owner, cue.parent);
  for (const TSoundStart& start : sounds_->StartsOf(cue.spriteId, cue.frame)) StartSound(start.soundId, start.info, cue.owner);
  const TSoundStream* stream = sounds_->StreamOf(cue.spriteId);
  if (!stream) return;
  // After a jump the stream is stopped so that the check below lets it start again at this frame's
  // block; after a plain step it plays on.
  if (cue.jumped) mixer_.StopStream(cue.timeline);
  if (!stream->blocks.count(cue.frame) || mixer_.StreamPlaying(cue.timeline)) return;
  const TDecodedStream& decoded = DecodedStream(cue.spriteId, *stream);
  mixer_.StartStream(cue.timeline, decoded.pcm, decoded.frames.at(cue.frame), cue.owner);
}

std::optional<double> TMovieSound::StreamSeconds(size_t outputFramesBack) const {
  auto stream = streams_.find(0);
  if (!mainTimeline_ || stream == streams_.end()) return std::nullopt;
  std::optional<double> position = mixer_.StreamPosition(mainTimeline_, outputFramesBack);
  if (!position) return std::nullopt;
  // The block the position is in: the last one that starts at or before it.
  auto block = stream->second.frames.begin();
  for (auto next = block; next != stream->second.frames.end() && double(next->second) <= *position; ++next) block = next;
  // The block's frame gives its start time and the samples past it the rest: at 12 frames a
  // second, 11025 samples into the block of frame 24 at 22050 Hz give 2 + 0.5 = 2.5 s.
  return block->first / sounds_->frameRate + (*position - double(block->second)) / stream->second.pcm->rate;
}

void TMovieSound::StartSound(uint16_t soundId, const TSoundInfo& info, uint32_t owner) {
  // A stop or a muted movie needs no decoding, but the mixer still gets the call.
  mixer_.Start(soundId, info.syncStop || sounds_->muted ? nullptr : Sound(soundId), info, owner);
}

void TMovieSound::Apply(const TSoundRequest& request) {
  switch (request.kind) {
    case TSoundRequest::TKind::Start:
      StartSound(request.soundId, request.info, request.owner);
      break;
    case TSoundRequest::TKind::Stop:
      request.soundId ? mixer_.Stop(request.soundId) : mixer_.StopOwner(request.owner);
      break;
    case TSoundRequest::TKind::Transform:
      mixer_.SetTransform(request.owner, request.transform);
      break;
  }
}

void TMovieSound::Follow(TSwfPlayer& player, TSoundCueTracker& tracker) {
  std::vector<TSoundCue> cues;
  tracker.Collect(player, cues);
  // Cues go first, so that owners have their parents and the frame's own sounds have begun before
  // a request acts on them.
  for (const TSoundCue& cue : cues) Enter(cue);
  for (const TSoundRequest& request : player.TakeSoundRequests()) Apply(request);
}

std::vector<int16_t> MixMovie(const TSwfData& data, int frames) {
  auto movie = std::make_shared<const TSwfMovie>(DecodeMovie(data));
  TSwfPlayer player(movie);
  TMovieSound sound(movie->sounds);
  TSoundCueTracker tracker;
  const double rate = data.header.frameRate > 0 ? data.header.frameRate : 12;
  std::vector<int16_t> out;
  for (int frame = 0; frame < frames; ++frame) {
    if (frame > 0) player.Tick();
    sound.Follow(player, tracker);
    // Frame f covers the output from f / rate seconds on, rounded to whole samples.
    size_t from = out.size() / 2, to = size_t(std::llround((frame + 1) * kMixRate / rate));
    // Two values per sample, one for each channel. The end comes from the frame number, not from
    // summed lengths, so rounding does not build up: 44100 Hz at 24 frames a second would give
    // 1838, then 1837 samples.
    out.resize(2 * to, 0);
    sound.Mix(out.data() + 2 * from, to - from);
  }
  return out;
}
