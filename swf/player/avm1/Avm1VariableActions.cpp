// Actions on variables, clip properties and members, and the scope chain they search.
#include "Avm1Interpreter.h"
#include "Avm1TextField.h"

// `this` can be assigned like a variable: in a function it becomes a local, at the top level a
// variable of the timeline; until then it is the activation's own.
bool TInterpreter::FindVariable(const std::string& name, TAvmValue& out) {
  const TAvmFunction* fn = a_.callee ? a_.callee->function.get() : nullptr;
  bool thisInRegister = fn && fn->version2 && (fn->flags & (kPreloadThisFlag | kSuppressThisFlag));
  if (NameIs(name, "this") && !thisInRegister) {
    TAvmObject* holder = a_.locals ? a_.locals : a_.targetScope < a_.scope.size() ? ScopeAt(a_.targetScope) : nullptr;
    out = holder && holder->FindOwn(name) ? m_.Get(holder, name) : a_.thisValue;
    return true;
  }
  for (size_t i = a_.scope.size(); i-- > 0;) {
    TAvmObject* o = ScopeAt(i);
    if (o == m_.global && m_.Version() < 5) break;  // SWF 4 movies see no built-in globals
    if (m_.Has(o, name)) {
      out = m_.Get(o, name);
      return true;
    }
  }
  if (NameIs(name, "_global")) {  // a variable of that name comes first
    out = m_.global;
    return true;
  }
  return false;
}

// A name with ':' or '.' is a path and a member: the first scope, from the innermost, where the
// path names an object that has the member gives it. A path of '/' alone names an object.
TAvmValue TInterpreter::VariableNamed(const std::string& name) {
  TAvmValue out;
  size_t split = name.find_last_of(":.");
  if (split == std::string::npos && name.find('/') == std::string::npos) {
    FindVariable(name, out);
    return out;
  }
  if (split != std::string::npos) {
    TAvmObject* holder = MemberHolder(name, split);
    return holder ? m_.Get(holder, name.substr(split + 1)) : out;
  }
  for (size_t i = a_.scope.size(); i-- > 0;)
    if (TAvmObject* object = m_.WalkPath(ScopeAt(i), name, nullptr)) return object;
  return out;
}

TAvmObject* TInterpreter::MemberHolder(const std::string& name, size_t split) {
  TAvmValue self;
  FindVariable("this", self);
  std::string member = name.substr(split + 1);
  for (size_t i = a_.scope.size(); i-- > 0;) {
    TAvmObject* object = m_.WalkPath(ScopeAt(i), std::string_view(name).substr(0, split), &self);
    if (object && m_.Has(object, member)) return object;
  }
  return nullptr;
}

// A path and a member are set on the first scope, from the innermost, where the path names an object.
void TInterpreter::SetVariableNamed(const std::string& name, TAvmValue value) {
  if (size_t split = name.find_last_of(":."); split != std::string::npos) {
    TAvmValue self;
    FindVariable("this", self);
    for (size_t i = a_.scope.size(); i-- > 0;)
      if (TAvmObject* object = m_.WalkPath(ScopeAt(i), std::string_view(name).substr(0, split), &self)) {
        m_.Set(object, name.substr(split + 1), std::move(value));
        return;
      }
    return;
  }
  if (a_.locals && NameIs(name, "this")) {
    a_.locals->SetOwn(name, std::move(value));
    return;
  }
  for (size_t i = a_.scope.size(); i-- > 0;) {
    TAvmObject* o = ScopeAt(i);
    if (i == a_.targetScope || m_.Has(o, name) || i == 0) {
      m_.Set(o, name, std::move(value));
      return;
    }
  }
}

// A with block's object takes a local only when it has that name itself; else the function's
// variables or the timeline do.
void TInterpreter::DefineLocalNamed(const std::string& name, TAvmValue value) {
  for (size_t i = a_.scope.size(); i-- > a_.targetScope + 1 && a_.scope[i] != a_.locals;)
    if (m_.FindVisible(a_.scope[i], name)) return m_.Set(a_.scope[i], name, std::move(value));
  if (a_.locals) a_.locals->SetOwn(name, std::move(value));
  else m_.Set(ScopeAt(a_.targetScope), name, std::move(value));
}

TFlow TInterpreter::GetVariable(TStep&) {
  std::string name = m_.ToString(PopValue());
  PushValue(VariableNamed(name));
  return TFlow::Next;
}

TFlow TInterpreter::SetVariable(TStep&) {
  TAvmValue v = PopValue();
  SetVariableNamed(m_.ToString(PopValue()), std::move(v));
  return TFlow::Next;
}

TFlow TInterpreter::DefineLocal(TStep&) {
  TAvmValue v = PopValue();
  DefineLocalNamed(m_.ToString(PopValue()), std::move(v));
  return TFlow::Next;
}

// Declares the name without a value, keeping one it has.
TFlow TInterpreter::DefineLocal2(TStep&) {
  std::string name = m_.ToString(PopValue());
  if (a_.locals) {
    if (!a_.locals->FindOwn(name)) a_.locals->SetOwn(name, TAvmValue());
  } else if (!m_.Has(ScopeAt(a_.targetScope), name)) {
    m_.Set(ScopeAt(a_.targetScope), name, TAvmValue());
  }
  return TFlow::Next;
}

TFlow TInterpreter::GetProperty(TStep&) {
  double index = m_.ToNumber(PopValue());
  TMovieClip* clip = ClipFromValue(PopValue());
  PushValue(clip && std::isfinite(index) ? m_.GetPropertyByIndex(*clip, ScriptInt(index)) : TAvmValue());
  return TFlow::Next;
}

TFlow TInterpreter::SetProperty(TStep&) {
  TAvmValue value = PopValue();
  double index = m_.ToNumber(PopValue());
  TMovieClip* clip = ClipFromValue(PopValue());
  if (clip && std::isfinite(index)) m_.SetPropertyByIndex(*clip, ScriptInt(index), value);
  return TFlow::Next;
}

TFlow TInterpreter::GetMember(TStep&) {
  TAvmValue name = PopValue(), object = PopValue();
  PushValue(m_.GetMember(object, m_.ToString(name)));
  return TFlow::Next;
}

TFlow TInterpreter::SetMember(TStep&) {
  TAvmValue value = PopValue(), name = PopValue(), object = PopValue();
  m_.SetMember(object, m_.ToString(name), std::move(value));
  return TFlow::Next;
}

TFlow TInterpreter::Delete(TStep&) {
  std::string name = m_.ToString(PopValue());
  TAvmValue object = PopValue();
  PushValue(object.IsObject() && m_.DeleteMember(object.object, name));
  return TFlow::Next;
}

// Deletes the variable from the innermost scope that has it, or the member a path names.
TFlow TInterpreter::Delete2(TStep&) {
  std::string name = m_.ToString(PopValue());
  bool done = false;
  if (size_t split = name.find_last_of(":."); split != std::string::npos) {
    TAvmObject* holder = MemberHolder(name, split);
    if (!holder) {
      // A path through a number, text or boolean deletes nothing, and the reference says why.
      TAvmValue base = VariableNamed(name.substr(0, split));
      if (!base.IsNullish() && !base.IsObject())
        m_.Trace("Parameters of primitive types are no longer coerced into the required type - Object.");
    }
    PushValue(holder && m_.DeleteMember(holder, name.substr(split + 1)));
    return TFlow::Next;
  }
  for (size_t i = a_.scope.size(); i-- > 0 && !done;)
    if (m_.Has(ScopeAt(i), name)) {
      done = m_.DeleteMember(ScopeAt(i), name);
      break;
    }
  PushValue(done);
  return TFlow::Next;
}

TFlow TInterpreter::TargetPath(TStep&) {
  TAvmValue v = PopValue();
  TMovieClip* clip = m_.ClipOf(v);
  PushValue(clip ? TAvmValue(m_.ClipPath(*clip)) : FieldTarget(m_, v));
  return TFlow::Next;
}

TFlow TInterpreter::Enumerate(TStep&) { return PushNames(VariableNamed(m_.ToString(PopValue()))); }
TFlow TInterpreter::Enumerate2(TStep&) { return PushNames(PopValue()); }

// A null below the object's enumerable names, the first on top.
TFlow TInterpreter::PushNames(const TAvmValue& object) {
  PushValue(TAvmValue::Null());
  if (!object.IsObject()) return TFlow::Next;
  std::vector<std::string> names = m_.EnumerableNames(object.object);
  for (size_t i = names.size(); i-- > 0;) PushValue(names[i]);
  return TFlow::Next;
}
