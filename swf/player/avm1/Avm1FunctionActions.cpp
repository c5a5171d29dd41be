// Functions and objects: defining and calling functions, making objects and classes, and the
// built-in functions of SWF 4.
#include "Avm1Interpreter.h"

#include <random>

// Runs the byte-code actions that define and call functions, build objects and classes, and supply
// a few built-ins. Each handler takes its operands off the shared value stack in a fixed order and
// then pushes its result, if it has one, so the order of the pops is part of the format. Function
// definitions instead read their header from the action's payload and capture the current scope,
// base, version and constant pool for later calls. Handlers return TFlow::Next; a definition also
// moves the program counter past the body.
TFlow TInterpreter::DefineFunction(TStep& s) { return DefineFunctionOf(s, false); }
TFlow TInterpreter::DefineFunction2(TStep& s) { return DefineFunctionOf(s, true); }

// The body follows the action; the run goes on after it. A named function becomes a local.
TFlow TInterpreter::DefineFunctionOf(TStep& s, bool version2) {
  TPayload& in = s.in;
  TAvmObject* f = m_.NewObject(m_.functionProto, TAvmClass::Function);
  auto fn = std::make_unique<TAvmFunction>();
  fn->name = in.String();
  uint16_t count = in.U16();
  fn->version2 = version2;
  if (version2) {
    fn->registerCount = in.U8();
    fn->flags = in.U16();
  }
  // Stops when the payload runs out, so a count larger than the data cannot add endless empty
  // parameters.
  for (uint16_t i = 0; i < count && in.left > 0; ++i) {
    uint8_t reg = version2 ? in.U8() : 0;
    fn->params.emplace_back(reg, in.String());
  }
  size_t size = in.U16();
  // Clamped to the code: with 100 bytes, a body starting at 90 with size 20 ends at 100.
  size_t bodyEnd = std::min(code_.size(), s.next + size);
  fn->body = {a_.script.code, s.next, bodyEnd, pool_};
  fn->swfVersion = a_.version;
  fn->scope = a_.scope;
  fn->base = a_.base;
  f->function = std::move(fn);
  TAvmObject* prototype = m_.NewObject(m_.objectProto);
  // The function and its prototype refer to each other, and neither link shows up in enumeration.
  prototype->SetOwn("constructor", f, kDontEnum);
  f->SetOwn("prototype", prototype, kDontEnum);
  s.pc = bodyEnd;
  // The name is read through f because fn was moved from above.
  if (f->function->name.empty()) PushValue(f);
  else DefineLocalNamed(f->function->name, f);
  return TFlow::Next;
}

TFlow TInterpreter::CallFunction(TStep&) {
  std::string name = m_.ToString(PopValue());
  std::vector<TAvmValue> args = PopArgs();
  TAvmValue f = VariableNamed(name);
  if (f.IsObject() && f.object->superOf) {  // super(...) runs the constructor above
    PushValue(m_.CallSuper(f.object, "", args));
    return TFlow::Next;
  }
  PushValue(m_.Call(f, CallFunctionThis(name), args));
  return TFlow::Next;
}

// A function a path names runs on the object holding it, one found on an object of a `with` on
// that object, any other on the target.
TAvmValue TInterpreter::CallFunctionThis(const std::string& name) {
  // Splits at the last separator, so the part before it is the path to the holder. If no holder is
  // found, the target is used.
  if (size_t split = name.find_last_of(":."); split != std::string::npos) {
    if (TAvmObject* holder = MemberHolder(name, split)) return holder;
  } else if (name.find('/') == std::string::npos) {
    // Goes from the innermost scope down to just above the target's: with 5 scopes and targetScope
    // 1 it visits 4, 3, 2. Locals are skipped, since a function held there is no method of that
    // object.
    for (size_t i = a_.scope.size(); i-- > a_.targetScope + 1;) {
      TAvmObject* o = ScopeAt(i);
      if (o != a_.locals && m_.Has(o, name)) return o;
    }
  }
  TAvmObject* self = TargetObject();
  return self ? TAvmValue(self) : TAvmValue();
}

TFlow TInterpreter::CallMethod(TStep&) {
  TAvmValue name = PopValue();
  TAvmValue object = PopValue();
  std::vector<TAvmValue> args = PopArgs();
  // An undefined name becomes empty, which on a super object runs the constructor, as in
  // CallFunction.
  std::string method = name.IsUndefined() ? "" : m_.ToString(name);
  if (object.IsObject() && object.object->superOf) PushValue(m_.CallSuper(object.object, method, args));
  else PushValue(m_.CallMethod(object, method, args));
  return TFlow::Next;
}

TFlow TInterpreter::NewObject(TStep&) {
  std::string name = m_.ToString(PopValue());
  std::vector<TAvmValue> args = PopArgs();
  PushValue(m_.Construct(VariableNamed(name), args));
  return TFlow::Next;
}

// An empty method name constructs the object itself.
TFlow TInterpreter::NewMethod(TStep&) {
  TAvmValue name = PopValue(), object = PopValue();
  std::vector<TAvmValue> args = PopArgs();
  std::string method = name.IsUndefined() ? "" : m_.ToString(name);
  PushValue(m_.Construct(method.empty() ? object : m_.GetMember(object, method), args));
  return TFlow::Next;
}

TFlow TInterpreter::InitArray(TStep&) {
  PushValue(m_.NewArray(PopArgs()));
  return TFlow::Next;
}

TFlow TInterpreter::InitObject(TStep&) {
  double n = m_.ToNumber(PopValue());
  if (n * 2 > double(stack_.size())) {  // more pairs than the stack holds: no object, nothing taken
    PushValue(TAvmValue());
    return TFlow::Next;
  }
  TAvmObject* o = m_.NewObject(m_.objectProto);
  // Negative or NaN counts pass the check above and give an empty object.
  size_t count = n > 0 ? size_t(n) : 0;
  for (size_t i = 0; i < count; ++i) {
    // Each value lies above its name. The topmost pair is set first, so for a repeated name the
    // deepest pair is set last.
    TAvmValue v = PopValue();
    m_.Set(o, m_.ToString(PopValue()), std::move(v));
  }
  PushValue(o);
  return TFlow::Next;
}

TFlow TInterpreter::InstanceOf(TStep&) {
  TAvmValue ctor = PopValue(), object = PopValue();
  PushValue(ctor.IsObject() && m_.InstanceOf(object, ctor.object));
  return TFlow::Next;
}

TFlow TInterpreter::CastOp(TStep&) {
  // The object is on top here, the reverse of InstanceOf.
  TAvmValue object = PopValue(), ctor = PopValue();
  PushValue(ctor.IsObject() && m_.InstanceOf(object, ctor.object) ? object : TAvmValue::Null());
  return TFlow::Next;
}

TFlow TInterpreter::ImplementsOp(TStep&) {
  TAvmValue ctor = PopValue();
  // Popped before the checks, so the stack is left the same even when the constructor is no
  // object.
  std::vector<TAvmValue> list = PopArgs();
  if (!ctor.IsObject()) return TFlow::Next;
  TAvmValue prototype = m_.Get(ctor.object, "prototype");
  if (!prototype.IsObject()) return TFlow::Next;
  for (auto& i : list)
    if (i.IsObject()) prototype.object->interfaces.push_back(i.object);
  return TFlow::Next;
}

TFlow TInterpreter::Extends(TStep&) {
  TAvmValue super = PopValue(), sub = PopValue();
  if (!super.IsObject() || !sub.IsObject()) return TFlow::Next;
  TAvmValue superPrototype = m_.Get(super.object, "prototype");
  // The subclass gets a fresh prototype that replaces its old one, so methods must be added after
  // this action.
  TAvmObject* prototype = m_.NewObject(superPrototype.IsObject() ? superPrototype.object : nullptr);
  prototype->SetOwn("__constructor__", super, kDontEnum);
  if (m_.Version() < 7) prototype->SetOwn("constructor", super, kDontEnum);
  m_.Set(sub.object, "prototype", prototype);
  return TFlow::Next;
}

TFlow TInterpreter::RandomNumber(TStep&) {
  double max = m_.ToNumber(PopValue());
  static thread_local std::mt19937 random{std::random_device{}()};
  // Clamped before the cast, as converting an out-of-range double is undefined. A maximum of 10.9
  // gives 0 to 9; NaN and infinity give 0.
  int32_t n = std::isfinite(max) ? int32_t(std::clamp(max, 0.0, 2147483647.0)) : 0;
  PushValue(n > 0 ? double(random() % uint32_t(n)) : 0.0);
  return TFlow::Next;
}

TFlow TInterpreter::GetTime(TStep&) {
  PushValue(std::floor(m_.Now()));
  return TFlow::Next;
}

TFlow TInterpreter::Trace(TStep&) {
  TAvmValue v = PopValue();
  std::string line = v.IsUndefined() ? "undefined" : m_.ToString(v);
  std::replace(line.begin(), line.end(), '\r', '\n');
  m_.Trace(line);
  return TFlow::Next;
}
