#pragma once
// The byte-code interpreter: runs one activation's actions over the machine's shared stack. The
// loop reads an action and calls its handler from the action table (Avm1Interpreter.cpp); the
// handlers live beside their kind: stack and constants, arithmetic and comparison, variables and
// members, control flow, functions, clips.
#include "Avm1Machine.h"
#include "SwfPlayer.h"

#include <algorithm>
#include <cmath>

// How a run ends, or Next while it goes on: at its end, at a Return, or by a jump out of its block.
enum class TFlow : uint8_t { Next, End, Return, Leave };

// Reads the fields of one action's payload; reading past it gives zeros.
struct TPayload {
  const uint8_t* p;
  size_t left;
  uint8_t U8() { if (!left) return 0; --left; return *p++; }
  uint16_t U16() { uint16_t lo = U8(); return uint16_t(lo | U8() << 8); }
  uint32_t U32() { uint32_t lo = U16(); return lo | uint32_t(U16()) << 16; }
  std::string String();
};

// The action being run: its payload, where the next one begins and the block the run covers.
// A handler that moves the run elsewhere sets `pc`.
struct TStep {
  TPayload in;
  size_t next;
  size_t begin, end;
  size_t& pc;
};

class TInterpreter {
public:
  TInterpreter(TAvm1& m, TAvmActivation& a, std::vector<TAvmValue>& stack)
      : m_(m), a_(a), stack_(stack), code_(*a.script.code), pool_(a.script.pool) {}
  TFlow Run(size_t begin, size_t end, size_t& pc);
  TAvmValue result;

  using THandler = TFlow (TInterpreter::*)(TStep&);

  // Stack and constants (Avm1StackActions.cpp).
  TFlow Push(TStep&);
  TFlow Pop(TStep&);
  TFlow PushDuplicate(TStep&);
  TFlow StackSwap(TStep&);
  TFlow ConstantPool(TStep&);
  TFlow StoreRegister(TStep&);

  // Arithmetic, comparison and text (Avm1ArithmeticActions.cpp).
  TFlow Add(TStep&);
  TFlow Subtract(TStep&);
  TFlow Multiply(TStep&);
  TFlow Divide(TStep&);
  TFlow Modulo(TStep&);
  TFlow Equals(TStep&);
  TFlow Less(TStep&);
  TFlow And(TStep&);
  TFlow Or(TStep&);
  TFlow Not(TStep&);
  TFlow Add2(TStep&);
  TFlow Less2(TStep&);
  TFlow Greater(TStep&);
  TFlow Equals2(TStep&);
  TFlow StrictEquals(TStep&);
  TFlow Increment(TStep&);
  TFlow Decrement(TStep&);
  TFlow ToInteger(TStep&);
  TFlow ToNumber(TStep&);
  TFlow ToString(TStep&);
  TFlow TypeOf(TStep&);
  TFlow BitAnd(TStep&);
  TFlow BitOr(TStep&);
  TFlow BitXor(TStep&);
  TFlow BitLShift(TStep&);
  TFlow BitRShift(TStep&);
  TFlow BitURShift(TStep&);
  TFlow StringEquals(TStep&);
  TFlow StringLess(TStep&);
  TFlow StringGreater(TStep&);
  TFlow StringAdd(TStep&);
  TFlow StringLength(TStep&);
  TFlow StringExtract(TStep&);
  TFlow CharToAscii(TStep&);
  TFlow AsciiToChar(TStep&);

  // Variables and members (Avm1VariableActions.cpp).
  TFlow GetVariable(TStep&);
  TFlow SetVariable(TStep&);
  TFlow DefineLocal(TStep&);
  TFlow DefineLocal2(TStep&);
  TFlow GetProperty(TStep&);
  TFlow SetProperty(TStep&);
  TFlow GetMember(TStep&);
  TFlow SetMember(TStep&);
  TFlow Delete(TStep&);
  TFlow Delete2(TStep&);
  TFlow TargetPath(TStep&);
  TFlow Enumerate(TStep&);
  TFlow Enumerate2(TStep&);

  // Control flow (Avm1ControlActions.cpp).
  TFlow Jump(TStep&);
  TFlow If(TStep&);
  TFlow With(TStep&);
  TFlow Try(TStep&);
  TFlow Throw(TStep&);
  TFlow Return(TStep&);

  // Functions and objects (Avm1FunctionActions.cpp).
  TFlow DefineFunction(TStep&);
  TFlow DefineFunction2(TStep&);
  TFlow CallFunction(TStep&);
  TFlow CallMethod(TStep&);
  TFlow NewObject(TStep&);
  TFlow NewMethod(TStep&);
  TFlow InitArray(TStep&);
  TFlow InitObject(TStep&);
  TFlow InstanceOf(TStep&);
  TFlow CastOp(TStep&);
  TFlow ImplementsOp(TStep&);
  TFlow Extends(TStep&);
  TFlow RandomNumber(TStep&);
  TFlow GetTime(TStep&);
  TFlow Trace(TStep&);

  // Clips and their timelines (Avm1ClipActions.cpp).
  TFlow NextFrame(TStep&);
  TFlow PreviousFrame(TStep&);
  TFlow Play(TStep&);
  TFlow Stop(TStep&);
  TFlow StopSounds(TStep&);
  TFlow GotoFrame(TStep&);
  TFlow GotoLabel(TStep&);
  TFlow GotoFrame2(TStep&);
  TFlow SetTarget(TStep&);
  TFlow SetTarget2(TStep&);
  TFlow Call(TStep&);
  TFlow CloneSprite(TStep&);
  TFlow RemoveSprite(TStep&);
  TFlow StartDrag(TStep&);
  TFlow WaitForFrame2(TStep&);
  TFlow GetUrl2(TStep&);
  TFlow Ignore(TStep&);

private:
  TAvmValue PopValue() {
    if (stack_.empty()) return TAvmValue();
    TAvmValue v = std::move(stack_.back());
    stack_.pop_back();
    return v;
  }
  void PushValue(TAvmValue v) {
    if (stack_.size() >= kMaxStackValues) throw TAvmAbort{};
    stack_.push_back(std::move(v));
  }
  int32_t PopInt32() { return ToInt32(m_.ToNumber(PopValue())); }
  uint32_t PopShift() { return ToUint32(m_.ToNumber(PopValue())) & 31; }  // a shift's count
  std::vector<TAvmValue> PopArgs();
  // Pops y, then x, and pushes op(x, y) of the two converted by `as`, x first.
  template <class TAs, class TOp>
  TFlow Binary(TAs as, TOp op) {
    TAvmValue y = PopValue(), x = PopValue();
    auto a = (m_.*as)(x), b = (m_.*as)(y);
    PushValue(op(a, b));
    return TFlow::Next;
  }
  // The same on numbers converted the other way, the top (y) first, as Subtract, Multiply, Divide,
  // Modulo and the version 4 Equals do.
  template <class TOp>
  TFlow TopFirst(TOp op) {
    double b = m_.ToNumber(PopValue()), a = m_.ToNumber(PopValue());
    PushValue(op(a, b));
    return TFlow::Next;
  }
  // A target that left the stage gives way to the base clip, then to the root; after a tellTarget
  // that found nothing there is none.
  TMovieClip* Target() {
    auto target = a_.target.lock();
    if (target && m_.OnStage(*target)) return target.get();
    if (!target && !a_.target.owner_before(std::weak_ptr<TMovieClip>()) &&
        !std::weak_ptr<TMovieClip>().owner_before(a_.target))
      return nullptr;
    TMovieClip* base = Base();
    return base && m_.OnStage(*base) ? base : m_.Player().RootClip();
  }
  // The timeline's entry of the scope chain follows the target when its clip has left the stage.
  TAvmObject* ScopeAt(size_t i) {
    TAvmObject* o = a_.scope[i];
    if (i != a_.targetScope || o->kind != TAvmClass::Clip || m_.LiveClip(o)) return o;
    TMovieClip* target = Target();
    return m_.ClipObject(target ? *target : *m_.Player().RootClip());
  }
  TMovieClip* Base() { auto t = a_.base.lock(); return t.get(); }
  TAvmObject* TargetObject() { TMovieClip* t = Target(); return t ? m_.ClipObject(*t) : nullptr; }
  bool NameIs(const std::string& name, const char* what) const;

  // A clip given as its object or as a path; an empty path is the target.
  TMovieClip* ClipFromValue(const TAvmValue& v) {
    if (TMovieClip* clip = m_.ClipOf(v)) return clip;
    std::string path = m_.ToString(v);
    return path.empty() ? Target() : m_.ResolveTarget(Target(), path);
  }
  TAvmValue VariableNamed(const std::string& name);
  // The object holding the member of a "path.member" or "path:member" name (split at the last
  // separator): on the first scope, from the innermost, where the path names an object with it.
  TAvmObject* MemberHolder(const std::string& name, size_t split);
  TAvmValue CallFunctionThis(const std::string& name);
  void SetVariableNamed(const std::string& name, TAvmValue value);
  bool FindVariable(const std::string& name, TAvmValue& out);
  void DefineLocalNamed(const std::string& name, TAvmValue value);
  void SetTargetClip(TMovieClip* clip);
  void SetTargetPath(const std::string& path);
  void GotoValue(const TAvmValue& frame, bool play, int bias);
  TFlow JumpIf(TStep& s, bool jump);
  TFlow DefineFunctionOf(TStep& s, bool version2);
  TFlow RunWith(TAvmObject* object, size_t begin, size_t end, size_t& pc);
  TFlow RunTry(TPayload& in, size_t begin, size_t& pc);
  TFlow PushNames(const TAvmValue& object);

  TAvm1& m_;
  TAvmActivation& a_;
  std::vector<TAvmValue>& stack_;
  const std::vector<uint8_t>& code_;
  std::shared_ptr<const std::vector<std::string>> pool_;
};
