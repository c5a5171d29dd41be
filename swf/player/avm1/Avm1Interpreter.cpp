// The byte-code loop and its table of every action of SWF 3 to 8.
#include "Avm1Interpreter.h"

#include "TextUtil.h"

#include <array>

namespace {

// An action: its code, its name, the form of its operands (the payload of codes from 0x80 on) and
// its handler. Codes not listed are skipped by their length.
struct TAction {
  // Indexes the 256-entry handler table, which a uint8_t cannot overrun.
  uint8_t code;
  const char* name;
  // Handlers decode the raw payload themselves from TStep::in, so this text must be kept in step
  // with them by hand.
  const char* operands;
  TInterpreter::THandler handler;
};

using I = TInterpreter;
// The order of rows is free, since kHandlers is indexed by code. Codes may share a handler, as
// 0x14 and 0x31 do.
constexpr TAction kActions[] = {
    // Stack and constants.
    {0x96, "Push", "typed values", &I::Push},
    {0x17, "Pop", "", &I::Pop},
    {0x4C, "PushDuplicate", "", &I::PushDuplicate},
    {0x4D, "StackSwap", "", &I::StackSwap},
    {0x88, "ConstantPool", "u16 count, strings", &I::ConstantPool},
    {0x87, "StoreRegister", "u8 register", &I::StoreRegister},

    // Arithmetic, comparison and text.
    {0x0A, "Add", "", &I::Add},
    {0x0B, "Subtract", "", &I::Subtract},
    {0x0C, "Multiply", "", &I::Multiply},
    {0x0D, "Divide", "", &I::Divide},
    {0x3F, "Modulo", "", &I::Modulo},
    {0x0E, "Equals", "", &I::Equals},
    {0x0F, "Less", "", &I::Less},
    {0x10, "And", "", &I::And},
    {0x11, "Or", "", &I::Or},
    {0x12, "Not", "", &I::Not},
    {0x47, "Add2", "", &I::Add2},
    {0x48, "Less2", "", &I::Less2},
    {0x67, "Greater", "", &I::Greater},
    {0x49, "Equals2", "", &I::Equals2},
    {0x66, "StrictEquals", "", &I::StrictEquals},
    {0x50, "Increment", "", &I::Increment},
    {0x51, "Decrement", "", &I::Decrement},
    {0x18, "ToInteger", "", &I::ToInteger},
    {0x4A, "ToNumber", "", &I::ToNumber},
    {0x4B, "ToString", "", &I::ToString},
    {0x44, "TypeOf", "", &I::TypeOf},
    {0x60, "BitAnd", "", &I::BitAnd},
    {0x61, "BitOr", "", &I::BitOr},
    {0x62, "BitXor", "", &I::BitXor},
    {0x63, "BitLShift", "", &I::BitLShift},
    {0x64, "BitRShift", "", &I::BitRShift},
    {0x65, "BitURShift", "", &I::BitURShift},
    {0x13, "StringEquals", "", &I::StringEquals},
    {0x29, "StringLess", "", &I::StringLess},
    {0x68, "StringGreater", "", &I::StringGreater},
    {0x21, "StringAdd", "", &I::StringAdd},
    {0x14, "StringLength", "", &I::StringLength},
    {0x31, "MBStringLength", "", &I::StringLength},
    {0x15, "StringExtract", "", &I::StringExtract},
    {0x35, "MBStringExtract", "", &I::StringExtract},
    {0x32, "CharToAscii", "", &I::CharToAscii},
    {0x36, "MBCharToAscii", "", &I::CharToAscii},
    {0x33, "AsciiToChar", "", &I::AsciiToChar},
    {0x37, "MBAsciiToChar", "", &I::AsciiToChar},

    // Variables and members.
    {0x1C, "GetVariable", "", &I::GetVariable},
    {0x1D, "SetVariable", "", &I::SetVariable},
    {0x3C, "DefineLocal", "", &I::DefineLocal},
    {0x41, "DefineLocal2", "", &I::DefineLocal2},
    {0x22, "GetProperty", "", &I::GetProperty},
    {0x23, "SetProperty", "", &I::SetProperty},
    {0x4E, "GetMember", "", &I::GetMember},
    {0x4F, "SetMember", "", &I::SetMember},
    {0x3A, "Delete", "", &I::Delete},
    {0x3B, "Delete2", "", &I::Delete2},
    {0x45, "TargetPath", "", &I::TargetPath},
    {0x46, "Enumerate", "", &I::Enumerate},
    {0x55, "Enumerate2", "", &I::Enumerate2},

    // Control flow.
    {0x99, "Jump", "s16 offset", &I::Jump},
    {0x9D, "If", "s16 offset", &I::If},
    {0x94, "With", "u16 block size", &I::With},
    {0x8F, "Try", "u8 flags, u16 try, catch and finally sizes, catch register or name", &I::Try},
    {0x2A, "Throw", "", &I::Throw},
    {0x3E, "Return", "", &I::Return},

    // Functions and objects.
    {0x9B, "DefineFunction", "name, u16 count, parameter names, u16 body size", &I::DefineFunction},
    {0x8E, "DefineFunction2",
     "name, u16 count, u8 registers, u16 flags, register and name per parameter, u16 body size",
     &I::DefineFunction2},
    {0x3D, "CallFunction", "", &I::CallFunction},
    {0x52, "CallMethod", "", &I::CallMethod},
    {0x40, "NewObject", "", &I::NewObject},
    {0x53, "NewMethod", "", &I::NewMethod},
    {0x42, "InitArray", "", &I::InitArray},
    {0x43, "InitObject", "", &I::InitObject},
    {0x54, "InstanceOf", "", &I::InstanceOf},
    {0x2B, "CastOp", "", &I::CastOp},
    {0x2C, "ImplementsOp", "", &I::ImplementsOp},
    {0x69, "Extends", "", &I::Extends},
    {0x30, "RandomNumber", "", &I::RandomNumber},
    {0x34, "GetTime", "", &I::GetTime},
    {0x26, "Trace", "", &I::Trace},

    // Clips and their timelines.
    {0x04, "NextFrame", "", &I::NextFrame},
    {0x05, "PreviousFrame", "", &I::PreviousFrame},
    {0x06, "Play", "", &I::Play},
    {0x07, "Stop", "", &I::Stop},
    {0x08, "ToggleQuality", "", &I::Ignore},
    {0x09, "StopSounds", "", &I::StopSounds},
    {0x81, "GotoFrame", "u16 frame", &I::GotoFrame},
    {0x8C, "GoToLabel", "label", &I::GotoLabel},
    {0x9F, "GotoFrame2", "u8 flags, u16 bias if flag 2", &I::GotoFrame2},
    {0x8B, "SetTarget", "target path", &I::SetTarget},
    {0x20, "SetTarget2", "", &I::SetTarget2},
    {0x9E, "Call", "", &I::Call},
    {0x24, "CloneSprite", "", &I::CloneSprite},
    {0x25, "RemoveSprite", "", &I::RemoveSprite},
    {0x27, "StartDrag", "", &I::StartDrag},
    {0x28, "EndDrag", "", &I::Ignore},
    {0x8A, "WaitForFrame", "u16 frame, u8 skip count", &I::Ignore},
    {0x8D, "WaitForFrame2", "u8 skip count", &I::WaitForFrame2},
    {0x83, "GetURL", "url, target", &I::Ignore},
    {0x9A, "GetURL2", "u8 method", &I::GetUrl2},
};

// The handler of each code; a code listed twice stops the build.
constexpr std::array<TInterpreter::THandler, 256> kHandlers = [] {
  // Value-initialised, so a code without a row holds a null handler, which Run tests for.
  std::array<TInterpreter::THandler, 256> handlers{};
  for (const TAction& action : kActions) {
    // Reaching a throw while a constexpr value is computed is a compile error, so a duplicate code
    // cannot get into a build.
    if (handlers[action.code]) throw "an action code is listed twice";
    handlers[action.code] = action.handler;
  }
  return handlers;
}();

}  // namespace

// Takes the bytes up to a zero byte or the end of the payload and steps past that zero. With 4
// bytes left reading 'a', 'b', 0, 'c' it returns "ab", uses 3 and leaves 1.
std::string TPayload::String() {
  size_t n = 0;
  while (n < left && p[n]) ++n;
  std::string s(reinterpret_cast<const char*>(p), n);
  // Without a terminator n equals left, and the min keeps the step from passing the end of the
  // payload.
  size_t used = std::min(left, n + 1);
  p += used;
  left -= used;
  return s;
}

// Runs the actions of [begin, end) and leaves in pc the place where it stopped. Any flow but Next
// from a handler goes straight back to the caller, who decides what Return or Leave means for its
// block.
TFlow TInterpreter::Run(size_t begin, size_t end, size_t& pc) {
  pc = begin;
  end = std::min(end, code_.size());
  while (pc < end) {
    // Counted before decoding, so a loop of jumps also uses up the budget; this throws TAvmAbort
    // when it is spent.
    CountAction(m_);
    uint8_t code = code_[pc];
    if (code == 0) return TFlow::End;
    size_t length = 0;
    size_t at = pc + 1;
    if (code >= 0x80) {
      // The two length bytes must lie within the code. With 10 bytes of code and pc at 8, at is 9
      // and 11 > 10 ends the run.
      if (at + 2 > code_.size()) return TFlow::End;
      length = size_t(code_[at] | code_[at + 1] << 8);
      at += 2;
    }
    // A length that points past the code is cut to what is there, so the payload a handler gets
    // stays inside the buffer.
    size_t next = std::min(code_.size(), at + length);
    // Advanced before the handler runs: a handler that jumps overwrites pc through the reference
    // in TStep, and an unlisted code has already been skipped.
    pc = next;
    THandler handler = kHandlers[code];
    if (!handler) continue;
    TStep step{{code_.data() + at, next - at}, next, begin, end, pc};
    if (TFlow flow = (this->*handler)(step); flow != TFlow::Next) return flow;
  }
  return TFlow::End;
}

// The count lies on top of the stack and the first argument right below it, so popping gives the
// arguments in call order.
std::vector<TAvmValue> TInterpreter::PopArgs() {
  double n = m_.ToNumber(PopValue());
  // NaN, infinite, zero or negative counts mean no arguments, a fraction is cut (2.7 gives 2), and
  // no more are taken than the stack holds once the count is popped.
  size_t count = std::isfinite(n) && n > 0 ? size_t(std::min(n, double(stack_.size()))) : 0;
  std::vector<TAvmValue> args;
  args.reserve(count);
  for (size_t i = 0; i < count; ++i) args.push_back(PopValue());
  return args;
}

// Follows the name rule of the objects: below version 7 they are made caseless, so the comparison
// goes through SameText; from 7 on it is exact.
bool TInterpreter::NameIs(const std::string& name, const char* what) const {
  return m_.Version() < 7 ? SameText(name, what) : name == what;
}

// Spends one action of the budget that RunTopLevel sets; nested calls draw on the same budget.
void CountAction(TAvm1& m) {
  if (--m.actionsLeft_ < 0) throw TAvmAbort{};
  // Reading the clock for each action would be slow, so it is read when the low 12 bits are zero,
  // once in 4096 actions.
  if ((m.actionsLeft_ & 0xFFF) == 0 &&
      std::chrono::steady_clock::now() - m.scriptStart_ > std::chrono::seconds(kMaxScriptSeconds))
    throw TAvmAbort{};
}

std::vector<TAvmValue>& MachineStack(TAvm1& m) { return m.stack_; }

// Gives the value of a Return; a body that ends in another way gives undefined.
TAvmValue RunScriptBody(TAvm1& m, TAvmActivation& a) {
  // This test must come before the interpreter is made, because its constructor dereferences the
  // code pointer.
  if (!a.script.code) return TAvmValue();
  TInterpreter interpreter(m, a, MachineStack(m));
  size_t pc = a.script.begin;
  TFlow flow = interpreter.Run(a.script.begin, a.script.end, pc);
  return flow == TFlow::Return ? interpreter.result : TAvmValue();
}
