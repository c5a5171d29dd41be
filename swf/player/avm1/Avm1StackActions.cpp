// Actions on the stack, the constant pool and the registers.
#include "Avm1Interpreter.h"

#include <cstring>

// Typed values one after the other, to the end of the payload or an unknown type.
TFlow TInterpreter::Push(TStep& s) {
  TPayload& in = s.in;
  while (in.left > 0) {
    uint8_t type = in.U8();
    switch (type) {
      case 0: PushValue(in.String()); break;
      case 1: {
        uint32_t bits = in.U32();
        float f;
        std::memcpy(&f, &bits, sizeof f);
        PushValue(double(f));
        break;
      }
      case 2: PushValue(TAvmValue::Null()); break;
      case 3: PushValue(TAvmValue()); break;
      case 4: {
        uint8_t r = in.U8();
        PushValue(r < a_.registers.size() ? a_.registers[r] : TAvmValue());
        break;
      }
      case 5: PushValue(in.U8() != 0); break;
      case 6: {
        uint64_t hi = in.U32(), lo = in.U32();
        uint64_t bits = hi << 32 | lo;
        double d;
        std::memcpy(&d, &bits, sizeof d);
        PushValue(d);
        break;
      }
      case 7: PushValue(double(int32_t(in.U32()))); break;
      case 8:
      case 9: {
        size_t i = type == 8 ? in.U8() : in.U16();
        PushValue(pool_ && i < pool_->size() ? TAvmValue((*pool_)[i]) : TAvmValue());
        break;
      }
      default: return TFlow::Next;
    }
  }
  return TFlow::Next;
}

TFlow TInterpreter::Pop(TStep&) {
  PopValue();
  return TFlow::Next;
}

TFlow TInterpreter::PushDuplicate(TStep&) {
  TAvmValue v = stack_.empty() ? TAvmValue() : stack_.back();
  PushValue(v);
  return TFlow::Next;
}

TFlow TInterpreter::StackSwap(TStep&) {
  TAvmValue a = PopValue(), b = PopValue();
  PushValue(a);
  PushValue(b);
  return TFlow::Next;
}

// The pool replaces the script's own, for the rest of this run and for functions defined after.
TFlow TInterpreter::ConstantPool(TStep& s) {
  auto pool = std::make_shared<std::vector<std::string>>();
  uint16_t count = s.in.U16();
  for (uint16_t i = 0; i < count && s.in.left > 0; ++i) pool->push_back(s.in.String());
  pool_ = pool;
  a_.script.pool = pool;
  return TFlow::Next;
}

TFlow TInterpreter::StoreRegister(TStep& s) {
  uint8_t r = s.in.U8();
  if (r < a_.registers.size()) a_.registers[r] = stack_.empty() ? TAvmValue() : stack_.back();
  return TFlow::Next;
}
