#pragma once
// Objects of the script machine: properties in creation order with their flags, getters and
// setters, boxed primitives, functions and the link to a movie clip. An array keeps its elements
// as ordinary properties named "0", "1", ... and a length of its own beside them.
#include "Avm1Value.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

class TAvm1;
class TMovieClip;

enum TAvmPropertyFlag : uint16_t { kDontEnum = 1, kDontDelete = 2, kReadOnly = 4 };

struct TAvmProperty {
  std::string name;
  TAvmValue value;
  TAvmObject* getter = nullptr;
  TAvmObject* setter = nullptr;
  uint16_t flags = 0;
  bool deleted = false;

  // Flag bits that hide a property from movies older than a version (ASSetPropFlags).
  bool VisibleIn(int version) const;
};

enum class TAvmClass : uint8_t { Object, Function, Array, String, Number, Boolean, Date, Clip, Error, Sound };

// A built-in method: `self` is the value the method was called on.
using TAvmNative = TAvmValue (*)(TAvm1& m, const TAvmValue& self, std::span<const TAvmValue> args);

struct TAvmScript {
  std::shared_ptr<const std::vector<uint8_t>> code;
  size_t begin = 0, end = 0;
  std::shared_ptr<const std::vector<std::string>> pool;
};

struct TAvmFunction {
  TAvmNative native = nullptr;
  TAvmNative construct = nullptr;  // `new` of a built-in class, when it differs from a call
  TAvmScript body;
  std::string name;
  std::vector<std::pair<uint8_t, std::string>> params;  // register (DefineFunction2) and name
  bool version2 = false;
  uint8_t registerCount = 0;
  uint16_t flags = 0;  // DefineFunction2 preload and suppress flags
  int swfVersion = 0;
  std::vector<TAvmObject*> scope;  // the scope chain where the function was defined
  std::weak_ptr<TMovieClip> base;  // the timeline that defined it
};

// What a built-in class keeps beside an object's properties (an XML node's tree, a text
// format's fields); the objects it refers to are reported to the collector.
struct TAvmHostData {
  virtual ~TAvmHostData() = default;
  virtual void ForEachObject(const std::function<void(TAvmObject*)>&) const {}
};

// A watcher set by Object.watch: called with (name, old value, new value, userData) before a set.
struct TAvmWatch {
  std::string key;
  TAvmValue callback, userData;
  int depth = 0;  // calls of it running now
};

struct TAvmObject {
  TAvmClass kind = TAvmClass::Object;
  TAvmObject* proto = nullptr;
  std::unique_ptr<TAvmValue> protoValue;  // a __proto__ set to no object: read back, never searched
  bool caseless = false;
  bool marked = false;
  std::vector<TAvmProperty> properties;
  std::unordered_map<std::string, uint32_t> index;
  size_t deleted = 0;
  int32_t length = 0;  // Array: may differ from its elements (holes, `new Array(-1)`)
  TAvmValue primitive;  // String, Number, Boolean, Date
  std::unique_ptr<TAvmFunction> function;
  std::weak_ptr<TMovieClip> clip;
  std::string clipPath;  // where its clip was when the object was made: once that clip is gone, a clip found there stands in for it
  std::vector<TAvmObject*> interfaces;  // classes named by `implements`
  std::vector<TAvmWatch> watchers;
  TAvmObject* superOf = nullptr;  // `super`: the prototype whose parent it stands for; `this` in primitive
  std::unique_ptr<TAvmHostData> host;

  TAvmProperty* FindOwn(std::string_view name);
  // Adds or overwrites an own property; a new one goes to the end of the creation order.
  TAvmProperty& SetOwn(std::string_view name, TAvmValue value, uint16_t flags = 0);
  bool DeleteOwn(std::string_view name);
  std::string Key(std::string_view name) const;
  // Array: its elements become `values` (at most kMaxArrayElements), the length their count.
  void AssignElements(std::span<const TAvmValue> values);
};

// Array index of a property name: canonical decimal digits up to 2^31 - 2, or -1.
int64_t ArrayIndex(std::string_view name);
// The most elements a method of Array walks or makes: a longer array is handled as far as this.
constexpr size_t kMaxArrayElements = size_t(1) << 22;
