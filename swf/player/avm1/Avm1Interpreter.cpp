// The byte-code loop: every action of SWF 3 to 8 over the machine's shared stack.
#include "Avm1Machine.h"

#include "SwfPlayer.h"
#include "TextUtil.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <random>

namespace {

enum class TFlow : uint8_t { End, Return, Leave };

// Reads the fields of one action's payload; reading past it gives zeros.
struct TPayload {
  const uint8_t* p;
  size_t left;
  uint8_t U8() { if (!left) return 0; --left; return *p++; }
  uint16_t U16() { uint16_t lo = U8(); return uint16_t(lo | U8() << 8); }
  uint32_t U32() { uint32_t lo = U16(); return lo | uint32_t(U16()) << 16; }
  std::string String() {
    size_t n = 0;
    while (n < left && p[n]) ++n;
    std::string s(reinterpret_cast<const char*>(p), n);
    size_t used = std::min(left, n + 1);
    p += used;
    left -= used;
    return s;
  }
};

class TInterpreter {
public:
  TInterpreter(TAvm1& m, TAvmActivation& a, std::vector<TAvmValue>& stack)
      : m_(m), a_(a), stack_(stack), code_(*a.script.code), pool_(a.script.pool) {}
  TFlow Run(size_t begin, size_t end, size_t& pc);
  TAvmValue result;

private:
  TAvmValue Pop() {
    if (stack_.empty()) return TAvmValue();
    TAvmValue v = std::move(stack_.back());
    stack_.pop_back();
    return v;
  }
  void Push(TAvmValue v) {
    if (stack_.size() >= kMaxStackValues) throw TAvmAbort{};
    stack_.push_back(std::move(v));
  }
  std::vector<TAvmValue> PopArgs() {
    double n = m_.ToNumber(Pop());
    size_t count = std::isfinite(n) && n > 0 ? size_t(std::min(n, double(stack_.size()))) : 0;
    std::vector<TAvmValue> args;
    args.reserve(count);
    for (size_t i = 0; i < count; ++i) args.push_back(Pop());
    return args;
  }
  TAvmValue Boolean(bool b) { return TAvmValue(b); }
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
  bool Caseless() const { return m_.Version() < 7; }
  bool NameIs(const std::string& name, const char* what) const {
    return Caseless() ? SameText(name, what) : name == what;
  }

  // A clip given as its object or as a path; an empty path is the target.
  TMovieClip* ClipFromValue(const TAvmValue& v) {
    if (TMovieClip* clip = m_.ClipOf(v)) return clip;
    std::string path = m_.ToString(v);
    return path.empty() ? Target() : m_.ResolveTarget(Target(), path);
  }
  void DoPush(TPayload& in);
  TAvmValue GetVariable(const std::string& name);
  void SetVariable(const std::string& name, TAvmValue value);
  bool FindVariable(const std::string& name, TAvmValue& out);
  void DefineLocal(const std::string& name, TAvmValue value);
  void SetTarget(TMovieClip* clip);
  void SetTargetPath(const std::string& path);
  void GotoValue(const TAvmValue& frame, bool play, int bias);
  TAvmObject* DefineFunction(TPayload& in, bool version2, size_t bodyStart, size_t& bodyEnd);
  TFlow With(TAvmObject* object, size_t begin, size_t end, size_t& pc);
  TFlow Try(TPayload& in, size_t begin, size_t& pc);
  void CallMethodAction();
  void Enumerate(const TAvmValue& object);

  TAvm1& m_;
  TAvmActivation& a_;
  std::vector<TAvmValue>& stack_;
  const std::vector<uint8_t>& code_;
  std::shared_ptr<const std::vector<std::string>> pool_;
};

void TInterpreter::DoPush(TPayload& in) {
  while (in.left > 0) {
    uint8_t type = in.U8();
    switch (type) {
      case 0: Push(in.String()); break;
      case 1: {
        uint32_t bits = in.U32();
        float f;
        std::memcpy(&f, &bits, sizeof f);
        Push(double(f));
        break;
      }
      case 2: Push(TAvmValue::Null()); break;
      case 3: Push(TAvmValue()); break;
      case 4: {
        uint8_t r = in.U8();
        Push(r < a_.registers.size() ? a_.registers[r] : TAvmValue());
        break;
      }
      case 5: Push(in.U8() != 0); break;
      case 6: {
        uint64_t hi = in.U32(), lo = in.U32();
        uint64_t bits = hi << 32 | lo;
        double d;
        std::memcpy(&d, &bits, sizeof d);
        Push(d);
        break;
      }
      case 7: Push(double(int32_t(in.U32()))); break;
      case 8:
      case 9: {
        size_t i = type == 8 ? in.U8() : in.U16();
        Push(pool_ && i < pool_->size() ? TAvmValue((*pool_)[i]) : TAvmValue());
        break;
      }
      default: return;
    }
  }
}

// --- variables and paths ---------------------------------------------------------------------------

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
  if (NameIs(name, "_global")) {
    out = m_.global;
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
  return false;
}

// A name with ':' or '.' is a path and a member: the first scope, from the innermost, where the
// path names an object that has the member gives it. A path of '/' alone names an object.
TAvmValue TInterpreter::GetVariable(const std::string& name) {
  TAvmValue out;
  size_t split = name.find_last_of(":.");
  if (split == std::string::npos && name.find('/') == std::string::npos) {
    FindVariable(name, out);
    return out;
  }
  TAvmValue self;
  FindVariable("this", self);
  for (size_t i = a_.scope.size(); i-- > 0;) {
    if (split == std::string::npos) {
      if (TAvmObject* object = m_.WalkPath(ScopeAt(i), name, nullptr)) return object;
      continue;
    }
    std::string member = name.substr(split + 1);
    TAvmObject* object = m_.WalkPath(ScopeAt(i), std::string_view(name).substr(0, split), &self);
    if (object && m_.Has(object, member)) return m_.Get(object, member);
  }
  return out;
}

// A path and a member are set on the first scope, from the innermost, where the path names an object.
void TInterpreter::SetVariable(const std::string& name, TAvmValue value) {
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
void TInterpreter::DefineLocal(const std::string& name, TAvmValue value) {
  for (size_t i = a_.scope.size(); i-- > a_.targetScope + 1 && a_.scope[i] != a_.locals;)
    if (m_.FindVisible(a_.scope[i], name)) return m_.Set(a_.scope[i], name, std::move(value));
  if (a_.locals) a_.locals->SetOwn(name, std::move(value));
  else m_.Set(ScopeAt(a_.targetScope), name, std::move(value));
}

void TInterpreter::SetTarget(TMovieClip* clip) {
  a_.target = clip ? clip->weak_from_this() : std::weak_ptr<TMovieClip>();
  if (a_.targetScope < a_.scope.size()) {
    TMovieClip* scopeClip = clip ? clip : Base();
    if (scopeClip) a_.scope[a_.targetScope] = m_.ClipObject(*scopeClip);
  }
}

void TInterpreter::SetTargetPath(const std::string& path) {
  if (path.empty()) return SetTarget(Base());
  TMovieClip* clip = m_.ResolveTarget(Base(), path);
  if (clip) return SetTarget(clip);
  a_.target.reset();
  if (a_.targetScope < a_.scope.size()) a_.scope[a_.targetScope] = m_.ClipObject(*m_.Player().RootClip());
}

// A 1-based frame number, a label, or "path:frame" for GotoFrame2.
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

// --- functions and blocks ---------------------------------------------------------------------------

TAvmObject* TInterpreter::DefineFunction(TPayload& in, bool version2, size_t bodyStart, size_t& bodyEnd) {
  TAvmObject* f = m_.NewObject(m_.functionProto, TAvmClass::Function);
  auto fn = std::make_unique<TAvmFunction>();
  fn->name = in.String();
  uint16_t count = in.U16();
  fn->version2 = version2;
  if (version2) {
    fn->registerCount = in.U8();
    fn->flags = in.U16();
  }
  for (uint16_t i = 0; i < count && in.left > 0; ++i) {
    uint8_t reg = version2 ? in.U8() : 0;
    fn->params.emplace_back(reg, in.String());
  }
  size_t size = in.U16();
  bodyEnd = std::min(code_.size(), bodyStart + size);
  fn->body = {a_.script.code, bodyStart, bodyEnd, pool_};
  fn->swfVersion = a_.version;
  fn->scope = a_.scope;
  fn->base = a_.base;
  f->function = std::move(fn);
  TAvmObject* prototype = m_.NewObject(m_.objectProto);
  prototype->SetOwn("constructor", f, kDontEnum);
  f->SetOwn("prototype", prototype, kDontEnum);
  return f;
}

TFlow TInterpreter::With(TAvmObject* object, size_t begin, size_t end, size_t& pc) {
  a_.scope.push_back(object);
  size_t depth = a_.scope.size();
  TFlow flow;
  try {
    flow = Run(begin, end, pc);
  } catch (...) {
    a_.scope.resize(depth - 1);
    throw;
  }
  a_.scope.resize(depth - 1);
  return flow;
}

TFlow TInterpreter::Try(TPayload& in, size_t begin, size_t& pc) {
  uint8_t flags = in.U8();
  size_t trySize = in.U16(), catchSize = in.U16(), finallySize = in.U16();
  bool catchInRegister = flags & 4;
  std::string catchName;
  uint8_t catchRegister = 0;
  if (catchInRegister) catchRegister = in.U8();
  else catchName = in.String();
  size_t tryEnd = std::min(code_.size(), begin + trySize);
  size_t catchEnd = std::min(code_.size(), tryEnd + catchSize);
  size_t finallyEnd = std::min(code_.size(), catchEnd + finallySize);
  bool hasCatch = flags & 1, hasFinally = flags & 2;
  size_t stackDepth = stack_.size();
  size_t scopeDepth = a_.scope.size();

  TFlow flow = TFlow::End;
  TAvmValue saved;
  size_t after = finallyEnd;
  bool pending = false;
  TAvmThrow pendingThrow;
  auto runBlock = [&](size_t from, size_t to) {
    size_t p = from;
    TFlow f = Run(from, to, p);
    if (f == TFlow::Leave) after = p;
    return f;
  };
  try {
    flow = runBlock(begin, tryEnd);
  } catch (TAvmThrow& thrown) {
    a_.scope.resize(scopeDepth);
    if (stack_.size() > stackDepth) stack_.resize(stackDepth);
    if (hasCatch) {
      if (catchInRegister) {
        if (catchRegister < a_.registers.size()) a_.registers[catchRegister] = thrown.value;
      } else {
        DefineLocal(catchName, thrown.value);
      }
      try {
        flow = runBlock(tryEnd, catchEnd);
      } catch (TAvmThrow& again) {
        if (!hasFinally) throw;
        pending = true;
        pendingThrow = again;
      }
    } else if (hasFinally) {
      pending = true;
      pendingThrow = thrown;
    } else {
      throw;
    }
  }
  if (hasFinally) {
    TAvmValue keep = result;
    size_t p = catchEnd;
    TFlow f = Run(catchEnd, finallyEnd, p);
    if (f == TFlow::Return) return f;
    if (f == TFlow::Leave) {
      pc = p;
      return f;
    }
    result = keep;
  }
  if (pending) throw pendingThrow;
  if (flow == TFlow::End) {
    pc = finallyEnd;
    return TFlow::End;
  }
  if (flow == TFlow::Leave) pc = after;
  return flow;
}

void TInterpreter::Enumerate(const TAvmValue& object) {
  Push(TAvmValue::Null());
  if (!object.IsObject()) return;
  std::vector<std::string> names = m_.EnumerableNames(object.object);
  for (size_t i = names.size(); i-- > 0;) Push(names[i]);
}

void TInterpreter::CallMethodAction() {
  TAvmValue name = Pop();
  TAvmValue object = Pop();
  std::vector<TAvmValue> args = PopArgs();
  std::string method = name.IsUndefined() ? "" : m_.ToString(name);
  if (object.IsObject() && object.object->superOf) return Push(m_.CallSuper(object.object, method, args));
  Push(m_.CallMethod(object, method, args));
}

// --- the loop -------------------------------------------------------------------------------------------

TFlow TInterpreter::Run(size_t begin, size_t end, size_t& pc) {
  pc = begin;
  end = std::min(end, code_.size());
  while (pc < end) {
    CountAction(m_);
    uint8_t code = code_[pc];
    if (code == 0) return TFlow::End;
    size_t length = 0;
    size_t at = pc + 1;
    if (code >= 0x80) {
      if (at + 2 > code_.size()) return TFlow::End;
      length = size_t(code_[at] | code_[at + 1] << 8);
      at += 2;
    }
    size_t next = std::min(code_.size(), at + length);
    TPayload in{code_.data() + at, next - at};
    pc = next;
    switch (code) {
      // Timeline control.
      case 0x04: if (TMovieClip* t = Target()) m_.Player().NextFrame(*t); break;
      case 0x05: if (TMovieClip* t = Target()) m_.Player().PreviousFrame(*t); break;
      case 0x06: if (TMovieClip* t = Target()) t->playing = true; break;
      case 0x07: if (TMovieClip* t = Target()) t->playing = false; break;
      case 0x08: break;
      case 0x09: m_.Player().RequestSound({.kind = TSoundRequest::TKind::Stop}); break;
      case 0x81: if (TMovieClip* t = Target()) m_.Player().GotoFrame(*t, in.U16(), false); break;
      case 0x83: break;
      case 0x8A: in.U16(); in.U8(); break;
      case 0x8D: Pop(); break;
      case 0x8B: SetTargetPath(in.String()); break;
      case 0x8C: if (TMovieClip* t = Target()) m_.Player().GotoLabel(*t, in.String(), false); break;
      case 0x9F: {
        uint8_t flags = in.U8();
        int bias = (flags & 2) ? in.U16() : 0;
        GotoValue(Pop(), flags & 1, bias);
        break;
      }
      case 0x20: {
        // A clip is found again by its path: the first clip of that name, not always itself.
        SetTargetPath(m_.ToString(Pop()));
        break;
      }
      case 0x9E: {
        TAvmValue frame = Pop();
        if (TMovieClip* t = Target()) m_.Player().CallFrame(*t, m_.ToString(frame));
        if (TMovieClip* base = Base(); !base || !m_.OnStage(*base)) return TFlow::End;  // its clip is gone
        break;
      }
      case 0x9A: in.U8(); Pop(); Pop(); break;

      // Stack and values.
      case 0x96: DoPush(in); break;
      case 0x17: Pop(); break;
      case 0x4C: { TAvmValue v = stack_.empty() ? TAvmValue() : stack_.back(); Push(v); break; }
      case 0x4D: { TAvmValue a = Pop(), b = Pop(); Push(a); Push(b); break; }
      case 0x88: {
        auto pool = std::make_shared<std::vector<std::string>>();
        uint16_t count = in.U16();
        for (uint16_t i = 0; i < count && in.left > 0; ++i) pool->push_back(in.String());
        pool_ = pool;
        a_.script.pool = pool;
        break;
      }
      case 0x87: {
        uint8_t r = in.U8();
        if (r < a_.registers.size()) a_.registers[r] = stack_.empty() ? TAvmValue() : stack_.back();
        break;
      }

      // SWF 4 arithmetic, comparisons and strings.
      case 0x0A: { TAvmValue y = Pop(), x = Pop(); double a = m_.ToNumber(x), b = m_.ToNumber(y); Push(a + b); break; }
      case 0x0B: { TAvmValue y = Pop(), x = Pop(); double a = m_.ToNumber(x), b = m_.ToNumber(y); Push(a - b); break; }
      case 0x0C: { TAvmValue y = Pop(), x = Pop(); double a = m_.ToNumber(x), b = m_.ToNumber(y); Push(a * b); break; }
      case 0x0D: {
        TAvmValue y = Pop(), x = Pop();
        double a = m_.ToNumber(x), b = m_.ToNumber(y);
        if (b == 0 && m_.Version() < 5) Push("#ERROR#");
        else Push(a / b);
        break;
      }
      case 0x0E: { double b = m_.ToNumber(Pop()), a = m_.ToNumber(Pop()); Push(Boolean(a == b)); break; }
      case 0x0F: { TAvmValue y = Pop(), x = Pop(); double a = m_.ToNumber(x), b = m_.ToNumber(y); Push(Boolean(a < b)); break; }
      case 0x10: { TAvmValue y = Pop(), x = Pop(); bool a = m_.ToBoolean(x), b = m_.ToBoolean(y); Push(Boolean(a && b)); break; }
      case 0x11: { TAvmValue y = Pop(), x = Pop(); bool a = m_.ToBoolean(x), b = m_.ToBoolean(y); Push(Boolean(a || b)); break; }
      case 0x12: Push(Boolean(!m_.ToBoolean(Pop()))); break;
      case 0x13: { TAvmValue y = Pop(), x = Pop(); std::string a = m_.ToString(x), b = m_.ToString(y); Push(Boolean(a == b)); break; }
      case 0x29: { TAvmValue y = Pop(), x = Pop(); std::string a = m_.ToString(x), b = m_.ToString(y); Push(Boolean(a < b)); break; }
      case 0x68: { TAvmValue y = Pop(), x = Pop(); std::string a = m_.ToString(x), b = m_.ToString(y); Push(Boolean(a > b)); break; }
      // The text actions count bytes before SWF 6 and UTF-16 units from it on; multibyte forms alike.
      case 0x14: case 0x31: Push(double(m_.TextLength(m_.ToString(Pop())))); break;
      case 0x15: case 0x35: {
        int32_t count = ToInt32(m_.ToNumber(Pop())), index = ToInt32(m_.ToNumber(Pop()));
        std::u16string s = Wide(m_.ToString(Pop()), m_.Version());
        size_t start = std::min(size_t(std::max(index, 1) - 1), s.size());
        Push(Narrow(s.substr(start, count < 0 ? std::u16string::npos : size_t(count)), m_.Version()));
        break;
      }
      case 0x21: { TAvmValue y = Pop(), x = Pop(); std::string a = m_.ToString(x), b = m_.ToString(y); Push(a + b); break; }
      case 0x18: {
        double n = m_.ToNumber(Pop());
        Push(std::isfinite(n) ? std::trunc(n) : (std::isnan(n) ? 0.0 : n));
        break;
      }
      case 0x32: case 0x36: {
        std::u16string s = Wide(m_.ToString(Pop()), m_.Version());
        char16_t c = s.empty() ? 0 : s[0];
        Push(double(c >= 0xD800 && c < 0xE000 ? 0xFFFD : c));  // half of a pair is no character
        break;
      }
      case 0x33: case 0x37: {
        char16_t c = char16_t(ToUint32(m_.ToNumber(Pop())) & (m_.Version() < 6 ? 0xFF : 0xFFFF));
        Push(c ? Narrow(std::u16string(1, c), m_.Version()) : std::string());
        break;
      }
      case 0x30: {
        double max = m_.ToNumber(Pop());
        static thread_local std::mt19937 random{std::random_device{}()};
        int32_t n = std::isfinite(max) ? int32_t(std::clamp(max, 0.0, 2147483647.0)) : 0;
        Push(n > 0 ? double(random() % uint32_t(n)) : 0.0);
        break;
      }
      case 0x34: Push(std::floor(m_.Now())); break;
      case 0x26: {
        TAvmValue v = Pop();
        std::string line = v.IsUndefined() ? "undefined" : m_.ToString(v);
        std::replace(line.begin(), line.end(), '\r', '\n');
        m_.Trace(line);
        break;
      }

      // Variables and properties.
      case 0x1C: { std::string name = m_.ToString(Pop()); Push(GetVariable(name)); break; }
      case 0x1D: { TAvmValue v = Pop(); SetVariable(m_.ToString(Pop()), std::move(v)); break; }
      case 0x3C: { TAvmValue v = Pop(); DefineLocal(m_.ToString(Pop()), std::move(v)); break; }
      case 0x41: {
        std::string name = m_.ToString(Pop());
        if (a_.locals) {
          if (!a_.locals->FindOwn(name)) a_.locals->SetOwn(name, TAvmValue());
        } else if (!m_.Has(ScopeAt(a_.targetScope), name)) {
          m_.Set(ScopeAt(a_.targetScope), name, TAvmValue());
        }
        break;
      }
      case 0x22: {
        double index = m_.ToNumber(Pop());
        TMovieClip* clip = ClipFromValue(Pop());
        Push(clip && std::isfinite(index) ? m_.GetPropertyByIndex(*clip, ScriptInt(index)) : TAvmValue());
        break;
      }
      case 0x23: {
        TAvmValue value = Pop();
        double index = m_.ToNumber(Pop());
        TMovieClip* clip = ClipFromValue(Pop());
        if (clip && std::isfinite(index)) m_.SetPropertyByIndex(*clip, ScriptInt(index), value);
        break;
      }
      case 0x4E: {
        TAvmValue name = Pop(), object = Pop();
        Push(m_.GetMember(object, m_.ToString(name)));
        break;
      }
      case 0x4F: {
        TAvmValue value = Pop(), name = Pop(), object = Pop();
        m_.SetMember(object, m_.ToString(name), std::move(value));
        break;
      }
      case 0x3A: {
        std::string name = m_.ToString(Pop());
        TAvmValue object = Pop();
        Push(object.IsObject() && m_.DeleteMember(object.object, name));
        break;
      }
      case 0x3B: {
        std::string name = m_.ToString(Pop());
        bool done = false;
        for (size_t i = a_.scope.size(); i-- > 0 && !done;)
          if (m_.Has(ScopeAt(i), name)) {
            done = m_.DeleteMember(ScopeAt(i), name);
            break;
          }
        Push(done);
        break;
      }
      case 0x45: {
        TAvmValue v = Pop();
        TMovieClip* clip = m_.ClipOf(v);
        Push(clip ? TAvmValue(m_.ClipPath(*clip)) : TAvmValue());
        break;
      }

      // Clips from SWF 4 actions.
      case 0x24: {
        double depth = m_.ToNumber(Pop());
        std::string name = m_.ToString(Pop());
        TMovieClip* clip = ClipFromValue(Pop());
        if (clip && std::isfinite(depth)) m_.Player().DuplicateClip(*clip, name, ScriptInt(depth), nullptr);
        break;
      }
      case 0x25: {
        if (TMovieClip* clip = ClipFromValue(Pop())) m_.Player().RemoveScriptClip(*clip);
        break;
      }
      case 0x27: {
        Pop();
        bool constrain = m_.ToBoolean(Pop());
        Pop();
        if (constrain) { Pop(); Pop(); Pop(); Pop(); }
        break;
      }
      case 0x28: break;

      // SWF 5 operators.
      case 0x47: {
        TAvmValue y = Pop(), x = Pop();
        TAvmValue a = m_.ToPrimitive(x), b = m_.ToPrimitive(y);
        if (a.IsString() || b.IsString()) Push(m_.ToString(a) + m_.ToString(b));
        else Push(m_.ToNumber(a) + m_.ToNumber(b));
        break;
      }
      case 0x48: case 0x67: {
        TAvmValue y = Pop(), x = Pop();
        // An object whose valueOf gives no primitive (a plain {}) is less and greater than nothing.
        auto unordered = [](const TAvmValue& v) { return v.IsObject() && v.object->kind != TAvmClass::Clip; };
        TAvmValue a = m_.ValueOf(x);
        if (unordered(a)) { Push(false); break; }
        TAvmValue b = m_.ValueOf(y);
        if (unordered(b)) { Push(false); break; }
        if (code == 0x67) std::swap(a, b);
        if (a.IsString() && b.IsString()) {
          Push(a.text < b.text);
        } else {
          double x = m_.ToNumber(a), y = m_.ToNumber(b);
          if (std::isnan(x) || std::isnan(y)) Push(TAvmValue());
          else Push(x < y);
        }
        break;
      }
      case 0x49: { TAvmValue b = Pop(), a = Pop(); Push(m_.LooseEquals(a, b)); break; }
      case 0x66: { TAvmValue b = Pop(), a = Pop(); Push(m_.StrictEquals(a, b)); break; }
      case 0x3F: { TAvmValue y = Pop(), x = Pop(); double a = m_.ToNumber(x), b = m_.ToNumber(y); Push(std::fmod(a, b)); break; }
      case 0x50: Push(m_.ToNumber(Pop()) + 1); break;
      case 0x51: Push(m_.ToNumber(Pop()) - 1); break;
      case 0x4A: Push(m_.ToNumber(Pop())); break;
      case 0x4B: Push(m_.ToString(Pop())); break;
      case 0x44: Push(m_.TypeOf(Pop())); break;
      case 0x60: { int32_t b = ToInt32(m_.ToNumber(Pop())), a = ToInt32(m_.ToNumber(Pop())); Push(double(a & b)); break; }
      case 0x61: { int32_t b = ToInt32(m_.ToNumber(Pop())), a = ToInt32(m_.ToNumber(Pop())); Push(double(a | b)); break; }
      case 0x62: { int32_t b = ToInt32(m_.ToNumber(Pop())), a = ToInt32(m_.ToNumber(Pop())); Push(double(a ^ b)); break; }
      case 0x63: { uint32_t b = ToUint32(m_.ToNumber(Pop())) & 31; int32_t a = ToInt32(m_.ToNumber(Pop())); Push(double(int32_t(uint32_t(a) << b))); break; }
      case 0x64: { uint32_t b = ToUint32(m_.ToNumber(Pop())) & 31; int32_t a = ToInt32(m_.ToNumber(Pop())); Push(double(a >> b)); break; }
      case 0x65: { uint32_t b = ToUint32(m_.ToNumber(Pop())) & 31; uint32_t a = ToUint32(m_.ToNumber(Pop())); Push(m_.Version() <= 8 ? double(int32_t(a >> b)) : double(a >> b)); break; }

      // Objects and calls.
      case 0x3D: {
        std::string name = m_.ToString(Pop());
        std::vector<TAvmValue> args = PopArgs();
        TAvmValue f = GetVariable(name);
        if (f.IsObject() && f.object->superOf) {  // super(...) runs the constructor above
          Push(m_.CallSuper(f.object, "", args));
          break;
        }
        TAvmObject* self = TargetObject();
        Push(m_.Call(f, self ? TAvmValue(self) : TAvmValue(), args));
        break;
      }
      case 0x52: CallMethodAction(); break;
      case 0x40: {
        std::string name = m_.ToString(Pop());
        std::vector<TAvmValue> args = PopArgs();
        Push(m_.Construct(GetVariable(name), args));
        break;
      }
      case 0x53: {
        TAvmValue name = Pop(), object = Pop();
        std::vector<TAvmValue> args = PopArgs();
        std::string method = name.IsUndefined() ? "" : m_.ToString(name);
        Push(m_.Construct(method.empty() ? object : m_.GetMember(object, method), args));
        break;
      }
      case 0x42: Push(m_.NewArray(PopArgs())); break;
      case 0x43: {
        double n = m_.ToNumber(Pop());
        if (n * 2 > double(stack_.size())) {  // more pairs than the stack holds: no object, nothing taken
          Push(TAvmValue());
          break;
        }
        TAvmObject* o = m_.NewObject(m_.objectProto);
        size_t count = n > 0 ? size_t(n) : 0;
        for (size_t i = 0; i < count; ++i) {
          TAvmValue v = Pop();
          m_.Set(o, m_.ToString(Pop()), std::move(v));
        }
        Push(o);
        break;
      }
      case 0x46: Enumerate(GetVariable(m_.ToString(Pop()))); break;
      case 0x55: Enumerate(Pop()); break;
      case 0x54: {
        TAvmValue ctor = Pop(), object = Pop();
        Push(ctor.IsObject() && m_.InstanceOf(object, ctor.object));
        break;
      }
      case 0x2B: {
        TAvmValue object = Pop(), ctor = Pop();
        Push(ctor.IsObject() && m_.InstanceOf(object, ctor.object) ? object : TAvmValue::Null());
        break;
      }
      case 0x2C: {
        TAvmValue ctor = Pop();
        std::vector<TAvmValue> list = PopArgs();
        if (!ctor.IsObject()) break;
        TAvmValue prototype = m_.Get(ctor.object, "prototype");
        if (!prototype.IsObject()) break;
        for (auto& i : list)
          if (i.IsObject()) prototype.object->interfaces.push_back(i.object);
        break;
      }
      case 0x69: {
        TAvmValue super = Pop(), sub = Pop();
        if (!super.IsObject() || !sub.IsObject()) break;
        TAvmValue superPrototype = m_.Get(super.object, "prototype");
        TAvmObject* prototype = m_.NewObject(superPrototype.IsObject() ? superPrototype.object : nullptr);
        prototype->SetOwn("__constructor__", super, kDontEnum);
        if (m_.Version() < 7) prototype->SetOwn("constructor", super, kDontEnum);
        m_.Set(sub.object, "prototype", prototype);
        break;
      }
      case 0x9B: case 0x8E: {
        size_t bodyEnd = next;
        TAvmObject* f = DefineFunction(in, code == 0x8E, next, bodyEnd);
        pc = bodyEnd;
        if (f->function->name.empty()) Push(f);
        else DefineLocal(f->function->name, f);
        break;
      }
      case 0x3E: result = Pop(); return TFlow::Return;
      case 0x2A: throw TAvmThrow{Pop()};

      // Flow.
      case 0x99: case 0x9D: {
        int16_t offset = int16_t(in.U16());
        bool jump = code == 0x99 || m_.ToBoolean(Pop());
        if (!jump) break;
        long long target = (long long)next + offset;
        if (target < 0 || size_t(target) >= code_.size()) return TFlow::End;
        pc = size_t(target);
        if (pc < begin || pc >= end) return TFlow::Leave;
        break;
      }
      case 0x94: {
        size_t size = in.U16();
        TAvmValue object = Pop();
        size_t blockEnd = std::min(code_.size(), next + size);
        TAvmObject* o = object.IsObject() ? object.object : m_.ToObject(object);
        if (!o) {  // with(undefined) and with(null) skip their block
          pc = blockEnd;
          break;
        }
        size_t p = next;
        TFlow flow = With(o, next, blockEnd, p);
        if (flow == TFlow::Return) return flow;
        pc = flow == TFlow::Leave ? p : blockEnd;
        if (flow == TFlow::End && p < blockEnd) return TFlow::End;
        if (pc < begin || pc >= end) return pc >= code_.size() ? TFlow::End : TFlow::Leave;
        break;
      }
      case 0x8F: {
        size_t p = next;
        TFlow flow = Try(in, next, p);
        if (flow == TFlow::Return) return flow;
        pc = p;
        if (pc < begin || pc >= end) return pc >= code_.size() ? TFlow::End : TFlow::Leave;
        break;
      }
      default: break;  // unknown actions are skipped by their length
    }
  }
  return TFlow::End;
}

}  // namespace

void CountAction(TAvm1& m) {
  if (--m.actionsLeft_ < 0) throw TAvmAbort{};
  if ((m.actionsLeft_ & 0xFFF) == 0 &&
      std::chrono::steady_clock::now() - m.scriptStart_ > std::chrono::seconds(kMaxScriptSeconds))
    throw TAvmAbort{};
}

std::vector<TAvmValue>& MachineStack(TAvm1& m) { return m.stack_; }

TAvmValue RunScriptBody(TAvm1& m, TAvmActivation& a) {
  if (!a.script.code) return TAvmValue();
  TInterpreter interpreter(m, a, MachineStack(m));
  size_t pc = a.script.begin;
  TFlow flow = interpreter.Run(a.script.begin, a.script.end, pc);
  return flow == TFlow::Return ? interpreter.result : TAvmValue();
}
