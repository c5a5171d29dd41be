// Control flow: jumps, with and try blocks, throw and return.
#include "Avm1Interpreter.h"

// Moves the position of a run and reports the outcome outward as a TFlow. Jump and If share one
// relative jump, while With and Try run their blocks as nested runs over a part of the same code.
// When a jump leaves a nested run, the level around it compares the target with its own begin and
// end, then goes on there, hands Leave further out or ends. A script's throw travels as a C++
// exception instead.
TFlow TInterpreter::Jump(TStep& s) { return JumpIf(s, true); }
TFlow TInterpreter::If(TStep& s) { return JumpIf(s, m_.ToBoolean(PopValue())); }

// A jump out of the code ends the run; one out of the block being run leaves it for the block
// around it.
TFlow TInterpreter::JumpIf(TStep& s, bool jump) {
  int16_t offset = int16_t(s.in.U16());
  if (!jump) return TFlow::Next;
  // The offset counts from the next action: next 20 and offset -8 give 12. The wide signed type
  // keeps a target before the start negative, so the range check catches it.
  long long target = (long long)s.next + offset;
  if (target < 0 || size_t(target) >= code_.size()) return TFlow::End;
  s.pc = size_t(target);
  if (s.pc < s.begin || s.pc >= s.end) return TFlow::Leave;
  return TFlow::Next;
}

TFlow TInterpreter::With(TStep& s) {
  size_t size = s.in.U16();
  TAvmValue object = PopValue();
  size_t blockEnd = std::min(code_.size(), s.next + size);
  TAvmObject* o = object.IsObject() ? object.object : m_.ToObject(object);
  if (!o) {  // with(undefined) and with(null) skip their block
    s.pc = blockEnd;
    return TFlow::Next;
  }
  size_t p = s.next;
  TFlow flow = RunWith(o, s.next, blockEnd, p);
  if (flow == TFlow::Return) return flow;
  s.pc = flow == TFlow::Leave ? p : blockEnd;
  // End at blockEnd only means that the block ran out, and the code behind it goes on; End before
  // that stops the outer run too.
  if (flow == TFlow::End && p < blockEnd) return TFlow::End;
  if (s.pc < s.begin || s.pc >= s.end) return s.pc >= code_.size() ? TFlow::End : TFlow::Leave;
  return TFlow::Next;
}

// The object has to leave the scope chain on a throw as well, or a catch further out would look
// names up in it.
TFlow TInterpreter::RunWith(TAvmObject* object, size_t begin, size_t end, size_t& pc) {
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

TFlow TInterpreter::Try(TStep& s) {
  size_t p = s.next;
  TFlow flow = RunTry(s.in, s.next, p);
  if (flow == TFlow::Return) return flow;
  s.pc = p;
  if (s.pc < s.begin || s.pc >= s.end) return s.pc >= code_.size() ? TFlow::End : TFlow::Leave;
  return TFlow::Next;
}

TFlow TInterpreter::RunTry(TPayload& in, size_t begin, size_t& pc) {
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
  size_t after = finallyEnd;
  bool pending = false;
  TAvmThrow pendingThrow;
  // Notes where a jump out of the block leads, so that the finally block can run before the jump
  // is followed.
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
    // Drops what the try block left on the stack; values it popped from below are not brought
    // back.
    if (stack_.size() > stackDepth) stack_.resize(stackDepth);
    if (hasCatch) {
      if (catchInRegister) {
        if (catchRegister < a_.registers.size()) a_.registers[catchRegister] = thrown.value;
      } else {
        DefineLocalNamed(catchName, thrown.value);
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
    // The finally block may overwrite result, so the value of a return in the try or catch block
    // is kept. A return or jump out of finally itself wins over that value and over a pending
    // throw.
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

TFlow TInterpreter::Throw(TStep&) { throw TAvmThrow{PopValue()}; }

TFlow TInterpreter::Return(TStep&) {
  result = PopValue();
  return TFlow::Return;
}
