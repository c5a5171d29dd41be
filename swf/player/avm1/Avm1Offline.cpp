// Classes that reach outside the movie, as they behave in a saver that never does: System.security
// names the sandbox the movie's flags ask for, a LocalConnection finds no peer, a PrintJob never
// starts, a MovieClipLoader loads nothing, System.IME has no input method to report on.
#include "Avm1Builtins.h"
#include "Avm1Machine.h"
#include "SwfPlayer.h"

namespace {

TAvmValue Nothing(TAvm1&, const TAvmValue&, std::span<const TAvmValue>) { return TAvmValue(); }
TAvmValue False(TAvm1&, const TAvmValue&, std::span<const TAvmValue>) { return false; }
TAvmValue True(TAvm1&, const TAvmValue&, std::span<const TAvmValue>) { return true; }
TAvmValue Zero(TAvm1&, const TAvmValue&, std::span<const TAvmValue>) { return 0.0; }
TAvmValue LocalHost(TAvm1&, const TAvmValue&, std::span<const TAvmValue>) { return "localhost"; }

TAvmValue SandboxType(TAvm1& m, const TAvmValue&, std::span<const TAvmValue>) {
  return m.Player().Movie().useNetwork ? "localWithNetwork" : "localWithFile";
}

using TMethods = std::initializer_list<std::pair<const char*, TAvmNative>>;

void DefineMethods(TAvm1& m, TAvmObject* object, TMethods methods, uint8_t flags) {
  for (auto& [name, native] : methods) m.Define(object, name, native, flags);
}

// A read-only property whose value a native gives.
void DefineGetter(TAvm1& m, TAvmObject* object, const char* name, TAvmNative get, uint8_t flags) {
  object->SetOwn(name, TAvmValue(), flags).getter = m.NewNative(get);
}

// A broadcaster's methods, as AsBroadcaster.initialize gives them.
void MakeBroadcaster(TAvm1& m, const TAvmValue& object) {
  TAvmValue init[] = {object};
  m.CallMethod(m.Get(m.global, "AsBroadcaster"), "initialize", init);
}

TAvmValue LoaderConstruct(TAvm1& m, const TAvmValue& self, std::span<const TAvmValue>) {
  MakeBroadcaster(m, self);
  return TAvmValue();
}

}  // namespace

void InstallOffline(TAvm1& m) {
  TAvmValue existing = m.Get(m.global, "System");
  TAvmObject* system = existing.IsObject() ? existing.object : m.NewObject(m.objectProto);
  m.global->SetOwn("System", system, kDontEnum);
  TAvmObject* security = m.NewObject(m.objectProto);
  system->SetOwn("security", security, kDontEnum);
  DefineGetter(m, security, "sandboxType", SandboxType, kDontEnum | kDontDelete);
  DefineMethods(m, security, {{"allowDomain", Nothing}, {"allowInsecureDomain", Nothing}, {"loadPolicyFile", Nothing}},
                kDontEnum);

  TAvmObject* ime = m.NewObject(m.objectProto);
  system->SetOwn("IME", ime, kDontEnum);
  MakeBroadcaster(m, ime);

  TAvmObject* loader = m.NewObject(m.objectProto);
  m.NewClass("MovieClipLoader", LoaderConstruct, nullptr, loader);
  DefineMethods(m, loader, {{"loadClip", False}, {"unloadClip", False}}, kDontEnum);

  TAvmObject* connection = m.NewObject(m.objectProto);
  m.NewClass("LocalConnection", Nothing, nullptr, connection);
  DefineMethods(m, connection, {{"connect", True}, {"send", False}, {"close", Nothing}, {"domain", LocalHost}},
                kDontEnum | kDontDelete);

  TAvmObject* printJob = m.NewObject(m.objectProto);
  m.NewClass("PrintJob", Nothing, nullptr, printJob);
  DefineMethods(m, printJob, {{"start", False}, {"addPage", False}, {"send", Nothing}}, kDontEnum);
  for (const char* name : {"paperHeight", "paperWidth", "pageHeight", "pageWidth", "orientation"})
    DefineGetter(m, printJob, name, Zero, 0);
}
