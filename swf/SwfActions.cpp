#include "SwfActions.h"

#include "TextUtil.h"

#include <cmath>
#include <optional>
#include <cstring>

namespace {

// A pushed value: a number, a string, or something we cannot evaluate.
struct TValue {
  std::optional<double> number;
  std::optional<std::string> text;
};

void PushValues(TSwfReader r, const std::vector<std::string>& pool, std::vector<TValue>& stack) {
  while (r.Remaining() > 0 && !r.Overrun()) {
    TValue v;
    switch (r.U8()) {
      case 0: v.text = r.String(); break;
      case 1: {
        uint32_t bits = r.U32();
        float f;
        static_assert(sizeof f == sizeof bits);
        std::memcpy(&f, &bits, sizeof f);
        v.number = f;
        break;
      }
      case 2: case 3: break;
      case 4: r.U8(); break;
      case 5: r.U8(); break;
      case 6: {
        uint64_t hi = r.U32(), lo = r.U32();
        uint64_t bits = (hi << 32) | lo;
        double d;
        std::memcpy(&d, &bits, sizeof d);
        v.number = d;
        break;
      }
      case 7: v.number = int32_t(r.U32()); break;
      case 8: { size_t i = r.U8(); if (i < pool.size()) v.text = pool[i]; break; }
      case 9: { size_t i = r.U16(); if (i < pool.size()) v.text = pool[i]; break; }
      default: return;
    }
    stack.push_back(std::move(v));
  }
}

// GotoFrame2's argument: a 1-based frame number, a label, or "path:frame".
bool GotoFrame2(const TValue& v, int bias, bool play, std::vector<TAction>& out) {
  TAction go;
  go.play = play;
  if (v.number && std::isfinite(*v.number) && *v.number == std::floor(*v.number)) {
    double frame = *v.number + bias;
    if (frame < 1 || frame > 65536) return true;
    go.op = TActionOp::GotoFrame;
    go.frame = int32_t(frame) - 1;
    out.push_back(go);
    return true;
  }
  if (!v.text) return false;
  std::string target, frame = *v.text;
  if (auto colon = frame.rfind(':'); colon != std::string::npos) {
    target = frame.substr(0, colon);
    frame = frame.substr(colon + 1);
  }
  if (!target.empty()) out.push_back({TActionOp::SetTarget, 0, target, false});
  if (auto number = ParseInteger(frame)) {
    if (*number + bias >= 1 && *number + bias <= 65536) {
      go.op = TActionOp::GotoFrame;
      go.frame = int32_t(*number + bias - 1);
      out.push_back(go);
    }
  } else {
    go.op = TActionOp::GotoLabel;
    go.text = frame;
    out.push_back(go);
  }
  if (!target.empty()) out.push_back({TActionOp::SetTarget, 0, "", false});
  return true;
}

}  // namespace

// Decodes one action list into the timeline actions it holds. A Push is followed only as far
// as a GotoFrame2 needs it; any action we cannot evaluate (variables, branches, functions)
// ends the list there, so that both sides of a condition never run.
std::vector<TAction> DecodeActions(TSwfReader r) {
  std::vector<TAction> out;
  std::vector<TValue> stack;
  std::vector<std::string> pool;
  while (r.Remaining() > 0) {
    uint8_t code = r.U8();
    if (code == 0) break;
    TSwfReader payload;
    if (code >= 0x80) payload = r.Sub(r.U16());
    if (r.Overrun()) break;
    switch (code) {
      case 0x04: out.push_back({TActionOp::NextFrame, 0, "", false}); break;
      case 0x05: out.push_back({TActionOp::PreviousFrame, 0, "", false}); break;
      case 0x06: out.push_back({TActionOp::Play, 0, "", false}); break;
      case 0x07: out.push_back({TActionOp::Stop, 0, "", false}); break;
      case 0x08: case 0x09: break;  // quality toggle and sounds: nothing to draw
      case 0x81: out.push_back({TActionOp::GotoFrame, payload.U16(), "", false}); break;
      case 0x83: break;  // GetURL has no place in a screen saver
      case 0x8A: break;  // WaitForFrame: a local file is always loaded
      case 0x8B: out.push_back({TActionOp::SetTarget, 0, payload.String(), false}); break;
      case 0x8C: out.push_back({TActionOp::GotoLabel, 0, payload.String(), false}); break;
      case 0x88: {
        pool.clear();
        uint16_t count = payload.U16();
        for (uint16_t i = 0; i < count && !payload.Overrun(); ++i) pool.push_back(payload.String());
        break;
      }
      case 0x96: PushValues(payload, pool, stack); break;
      case 0x17:
      case 0x26:  // Pop, Trace: both just consume the top value
        if (stack.empty()) return out;
        stack.pop_back();
        break;
      case 0x9F: {
        uint8_t flags = payload.U8();
        int bias = (flags & 2) ? payload.U16() : 0;
        if (stack.empty()) return out;
        TValue v = stack.back();
        stack.pop_back();
        if (!GotoFrame2(v, bias, flags & 1, out)) return out;
        break;
      }
      default: return out;
    }
  }
  return out;
}
