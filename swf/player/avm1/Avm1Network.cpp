// Classes that load or connect, as they behave in a saver that never touches the network nor a
// file the movie names: a clip to load is not found, a file dialog is cancelled, a NetConnection
// only ever reaches the local "null" connection. The scripts hear each outcome as the reference
// reports it: some at once, some once the frame's scripts are done.
#include "Avm1Builtins.h"
#include "Avm1Machine.h"

namespace {

using TArgs = std::span<const TAvmValue>;

TAvmValue Arg(TArgs args, size_t i) { return i < args.size() ? args[i] : TAvmValue(); }

// Makes `object` a broadcaster that also hears its own messages.
void BroadcastToSelf(TAvm1& m, const TAvmValue& object) {
  TAvmValue self[] = {object};
  m.CallMethod(m.Get(m.global, "AsBroadcaster"), "initialize", self);
  m.CallMethod(object, "addListener", self);
}

// --- MovieClipLoader -----------------------------------------------------------------------------

TAvmValue LoaderConstruct(TAvm1& m, const TAvmValue& self, TArgs) {
  if (self.IsObject()) BroadcastToSelf(m, self);
  return TAvmValue();
}

// The clip is never loaded: once the frame is done the listeners hear onLoadError(target, "URLNotFound").
TAvmValue LoaderLoadClip(TAvm1& m, const TAvmValue& self, TArgs args) {
  TAvmValue target = Arg(args, 1);
  if (!self.IsObject() || args.size() < 2 || target.IsNullish()) return false;
  m.AfterFrame(self.object, "broadcastMessage", {"onLoadError", target, "URLNotFound"});
  return true;
}

TAvmValue LoaderGetProgress(TAvm1& m, const TAvmValue&, TArgs) {
  TAvmObject* progress = m.NewObject(m.objectProto);
  progress->SetOwn("bytesLoaded", 0.0);
  progress->SetOwn("bytesTotal", 0.0);
  return progress;
}

TAvmValue LoaderUnloadClip(TAvm1&, const TAvmValue&, TArgs args) { return !args.empty() && args[0].IsObject(); }

// --- NetConnection -------------------------------------------------------------------------------

enum class TLink : uint8_t { None, Local, Remote };

struct TNetConnectionData : TAvmHostData {
  TLink link = TLink::None;
};

TNetConnectionData* ConnectionOf(const TAvmValue& v) {
  return v.IsObject() ? dynamic_cast<TNetConnectionData*>(v.object->host.get()) : nullptr;
}

void Status(TAvm1& m, const TAvmValue& self, const char* code) {
  TAvmObject* event = m.NewObject(m.objectProto);
  event->SetOwn("code", code);
  event->SetOwn("level", "status");
  TAvmValue args[] = {event};
  m.CallMethod(self, "onStatus", args);
}

// Ends the link: "Closed" for any; a server that was never reached also gives a status without event.
void Disconnect(TAvm1& m, const TAvmValue& self, TNetConnectionData& c) {
  TLink was = c.link;
  c.link = TLink::None;
  if (was == TLink::None) return;
  Status(m, self, "NetConnection.Connect.Closed");
  if (was == TLink::Remote) m.CallMethod(self, "onStatus", {});
}

TAvmValue NetConstruct(TAvm1&, const TAvmValue& self, TArgs) {
  if (self.IsObject()) self.object->host = std::make_unique<TNetConnectionData>();
  return TAvmValue();
}

TAvmValue NetConnect(TAvm1& m, const TAvmValue& self, TArgs args) {
  TNetConnectionData* c = ConnectionOf(self);
  if (!c || args.empty()) return false;
  Disconnect(m, self, *c);
  if (args[0].type == TAvmType::Null) {
    c->link = TLink::Local;
    Status(m, self, "NetConnection.Connect.Success");
    return true;
  }
  c->link = TLink::Remote;  // never reached: no answer comes
  return true;
}

TAvmValue NetClose(TAvm1& m, const TAvmValue& self, TArgs) {
  if (TNetConnectionData* c = ConnectionOf(self)) Disconnect(m, self, *c);
  return TAvmValue();
}

TAvmValue NetIsConnected(TAvm1&, const TAvmValue& self, TArgs) {
  TNetConnectionData* c = ConnectionOf(self);
  return c ? TAvmValue(c->link == TLink::Local) : TAvmValue();
}

// --- FileReferenceList ---------------------------------------------------------------------------

TAvmValue FileListConstruct(TAvm1& m, const TAvmValue& self, TArgs) {
  if (self.IsObject()) {
    TAvmValue args[] = {self};
    m.CallMethod(m.Get(m.global, "AsBroadcaster"), "initialize", args);
  }
  return TAvmValue();
}

// An own property read through its getter; false when it is missing or its getter throws.
bool OwnText(TAvm1& m, TAvmObject* filter, const char* name, std::string& text) {
  if (!filter->FindOwn(name)) return false;
  TAvmValue value;
  try {
    value = m.Get(filter, name);
  } catch (TAvmThrow&) {
    return false;
  }
  text = m.ToString(value);  // a throwing toString reaches the script
  return !text.empty();
}

// A list of type filters, each an object with its own non-empty description and extension.
bool ValidFilters(TAvm1& m, const TAvmValue& list) {
  if (!list.IsObject() || list.object->kind != TAvmClass::Array) return false;
  size_t count = m.ArrayLength(list.object);
  if (count == 0) return false;
  for (size_t i = 0; i < count; ++i) {
    TAvmValue filter = m.Get(list.object, std::to_string(i));
    if (!filter.IsObject()) return false;
    std::string description, extension;
    if (!OwnText(m, filter.object, "description", description) || !OwnText(m, filter.object, "extension", extension))
      return false;
    if (filter.object->FindOwn("macType")) m.ToString(m.Get(filter.object, "macType"));
  }
  return true;
}

// No dialog is shown: once the frame is done the listeners hear onCancel.
TAvmValue FileListBrowse(TAvm1& m, const TAvmValue& self, TArgs args) {
  if (!self.IsObject() || (!args.empty() && !ValidFilters(m, args[0]))) return false;
  m.AfterFrame(self.object, "broadcastMessage", {"onCancel", self});
  return true;
}

}  // namespace

void InstallNetwork(TAvm1& m) {
  m.NewClassIn(m.global, "MovieClipLoader", LoaderConstruct,
             {{"loadClip", LoaderLoadClip}, {"getProgress", LoaderGetProgress}, {"unloadClip", LoaderUnloadClip}});
  TAvmObject* connection = m.NewClassIn(m.global, "NetConnection", NetConstruct, {{"connect", NetConnect}, {"close", NetClose}});
  m.Get(connection, "prototype").object->SetOwn("isConnected", TAvmValue(), kDontEnum).getter = m.NewNative(NetIsConnected);
  m.NewClassIn(m.Package("net"), "FileReferenceList", FileListConstruct, {{"browse", FileListBrowse}});
}
