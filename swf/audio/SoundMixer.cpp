/*
 * Keeps a list of voices, event sounds and timeline streams alike, and adds them to a buffer of
 * stereo frames. Start and StartStream append voices; Mix works out each voice's gains from its
 * owner's chain of transforms, then has Render add one frame of each voice at a time and drops
 * those that have ended. Transforms and parents are stored by owner, apart from the voices, so a
 * change also reaches sounds already playing, from the next Mix on.
 */
#include "SoundMixer.h"

#include <algorithm>
#include <cmath>

namespace {

// The envelope's levels (0..1) at an output position: linear between points, the first point's
// levels before it and the last one's after it; full level without an envelope.
void EnvelopeLevels(const std::vector<TSoundEnvelopePoint>& envelope, uint64_t position, float& left, float& right) {
  left = right = 1;
  if (envelope.empty()) return;
  // Needs the points in rising order of position. Before the first point and after the last, from
  // and to are the same point, which makes t 0. Between a point at 0 with level 0 and one at 44100
  // with level 32768, position 11025 gives t = 0.25 and a level of 0.25.
  auto next = std::find_if(envelope.begin(), envelope.end(), [&](const auto& p) { return p.position44 > position; });
  const TSoundEnvelopePoint& to = next == envelope.end() ? envelope.back() : *next;
  const TSoundEnvelopePoint& from = next == envelope.begin() ? *next : *(next - 1);
  float t = to.position44 > from.position44 ? float(position - from.position44) / float(to.position44 - from.position44) : 0;
  t = std::clamp(t, 0.0f, 1.0f);
  left = (from.left + t * (float(to.left) - from.left)) / 32768.0f;
  right = (from.right + t * (float(to.right) - from.right)) / 32768.0f;
}

}  // namespace

void TSoundMixer::Start(uint16_t id, std::shared_ptr<const TPcm> pcm, const TSoundInfo& info, uint32_t owner) {
  // Comes before the check of pcm, so a stop request works without samples.
  if (info.syncStop) {
    Stop(id);
    return;
  }
  bool playing = std::any_of(voices_.begin(), voices_.end(), [&](const TVoice& v) { return !v.stream && v.id == id; });
  if (!pcm || pcm->Frames() == 0 || (info.noMultiple && playing)) return;
  TVoice voice;
  voice.id = id;
  voice.owner = owner;
  voice.pcm = std::move(pcm);
  voice.info = info;
  // For a 22050 Hz source this is 0.5, so an in point of 44100 starts at source frame 22050.
  const double perOutput = voice.pcm->rate / kMixRate;  // in and out points count 44.1 kHz samples
  voice.end = double(voice.pcm->Frames());
  if (info.outPoint) voice.end = std::min(voice.end, info.outPoint * perOutput);
  voice.start = std::min(info.inPoint * perOutput, voice.end);
  voice.position = voice.start;
  // Loop counts 0 and 1 both play the sound once.
  voice.loopsLeft = std::max<int>(info.loops, 1);
  voices_.push_back(std::move(voice));
}

void TSoundMixer::Stop(uint16_t id) {
  std::erase_if(voices_, [&](const TVoice& v) { return !v.stream && v.id == id; });
}

void TSoundMixer::StopOwner(uint32_t owner) {
  std::erase_if(voices_, [&](const TVoice& v) { return !v.stream && (owner == 0 || v.owner == owner); });
}

void TSoundMixer::SetTransform(uint32_t owner, const TSoundTransform& transform) {
  // Volume and shares are both percentages, hence the two divisions: volume 50 with a share of 100
  // gives a gain of 0.5.
  float level = float(std::clamp(transform.volume, 0, 1000000)) / 100 / 100;
  auto share = [&](int percent) { return level * float(std::clamp(percent, -1000000, 1000000)); };
  transforms_[owner] = {share(transform.ll), share(transform.lr), share(transform.rl), share(transform.rr)};
}

void TSoundMixer::SetParent(uint32_t owner, uint32_t parent) {
  // Owner 0 ends every chain, so it gets no parent.
  if (owner && owner != parent) parents_[owner] = parent;
}

void TSoundMixer::ForgetOwner(uint32_t owner) {
  if (!owner) return;
  transforms_.erase(owner);
  parents_.erase(owner);
}

TSoundMixer::TGains TSoundMixer::GainsOf(uint32_t owner) const {
  TGains gains;
  // Clips nest only so deep; a longer chain is no chain.
  for (int steps = 0; steps < 64; ++steps) {
    if (auto transform = transforms_.find(owner); transform != transforms_.end()) {
      const TGains& t = transform->second, g = gains;
      // Applies t to what g already gives: each source channel's left and right output are the
      // inputs of t. Two transforms that only halve the volume give ll = 0.5 * 0.5 = 0.25.
      gains = {t.ll * g.ll + t.rl * g.lr, t.lr * g.ll + t.rr * g.lr, t.ll * g.rl + t.rl * g.rr, t.lr * g.rl + t.rr * g.rr};
    }
    // Tested after the transform is applied, so that owner 0's own still counts.
    if (!owner) break;
    auto parent = parents_.find(owner);
    owner = parent == parents_.end() ? 0 : parent->second;
  }
  return gains;
}

void TSoundMixer::StartStream(uint32_t timeline, std::shared_ptr<const TPcm> pcm, size_t sourceFrame, uint32_t owner) {
  // The old stream goes before the checks, so a start that fails leaves the timeline silent.
  StopStream(timeline);
  if (!timeline || !pcm || sourceFrame >= pcm->Frames()) return;
  TVoice voice;
  voice.stream = timeline;
  voice.owner = owner;
  voice.pcm = std::move(pcm);
  voice.position = voice.start = double(sourceFrame);
  voice.end = double(voice.pcm->Frames());
  voices_.push_back(std::move(voice));
}

void TSoundMixer::StopStream(uint32_t timeline) {
  std::erase_if(voices_, [&](const TVoice& v) { return v.stream == timeline; });
}

bool TSoundMixer::StreamPlaying(uint32_t timeline) const {
  return std::any_of(voices_.begin(), voices_.end(), [&](const TVoice& v) { return v.stream == timeline; });
}

std::optional<double> TSoundMixer::StreamPosition(uint32_t timeline, size_t outputFramesBack) const {
  auto voice = std::find_if(voices_.begin(), voices_.end(), [&](const TVoice& v) { return v.stream == timeline; });
  if (!timeline || voice == voices_.end()) return std::nullopt;
  // Output frames become source frames by the rates: 4410 back in a 22050 Hz source is 2205.
  return std::max(voice->start, voice->position - double(outputFramesBack) * voice->pcm->rate / kMixRate);
}

void TSoundMixer::StopAll() { voices_.clear(); }

bool TSoundMixer::Render(TVoice& voice, float& left, float& right) {
  if (voice.position >= voice.end) {
    if (--voice.loopsLeft <= 0 || voice.end <= voice.start) return false;
    // Carries the overshoot into the next loop to keep the pitch steady: past an end of 100,
    // position 100.5 resumes at start + 0.5.
    voice.position = voice.start + (voice.position - voice.end);
  }
  const TPcm& pcm = *voice.pcm;
  // Linear interpolation between the two source frames around the position.
  size_t at = size_t(voice.position);
  float t = float(voice.position - double(at));
  size_t after = std::min(at + 1, pcm.Frames() - 1);
  auto sample = [&](int ch) {
    int c = std::min(ch, pcm.channels - 1);
    float a = pcm.samples[at * size_t(pcm.channels) + size_t(c)], b = pcm.samples[after * size_t(pcm.channels) + size_t(c)];
    return a + t * (b - a);
  };
  float levelLeft, levelRight;
  // played is not reset by a loop, so one envelope spans all the loops.
  EnvelopeLevels(voice.info.envelope, voice.played, levelLeft, levelRight);
  const float sourceLeft = sample(0) * levelLeft, sourceRight = sample(1) * levelRight;
  const TGains& g = voice.gains;
  left += g.ll * sourceLeft + g.rl * sourceRight;
  right += g.lr * sourceLeft + g.rr * sourceRight;
  voice.position += pcm.rate / kMixRate;
  ++voice.played;
  return true;
}

void TSoundMixer::Mix(int16_t* out, size_t frames) {
  for (TVoice& voice : voices_) voice.gains = GainsOf(voice.owner);
  for (size_t i = 0; i < frames; ++i) {
    float left = out[2 * i], right = out[2 * i + 1];
    // The predicate does the mixing: Render adds the frame, and its false removes the voice.
    std::erase_if(voices_, [&](TVoice& voice) { return !Render(voice, left, right); });
    out[2 * i] = int16_t(std::clamp(std::lround(left), -32768L, 32767L));
    out[2 * i + 1] = int16_t(std::clamp(std::lround(right), -32768L, 32767L));
  }
}
