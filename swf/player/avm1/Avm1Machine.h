#pragma once
// The script machine: runs ActionScript 1 and 2 byte code of a movie against its clips.
#include "Avm1Object.h"
#include "ScriptMachine.h"

#include <chrono>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <vector>

class TSwfPlayer;
class TMovieClip;

// Limits that keep a runaway script from hanging the saver: past them the script ends quietly.
constexpr long long kMaxActionsPerScript = 2'000'000;
constexpr int kMaxScriptSeconds = 4;
constexpr int kMaxCallDepth = 256;
constexpr size_t kMaxStackValues = 100000;
constexpr size_t kMaxObjects = 400000;
constexpr int kMaxWatchDepth = 65;
constexpr int kMaxSetterDepth = 65;

// DefineFunction2 flags: what goes into registers from 1 on, and what is left out.
constexpr uint16_t kPreloadThisFlag = 0x01, kSuppressThisFlag = 0x02, kPreloadArgumentsFlag = 0x04,
                   kSuppressArgumentsFlag = 0x08, kPreloadSuperFlag = 0x10, kSuppressSuperFlag = 0x20,
                   kPreloadRootFlag = 0x40, kPreloadParentFlag = 0x80, kPreloadGlobalFlag = 0x100;

// A value thrown by `throw`, carried through native code to the nearest try.
struct TAvmThrow {
  TAvmValue value;
};

// Raised when a limit is passed: unwinds the whole script.
struct TAvmAbort {};

// Where a piece of code runs: its scope chain, `this`, registers and timeline target.
struct TAvmActivation {
  TAvmScript script;
  std::vector<TAvmObject*> scope;  // outermost (global) first
  size_t targetScope = 1;  // index of the timeline's entry in `scope`
  TAvmObject* locals = nullptr;  // the function's own variables, if a function runs
  TAvmValue thisValue;
  TAvmObject* callee = nullptr;
  std::vector<TAvmValue> registers;
  std::weak_ptr<TMovieClip> base, target;
  int version = 0;
};

class TAvm1 {
public:
  TAvm1(TSwfPlayer& player, int version);
  ~TAvm1();
  TAvm1(const TAvm1&) = delete;
  TAvm1& operator=(const TAvm1&) = delete;

  std::function<void(const std::string&)> output;  // receives each trace() line, in UTF-8
  int Version() const { return current_ ? current_->version : version_; }  // of the code running
  TSwfPlayer& Player() { return player_; }

  // Entry points for the player.
  void RunFrameScript(TMovieClip& clip, const TAvmScript& script);
  void RunClipEvent(TMovieClip& clip, TClipEvent event, const TAvmScript* script);
  void RunTimers(double nowMs);
  // A class's constructor run on the script object of a clip that exists already.
  void ConstructClip(TMovieClip& clip, TAvmObject* constructor);
  void CopyProperties(TMovieClip& clip, TAvmObject* from);  // the enumerable properties of `from`
  // Calls broadcastMessage(message, arguments...) of a global broadcaster such as Mouse or Key.
  void Broadcast(const char* broadcaster, const char* message, std::initializer_list<TAvmValue> arguments = {});
  bool HandlesButtonEvents(TMovieClip& clip);  // has onPress, onRelease, ... methods
  bool Enabled(TMovieClip& clip);  // its `enabled` is not false
  void CollectGarbage();
  double Now() const;  // milliseconds since the movie started

  // Object creation.
  TAvmObject* NewObject(TAvmObject* proto = nullptr, TAvmClass kind = TAvmClass::Object);
  TAvmObject* NewArray(std::vector<TAvmValue> elements = {});
  TAvmObject* NewNative(TAvmNative native, TAvmNative construct = nullptr, TAvmObject* prototype = nullptr);
  TAvmObject* NewError(const std::string& message);
  TAvmObject* ClipObject(TMovieClip& clip);
  void Define(TAvmObject* object, const char* name, TAvmNative native, uint16_t flags = kDontEnum);
  TAvmProperty* FindVisible(TAvmObject* object, std::string_view name);  // own, not hidden from this version

  // Properties, with getters and setters, the prototype chain and clip properties.
  TAvmValue Get(TAvmObject* object, const std::string& name, const TAvmValue* self = nullptr);
  void Set(TAvmObject* object, const std::string& name, TAvmValue value, const TAvmValue* self = nullptr);
  bool Has(TAvmObject* object, const std::string& name);
  TAvmValue Watched(TAvmObject* object, const std::string& name, TAvmValue value);
  TAvmValue GetMember(const TAvmValue& target, const std::string& name);
  void SetMember(const TAvmValue& target, const std::string& name, TAvmValue value);
  bool DeleteMember(TAvmObject* object, const std::string& name);
  std::vector<std::string> EnumerableNames(TAvmObject* object);

  // Arrays (Avm1Array.cpp): the elements are ordinary properties, the length is kept beside them.
  // The methods of Array read an element's own plain value, and write one by deleting it and
  // adding it anew (so that it moves to the end of the creation order, as the reference does).
  size_t ArrayLength(TAvmObject* object);  // elements to walk: 0 .. kMaxArrayElements
  void SetArrayLength(TAvmObject* array, double length);  // drops the elements at and past it
  // Each element step of a script's native counts as one of its actions, so a long array walk
  // ends a script as a long loop does.
  TAvmValue Element(TAvmObject* object, int64_t index);
  void SetElement(TAvmObject* object, int64_t index, TAvmValue value);
  void DeleteElement(TAvmObject* object, int64_t index);
  std::vector<TAvmValue> Elements(TAvmObject* object);

  // Calls.
  TAvmValue Call(const TAvmValue& function, const TAvmValue& self, std::span<const TAvmValue> args);
  TAvmValue CallMethod(const TAvmValue& target, const std::string& name, std::span<const TAvmValue> args);
  TAvmValue Construct(const TAvmValue& constructor, std::span<const TAvmValue> args);
  // A method of `super` (the constructor above for an empty name), called on the object it stands for.
  TAvmValue CallSuper(TAvmObject* super, const std::string& method, std::span<const TAvmValue> args);

  // Conversions.
  TAvmValue ValueOf(const TAvmValue& v);
  double ToNumber(const TAvmValue& v);
  std::string ToString(const TAvmValue& v);
  bool ToBoolean(const TAvmValue& v);
  TAvmObject* ToObject(const TAvmValue& v);
  std::string TypeOf(const TAvmValue& v);
  bool InstanceOf(const TAvmValue& v, TAvmObject* constructor);
  bool LooseEquals(const TAvmValue& a, const TAvmValue& b);
  // The operators `+` and `<` (or `>`) of version 5 on; a comparison gives undefined where NaN
  // takes part. Both convert their operands in their order.
  TAvmValue Add(const TAvmValue& x, const TAvmValue& y);
  TAvmValue Less(const TAvmValue& x, const TAvmValue& y, bool greater = false);
  bool StrictEquals(const TAvmValue& a, const TAvmValue& b);

  // Paths and clips.
  // The clip a target path names from `start` ("a.b", "/a/b", "../a", "_root.a"), or null.
  TMovieClip* ResolveTarget(TMovieClip* start, const std::string& path);
  // The object a path names from `start`, or null; `self` is what a leading "this" names.
  TAvmObject* WalkPath(TAvmObject* start, std::string_view path, const TAvmValue* self);
  TAvmValue TargetPathOf(TMovieClip& clip);
  std::string ClipPath(TMovieClip& clip);
  TMovieClip* ClipOf(const TAvmValue& v);
  // The clip a clip object stands for: its own while on the stage, else the one now at its path.
  std::shared_ptr<TMovieClip> LiveClip(TAvmObject* object);
  bool OnStage(TMovieClip& clip);  // it or its holders are not removed
  void ClipRemoved(TMovieClip& clip);  // remembers the paths of the clips leaving the stage
  TMovieClip* ChildNamed(TMovieClip& parent, const std::string& name);  // the lowest depth of that name
  TAvmObject* FieldNamed(TMovieClip& clip, const std::string& name);  // a text field of its display list
  void UpdateBoundFields();  // fields show their variables, and give their text to unset ones
  bool GetClipProperty(TMovieClip& clip, const std::string& name, TAvmValue& out);
  bool SetClipProperty(TMovieClip& clip, const std::string& name, const TAvmValue& value);
  TAvmValue GetPropertyByIndex(TMovieClip& clip, int index);
  void SetPropertyByIndex(TMovieClip& clip, int index, const TAvmValue& value);

  // Built-in objects, set up at start.
  TAvmObject* global = nullptr;
  TAvmObject *objectProto = nullptr, *functionProto = nullptr, *arrayProto = nullptr, *stringProto = nullptr;
  TAvmObject *numberProto = nullptr, *booleanProto = nullptr, *dateProto = nullptr, *clipProto = nullptr;
  TAvmObject *errorProto = nullptr, *arrayCtor = nullptr, *objectCtor = nullptr;
  TAvmObject* xmlNodeProto = nullptr;

  void Trace(const std::string& line);
  void AddInterval(TAvmObject* target, TAvmValue function, std::string method, double delay,
                   std::vector<TAvmValue> args, bool once, int id);
  int NextIntervalId() { return ++intervalIds_; }
  void ClearInterval(int id);
  // A call that comes once the frame's scripts are done, as a request that fails at once answers:
  // the player makes these calls at the end of each frame.
  void AfterFrame(TAvmObject* target, std::string method, std::vector<TAvmValue> args);
  void RunAfterFrame();
  void ClearTimers(TAvmObject* target, std::string_view method);  // every one calling that method
  TAvmActivation* Current() { return current_; }
  std::string Lower(std::string_view text) const;
  size_t TextLength(const std::string& text) const;

  TAvmValue CallScript(TAvmObject* function, const TAvmValue& self, std::span<const TAvmValue> args,
                       TAvmObject* holder);
  TAvmObject* NewClass(const char* name, TAvmNative ctor, TAvmNative construct, TAvmObject* prototype);
  TAvmObject* Package(const char* name);
  struct TNamedNative {
    const char* name;
    TAvmNative native;
  };
  // A class NAME of `package` whose prototype holds these methods; gives the constructor.
  TAvmObject* NewClassIn(TAvmObject* package, const char* name, TAvmNative construct,
                         std::initializer_list<TNamedNative> methods, uint16_t methodFlags = kDontEnum);  // _global.flash.NAME, made on first use

private:
  void RunTopLevel(TMovieClip& clip, const std::function<void()>& run);
  void Mark(TAvmObject* object);
  void Mark(const TAvmValue& value) { if (value.object) Mark(value.object); }
  void MarkClips(TMovieClip& clip);

  struct TInterval {
    int id = 0;
    TAvmObject* target = nullptr;
    TAvmValue function;
    std::string method;
    double delay = 0, next = 0;
    std::vector<TAvmValue> args;
    bool once = false;
  };

  TSwfPlayer& player_;
  int version_;
  std::vector<std::unique_ptr<TAvmObject>> heap_;
  size_t allocatedSinceCollect_ = 0;
  std::vector<TAvmValue> stack_;
  TAvmActivation* current_ = nullptr;
  int callDepth_ = 0;
  int setterDepth_ = 0;
  long long actionsLeft_ = 0;
  bool inScript_ = false;  // between the start and the end of a top-level run
  std::chrono::steady_clock::time_point scriptStart_, movieStart_;
  std::vector<TInterval> intervals_;
  std::vector<TInterval> afterFrame_;
  int intervalIds_ = 0;
  friend TAvmValue RunScriptBody(TAvm1& m, TAvmActivation& a);
  friend void CountAction(TAvm1& m);
  void CountElementStep();
  friend std::vector<TAvmValue>& MachineStack(TAvm1& m);
};

// Runs code of one activation to its end or to a Return; defined by the interpreter.
TAvmValue RunScriptBody(TAvm1& m, TAvmActivation& a);
