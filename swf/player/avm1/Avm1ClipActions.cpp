// Clips and their timelines: frames, the target clip, clip copies. Actions a saver has no use for
// (quality, loading, URLs, dragging) take their operands and do nothing.
#include "Avm1Interpreter.h"

#include "TextUtil.h"

TFlow TInterpreter::NextFrame(TStep&) {
  if (TMovieClip* t = Target()) m_.Player().NextFrame(*t);
  return TFlow::Next;
}

TFlow TInterpreter::PreviousFrame(TStep&) {
  if (TMovieClip* t = Target()) m_.Player().PreviousFrame(*t);
  return TFlow::Next;
}

TFlow TInterpreter::Play(TStep&) {
  if (TMovieClip* t = Target()) t->playing = true;
  return TFlow::Next;
}

TFlow TInterpreter::Stop(TStep&) {
  if (TMovieClip* t = Target()) t->playing = false;
  return TFlow::Next;
}

TFlow TInterpreter::StopSounds(TStep&) {
  TSoundRequest stop;
  stop.kind = TSoundRequest::TKind::Stop;
  m_.Player().RequestSound(stop);
  return TFlow::Next;
}

TFlow TInterpreter::GotoFrame(TStep& s) {
  if (TMovieClip* t = Target()) m_.Player().GotoFrame(*t, s.in.U16(), false);
  return TFlow::Next;
}

TFlow TInterpreter::GotoLabel(TStep& s) {
  if (TMovieClip* t = Target()) m_.Player().GotoLabel(*t, s.in.String(), false);
  return TFlow::Next;
}

TFlow TInterpreter::GotoFrame2(TStep& s) {
  uint8_t flags = s.in.U8();
  int bias = (flags & 2) ? s.in.U16() : 0;
  GotoValue(PopValue(), flags & 1, bias);
  return TFlow::Next;
}

// A 1-based frame number, a label, or "path:frame".
void TInterpreter::GotoValue(const TAvmValue& value, bool play, int bias) {
  TMovieClip* clip = Target() ? Target() : m_.Player().RootClip();
  if (value.IsNumber() || value.type == TAvmType::Boolean || value.IsNullish()) {
    double frame = m_.ToNumber(value);
    if (std::isfinite(frame)) m_.Player().GotoFrame(*clip, ScriptInt(frame) + bias - 1, play);
    return;
  }
  std::string text = m_.ToString(value), frame = text;
  if (size_t colon = text.rfind(':'); colon != std::string::npos) {
    clip = m_.ResolveTarget(clip, text.substr(0, colon));
    frame = text.substr(colon + 1);
    if (!clip) return;
  }
  if (auto number = ParseInteger(frame)) m_.Player().GotoFrame(*clip, int(*number) + bias - 1, play);
  else m_.Player().GotoLabel(*clip, frame, play);
}

TFlow TInterpreter::SetTarget(TStep& s) {
  SetTargetPath(s.in.String());
  return TFlow::Next;
}

// A clip is found again by its path: the first clip of that name, not always itself.
TFlow TInterpreter::SetTarget2(TStep&) {
  SetTargetPath(m_.ToString(PopValue()));
  return TFlow::Next;
}

void TInterpreter::SetTargetClip(TMovieClip* clip) {
  a_.target = clip ? clip->weak_from_this() : std::weak_ptr<TMovieClip>();
  if (a_.targetScope < a_.scope.size()) {
    TMovieClip* scopeClip = clip ? clip : Base();
    if (scopeClip) a_.scope[a_.targetScope] = m_.ClipObject(*scopeClip);
  }
}

// An empty path goes back to the base clip; a path that names nothing leaves no target.
void TInterpreter::SetTargetPath(const std::string& path) {
  if (path.empty()) return SetTargetClip(Base());
  TMovieClip* clip = m_.ResolveTarget(Base(), path);
  if (clip) return SetTargetClip(clip);
  a_.target.reset();
  if (a_.targetScope < a_.scope.size()) a_.scope[a_.targetScope] = m_.ClipObject(*m_.Player().RootClip());
}

// Runs a frame's actions of the target; the run ends when its own clip went away meanwhile.
TFlow TInterpreter::Call(TStep&) {
  TAvmValue frame = PopValue();
  if (TMovieClip* t = Target()) m_.Player().CallFrame(*t, m_.ToString(frame));
  if (TMovieClip* base = Base(); !base || !m_.OnStage(*base)) return TFlow::End;
  return TFlow::Next;
}

TFlow TInterpreter::CloneSprite(TStep&) {
  double depth = m_.ToNumber(PopValue());
  std::string name = m_.ToString(PopValue());
  TMovieClip* clip = ClipFromValue(PopValue());
  if (clip && std::isfinite(depth)) m_.Player().DuplicateClip(*clip, name, ScriptInt(depth), nullptr);
  return TFlow::Next;
}

TFlow TInterpreter::RemoveSprite(TStep&) {
  if (TMovieClip* clip = ClipFromValue(PopValue())) m_.Player().RemoveScriptClip(*clip);
  return TFlow::Next;
}

// Takes the target, the lock flag, the constrain flag and, when that is set, the four edges.
TFlow TInterpreter::StartDrag(TStep&) {
  PopValue();
  PopValue();
  if (m_.ToBoolean(PopValue()))
    for (int i = 0; i < 4; ++i) PopValue();
  return TFlow::Next;
}

// Every frame is loaded: nothing is skipped.
TFlow TInterpreter::WaitForFrame2(TStep&) {
  PopValue();
  return TFlow::Next;
}

TFlow TInterpreter::GetUrl2(TStep&) {
  PopValue();
  PopValue();
  return TFlow::Next;
}

TFlow TInterpreter::Ignore(TStep&) { return TFlow::Next; }
