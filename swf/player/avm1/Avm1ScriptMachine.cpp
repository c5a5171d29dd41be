// The player's view of the ActionScript machine.
#include "Avm1Machine.h"
#include "ScriptMachine.h"

namespace {

// Adapts the player's script interface to a single TAvm1 held by value, so the player only deals
// with TScriptMachine. Most calls go straight through; the rest wrap action code in a TAvmScript
// spanning the whole block, or turn a clip into its script object first. Whole reads the size
// through the code pointer, so the code must not be null. The class is local to this unit and is
// created through NewScriptMachine.
TAvmScript Whole(const TActionCode& code) { return TAvmScript{code, 0, code->size(), nullptr}; }

class TAvm1ScriptMachine final : public TScriptMachine {
public:
  TAvm1ScriptMachine(TSwfPlayer& player, int version, std::function<void(const std::string&)> output)
      : avm_(player, version) {
    avm_.output = std::move(output);
  }
  void RunFrameScript(TMovieClip& clip, const TActionCode& code) override { avm_.RunFrameScript(clip, Whole(code)); }
  void RunClipEvent(TMovieClip& clip, TClipEvent event, const TActionCode& code) override {
    // An event without code still reaches the machine, as a null script. It has to branch off here
    // because Whole would dereference the null code.
    if (!code) return avm_.RunClipEvent(clip, event, nullptr);
    TAvmScript script = Whole(code);
    avm_.RunClipEvent(clip, event, &script);
  }
  void SetClass(TMovieClip& clip, TAvmObject* constructor) override {
    TAvmObject* self = avm_.ClipObject(clip);
    // Only the prototype link changes and the constructor is not run here. When its "prototype" is
    // not an object, the clip keeps the link it had.
    if (TAvmValue prototype = avm_.Get(constructor, "prototype"); prototype.IsObject()) self->proto = prototype.object;
  }
  void CopyProperties(TMovieClip& clip, TAvmObject* from) override { avm_.CopyProperties(clip, from); }
  void ConstructClip(TMovieClip& clip, TAvmObject* constructor) override { avm_.ConstructClip(clip, constructor); }
  void ClipRemoved(TMovieClip& clip) override { avm_.ClipRemoved(clip); }
  TMovieClip* ResolveTarget(TMovieClip* start, const std::string& path) override {
    return avm_.ResolveTarget(start, path);
  }
  bool HandlesButtonEvents(TMovieClip& clip) override { return avm_.HandlesButtonEvents(clip); }
  bool Enabled(TMovieClip& clip) override { return avm_.Enabled(clip); }
  void Broadcast(const char* broadcaster, const char* message) override { avm_.Broadcast(broadcaster, message); }
  // Listeners hear the clip under the pointer, undefined over nothing.
  void BroadcastMouseWheel(int lines, TMovieClip* over) override {
    avm_.Broadcast("Mouse", "onMouseWheel", {lines, over ? TAvmValue(avm_.ClipObject(*over)) : TAvmValue()});
  }
  void UpdateBoundFields() override { avm_.UpdateBoundFields(); }
  void RunTimers(double nowMs) override { avm_.RunTimers(nowMs); }
  void RunAfterFrame() override { avm_.RunAfterFrame(); }
  void CollectGarbage() override { avm_.CollectGarbage(); }
private:
  TAvm1 avm_;
};

}  // namespace

std::unique_ptr<TScriptMachine> NewScriptMachine(TSwfPlayer& player, int version,
                                                 std::function<void(const std::string&)> output) {
  return std::make_unique<TAvm1ScriptMachine>(player, version, std::move(output));
}
