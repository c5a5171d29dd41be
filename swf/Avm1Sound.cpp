// The Sound class: scripts start, stop and turn the sounds a movie exports. A sound object of a
// clip owns the sounds it starts; one of no clip or of the main timeline speaks for every sound.
#include "Avm1Machine.h"
#include "SwfPlayer.h"

#include <algorithm>
#include <cmath>

namespace {

TAvmValue Arg(std::span<const TAvmValue> args, size_t i) { return i < args.size() ? args[i] : TAvmValue(); }

// A sound object keeps its owner (see TSoundRequest) and the id of its attached sound (0: none)
// in its primitive value, owner * 65536 + id.
TAvmObject* SoundObject(const TAvmValue& self) {
  return self.IsObject() && self.object->kind == TAvmClass::Sound ? self.object : nullptr;
}
uint32_t OwnerOf(const TAvmObject& sound) { return uint32_t(sound.primitive.number / 65536); }
uint16_t AttachedSound(const TAvmObject* sound) { return sound ? uint16_t(std::fmod(sound->primitive.number, 65536)) : 0; }
void SetSoundState(TAvmObject& sound, uint32_t owner, uint16_t id) { sound.primitive = TAvmValue(double(owner) * 65536 + id); }

// The id of an exported sound, 0 for a name that exports none.
uint16_t ExportedSound(TAvm1& m, const TAvmValue& name) {
  const TSwfMovie& movie = m.Player().Movie();
  auto exported = movie.exports.find(LowerAscii(m.ToString(name)));
  if (exported == movie.exports.end() || !movie.sounds || !movie.sounds->definitions.count(exported->second)) return 0;
  return exported->second;
}

// A whole number as the scripts give volume and pan; nothing sensible becomes 0.
int WholeNumber(TAvm1& m, const TAvmValue& value) {
  double n = m.ToNumber(value);
  return std::isfinite(n) ? int(std::clamp(n, -1e6, 1e6)) : 0;
}

TAvmValue SoundConstruct(TAvm1& m, const TAvmValue& self, std::span<const TAvmValue> args) {
  if (!self.IsObject()) return TAvmValue();
  self.object->kind = TAvmClass::Sound;
  TMovieClip* clip = args.empty() ? nullptr : m.ClipOf(args[0]);
  SetSoundState(*self.object, !clip || clip == m.Player().RootClip() ? 0 : uint32_t(clip->serial % 0xFFFFFFFFu) + 1, 0);
  return TAvmValue();
}

TAvmValue AttachSound(TAvm1& m, const TAvmValue& self, std::span<const TAvmValue> args) {
  if (TAvmObject* sound = SoundObject(self)) SetSoundState(*sound, OwnerOf(*sound), ExportedSound(m, Arg(args, 0)));
  return TAvmValue();
}

// start(seconds into the sound, times to play); onSoundComplete runs when the last time ends.
TAvmValue StartSound(TAvm1& m, const TAvmValue& self, std::span<const TAvmValue> args) {
  TAvmObject* sound = SoundObject(self);
  uint16_t id = AttachedSound(sound);
  if (!id) return TAvmValue();
  const TSoundDefinition& definition = m.Player().Movie().sounds->definitions.at(id);
  double offset = args.size() > 0 ? m.ToNumber(args[0]) : 0;
  double loops = args.size() > 1 ? m.ToNumber(args[1]) : 1;
  offset = std::isfinite(offset) ? std::max(offset, 0.0) : 0;
  loops = std::isfinite(loops) ? std::clamp(std::floor(loops), 1.0, 65535.0) : 1;
  TSoundRequest request;
  request.soundId = id;
  request.owner = OwnerOf(*sound);
  request.info.inPoint = uint32_t(std::min(offset * 44100, 4e9));
  request.info.loops = uint16_t(loops);
  m.Player().RequestSound(request);
  double seconds = (definition.sampleCount / definition.encoding.rate - offset) * loops;
  m.ClearTimers(sound, "onSoundComplete");
  if (seconds > 0) m.AddInterval(sound, TAvmValue(), "onSoundComplete", seconds * 1000, {}, true, m.NextIntervalId());
  return TAvmValue();
}

// stop(): every sound of the object's owner; stop(name): every voice of that exported sound.
TAvmValue StopSound(TAvm1& m, const TAvmValue& self, std::span<const TAvmValue> args) {
  TAvmObject* sound = SoundObject(self);
  if (!sound) return TAvmValue();
  TSoundRequest request;
  request.kind = TSoundRequest::TKind::Stop;
  request.owner = OwnerOf(*sound);
  if (!args.empty()) {
    request.soundId = ExportedSound(m, args[0]);
    if (!request.soundId) return TAvmValue();
  }
  m.Player().RequestSound(request);
  m.ClearTimers(sound, "onSoundComplete");
  return TAvmValue();
}

// Volume (first) or pan (second) of the owner's sounds.
template <bool Pan>
TAvmValue GetTransform(TAvm1& m, const TAvmValue& self, std::span<const TAvmValue>) {
  TAvmObject* sound = SoundObject(self);
  if (!sound) return TAvmValue();
  auto& [volume, pan] = m.Player().SoundTransform(OwnerOf(*sound));
  return TAvmValue(double(Pan ? pan : volume));
}

template <bool Pan>
TAvmValue SetTransform(TAvm1& m, const TAvmValue& self, std::span<const TAvmValue> args) {
  TAvmObject* sound = SoundObject(self);
  if (!sound) return TAvmValue();
  TSoundRequest request;
  request.kind = TSoundRequest::TKind::Transform;
  request.owner = OwnerOf(*sound);
  auto& [volume, pan] = m.Player().SoundTransform(request.owner);
  (Pan ? pan : volume) = WholeNumber(m, Arg(args, 0));
  request.volume = volume;
  request.pan = pan;
  m.Player().RequestSound(request);
  return TAvmValue();
}

TAvmValue Duration(TAvm1& m, const TAvmValue& self, std::span<const TAvmValue>) {
  TAvmObject* sound = SoundObject(self);
  uint16_t id = AttachedSound(sound);
  if (!id) return TAvmValue();
  const TSoundDefinition& definition = m.Player().Movie().sounds->definitions.at(id);
  return TAvmValue(std::round(definition.sampleCount / definition.encoding.rate * 1000));
}

}  // namespace

void TAvm1::InstallSound() {
  TAvmObject* prototype = NewObject(objectProto);
  NewClass("Sound", SoundConstruct, nullptr, prototype);
  const std::pair<const char*, TAvmNative> methods[] = {
      {"attachSound", AttachSound},        {"start", StartSound},
      {"stop", StopSound},                 {"getVolume", GetTransform<false>},
      {"setVolume", SetTransform<false>},  {"getPan", GetTransform<true>},
      {"setPan", SetTransform<true>},      {"getDuration", Duration},
  };
  for (auto& [name, native] : methods) Define(prototype, name, native);
}

void TAvm1::ClearTimers(TAvmObject* target, std::string_view method) {
  for (auto& t : intervals_)
    if (t.target == target && t.method == method) t.id = 0;
}
