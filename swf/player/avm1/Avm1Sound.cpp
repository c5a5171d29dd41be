// The Sound class: scripts start, stop and turn the sounds a movie exports and the sounds of its
// timelines. A sound object of no clip speaks for every sound; one of a clip for that clip's
// sounds (the ones it starts, its timeline's, and through it its children's). The clip is kept as
// a path and found again at each use, from the timeline of the script that uses it: an object
// whose clip is not there (renamed, removed, a path relative to another timeline) does nothing
// and reads undefined.
#include "Avm1Builtins.h"
#include "Avm1Machine.h"
#include "SwfPlayer.h"
#include "TextUtil.h"

#include <algorithm>
#include <cmath>
#include <optional>

namespace {

TAvmValue Arg(std::span<const TAvmValue> args, size_t i) { return i < args.size() ? args[i] : TAvmValue(); }

// The version bit that hides a member from movies older than 6.
constexpr uint16_t kFromVersion6 = 0x80;

struct TSoundState : TAvmHostData {
  bool global = true;  // made without a clip: every sound
  std::string target;  // else the clip's path
  uint16_t soundId = 0;  // the attached sound; 0: none
  // The last start, in script time, for the position.
  double startedMs = -1, stoppedMs = -1, offsetMs = 0;
  int loops = 1;
};

TSoundState* StateOf(const TAvmValue& self) {
  return self.IsObject() && self.object->kind == TAvmClass::Sound ? dynamic_cast<TSoundState*>(self.object->host.get()) : nullptr;
}

// The owner (see TSoundRequest) the object speaks for now; nothing when its clip is not found.
std::optional<uint32_t> OwnerOf(TAvm1& m, const TSoundState& sound) {
  if (sound.global) return 0;
  std::shared_ptr<TMovieClip> base = m.Current() ? m.Current()->target.lock() : nullptr;
  TMovieClip* clip = m.ResolveTarget(base ? base.get() : m.Player().RootClip(), sound.target);
  if (!clip) return std::nullopt;
  return SoundOwner(*clip);
}

const TSoundDefinition* Definition(TAvm1& m, uint16_t id) {
  const auto& sounds = m.Player().Movie().sounds;
  if (!id || !sounds) return nullptr;
  auto definition = sounds->definitions.find(id);
  return definition == sounds->definitions.end() ? nullptr : &definition->second;
}

double LengthMs(const TSoundDefinition& definition) { return definition.sampleCount / definition.encoding.rate * 1000; }

// The id of an exported sound, 0 for a name that exports none.
uint16_t ExportedSound(TAvm1& m, const TAvmValue& name) {
  const TSwfMovie& movie = m.Player().Movie();
  auto exported = movie.exports.find(LowerAscii(m.ToString(name)));
  if (exported == movie.exports.end() || !Definition(m, exported->second)) return 0;
  return exported->second;
}

// A whole number as the scripts give volume, pan and shares; nothing sensible becomes 0.
int WholeNumber(TAvm1& m, const TAvmValue& value) {
  double n = m.ToNumber(value);
  return std::isfinite(n) ? int(std::clamp(n, -1e6, 1e6)) : 0;
}

// new Sound([clip]): a clip (or anything else, through its text) names the clip by its path.
TAvmValue SoundConstruct(TAvm1& m, const TAvmValue& self, std::span<const TAvmValue> args) {
  if (!self.IsObject()) return TAvmValue();
  auto sound = std::make_unique<TSoundState>();
  TAvmValue target = Arg(args, 0);
  if (!target.IsNullish()) {
    sound->global = false;
    sound->target = m.ToString(target);
  }
  self.object->kind = TAvmClass::Sound;
  self.object->host = std::move(sound);
  return TAvmValue();
}

TAvmValue AttachSound(TAvm1& m, const TAvmValue& self, std::span<const TAvmValue> args) {
  if (TSoundState* sound = StateOf(self)) sound->soundId = ExportedSound(m, Arg(args, 0));
  return TAvmValue();
}

// start(seconds into the sound, times to play); onSoundComplete runs when the last time ends.
TAvmValue StartSound(TAvm1& m, const TAvmValue& self, std::span<const TAvmValue> args) {
  TSoundState* sound = StateOf(self);
  const TSoundDefinition* definition = sound ? Definition(m, sound->soundId) : nullptr;
  std::optional<uint32_t> owner = sound ? OwnerOf(m, *sound) : std::nullopt;
  if (!definition || !owner) return TAvmValue();
  double offset = args.size() > 0 ? m.ToNumber(args[0]) : 0;
  double loops = args.size() > 1 ? m.ToNumber(args[1]) : 1;
  offset = std::isfinite(offset) ? std::max(offset, 0.0) : 0;
  loops = std::isfinite(loops) ? std::clamp(std::floor(loops), 1.0, 65535.0) : 1;
  TSoundRequest request;
  request.soundId = sound->soundId;
  request.owner = *owner;
  request.info.inPoint = uint32_t(std::min(offset * 44100, 4e9));
  request.info.loops = uint16_t(loops);
  m.Player().RequestSound(request);
  sound->startedMs = m.Now();
  sound->stoppedMs = -1;
  sound->offsetMs = std::min(offset * 1000, LengthMs(*definition));
  sound->loops = int(loops);
  double playsMs = (LengthMs(*definition) - sound->offsetMs) * loops;
  m.ClearTimers(self.object, "onSoundComplete");
  if (playsMs > 0) m.AddInterval(self.object, TAvmValue(), "onSoundComplete", playsMs, {}, true, m.NextIntervalId());
  return TAvmValue();
}

// stop(): every sound of the object's owner; stop(name): every voice of that exported sound.
TAvmValue StopSound(TAvm1& m, const TAvmValue& self, std::span<const TAvmValue> args) {
  TSoundState* sound = StateOf(self);
  std::optional<uint32_t> owner = sound ? OwnerOf(m, *sound) : std::nullopt;
  if (!owner) return TAvmValue();
  TSoundRequest request;
  request.kind = TSoundRequest::TKind::Stop;
  request.owner = *owner;
  if (!args.empty()) {
    request.soundId = ExportedSound(m, args[0]);
    if (!request.soundId) return TAvmValue();
  }
  m.Player().RequestSound(request);
  if (sound->startedMs >= 0 && sound->stoppedMs < 0) sound->stoppedMs = m.Now();
  m.ClearTimers(self.object, "onSoundComplete");
  return TAvmValue();
}

// The owner's transform as scripts see and change it, with the request that passes it on.
struct TTransformAccess {
  TSoundTransform* transform = nullptr;
  uint32_t owner = 0;
};

TTransformAccess TransformOf(TAvm1& m, const TAvmValue& self) {
  TSoundState* sound = StateOf(self);
  std::optional<uint32_t> owner = sound ? OwnerOf(m, *sound) : std::nullopt;
  if (!owner) return {};
  return {&m.Player().SoundTransform(*owner), *owner};
}

void PassOn(TAvm1& m, const TTransformAccess& access) {
  TSoundRequest request;
  request.kind = TSoundRequest::TKind::Transform;
  request.owner = access.owner;
  request.transform = *access.transform;
  m.Player().RequestSound(request);
}

// Pan from the shares: how far one side is turned down.
int PanOf(const TSoundTransform& t) { return t.ll != 100 ? 100 - t.ll : t.rr - 100; }

TAvmValue GetVolume(TAvm1& m, const TAvmValue& self, std::span<const TAvmValue>) {
  TTransformAccess access = TransformOf(m, self);
  return access.transform ? TAvmValue(access.transform->volume) : TAvmValue();
}

TAvmValue SetVolume(TAvm1& m, const TAvmValue& self, std::span<const TAvmValue> args) {
  TTransformAccess access = TransformOf(m, self);
  if (!access.transform) return TAvmValue();
  access.transform->volume = WholeNumber(m, Arg(args, 0));
  PassOn(m, access);
  return TAvmValue();
}

TAvmValue GetPan(TAvm1& m, const TAvmValue& self, std::span<const TAvmValue>) {
  TTransformAccess access = TransformOf(m, self);
  return access.transform ? TAvmValue(PanOf(*access.transform)) : TAvmValue();
}

// -100 is the left speaker only, 100 the right one only; each channel stays on its own side.
TAvmValue SetPan(TAvm1& m, const TAvmValue& self, std::span<const TAvmValue> args) {
  TTransformAccess access = TransformOf(m, self);
  if (!access.transform) return TAvmValue();
  int pan = std::clamp(WholeNumber(m, Arg(args, 0)), -100, 100);
  TSoundTransform& t = *access.transform;
  t.ll = pan > 0 ? 100 - pan : 100;
  t.rr = pan < 0 ? 100 + pan : 100;
  t.lr = t.rl = 0;
  PassOn(m, access);
  return TAvmValue();
}

constexpr std::pair<const char*, int TSoundTransform::*> kShares[] = {
    {"ll", &TSoundTransform::ll}, {"lr", &TSoundTransform::lr}, {"rr", &TSoundTransform::rr}, {"rl", &TSoundTransform::rl}};

TAvmValue GetTransform(TAvm1& m, const TAvmValue& self, std::span<const TAvmValue>) {
  TTransformAccess access = TransformOf(m, self);
  if (!access.transform) return TAvmValue();
  TAvmObject* object = m.NewObject(m.objectProto);
  for (auto [name, share] : kShares) object->SetOwn(name, TAvmValue(access.transform->*share));
  return object;
}

// setTransform(object): the shares it has; the others stay.
TAvmValue SetTransform(TAvm1& m, const TAvmValue& self, std::span<const TAvmValue> args) {
  TTransformAccess access = TransformOf(m, self);
  TAvmValue given = Arg(args, 0);
  if (!access.transform || !given.IsObject()) return TAvmValue();
  for (auto [name, share] : kShares)
    if (m.Has(given.object, name)) access.transform->*share = WholeNumber(m, m.Get(given.object, name));
  PassOn(m, access);
  return TAvmValue();
}

// Milliseconds of the attached sound.
TAvmValue Duration(TAvm1& m, const TAvmValue& self, std::span<const TAvmValue>) {
  TSoundState* sound = StateOf(self);
  const TSoundDefinition* definition = sound ? Definition(m, sound->soundId) : nullptr;
  return definition ? TAvmValue(std::round(LengthMs(*definition))) : TAvmValue();
}

// Milliseconds into the attached sound of its last start: each loop plays again from the start's
// offset; at the end, or where stop() left it.
TAvmValue Position(TAvm1& m, const TAvmValue& self, std::span<const TAvmValue>) {
  TSoundState* sound = StateOf(self);
  const TSoundDefinition* definition = sound ? Definition(m, sound->soundId) : nullptr;
  if (!definition) return TAvmValue();
  if (sound->startedMs < 0) return TAvmValue(0);
  double length = LengthMs(*definition), part = length - sound->offsetMs;
  double played = (sound->stoppedMs >= 0 ? sound->stoppedMs : m.Now()) - sound->startedMs;
  if (part <= 0 || played >= part * sound->loops) return TAvmValue(std::round(length));
  return TAvmValue(std::round(sound->offsetMs + std::fmod(played, part)));
}

}  // namespace

void InstallSound(TAvm1& m) {
  TAvmObject* prototype = m.NewObject(m.objectProto);
  m.NewClass("Sound", SoundConstruct, nullptr, prototype);
  const std::tuple<const char*, TAvmNative, uint16_t> methods[] = {
      {"getPan", GetPan, 0},
      {"getTransform", GetTransform, 0},
      {"getVolume", GetVolume, 0},
      {"setPan", SetPan, 0},
      {"setTransform", SetTransform, 0},
      {"setVolume", SetVolume, 0},
      {"stop", StopSound, 0},
      {"attachSound", AttachSound, 0},
      {"start", StartSound, 0},
      {"getDuration", Duration, kFromVersion6},
      {"getPosition", Position, kFromVersion6},
  };
  for (auto [name, native, flags] : methods) m.Define(prototype, name, native, uint16_t(kDontEnum | flags));
  const std::pair<const char*, TAvmNative> properties[] = {{"duration", Duration}, {"position", Position}};
  for (auto [name, getter] : properties) prototype->SetOwn(name, TAvmValue(), kDontEnum | kFromVersion6).getter = m.NewNative(getter);
}

void TAvm1::ClearTimers(TAvmObject* target, std::string_view method) {
  for (auto& t : intervals_)
    if (t.target == target && t.method == method) t.id = 0;
}
