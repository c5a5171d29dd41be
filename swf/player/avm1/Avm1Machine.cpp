/*
 * Implements the script machine's objects, property access, calls, conversions, timers and memory.
 * Outside events enter through RunTopLevel, which sets the action and time budget and stops
 * uncaught throws and aborts; calls then reach CallScript, which builds an activation and hands it
 * to RunScriptBody. Property access and conversions can call back into scripts through getters,
 * setters, watchers, valueOf and toString, so iterators and references into lists may go stale
 * across them. Objects are owned by heap_ and passed as raw pointers; CollectGarbage does not mark
 * activations and must run while none is current. Many rules depend on version_.
 */
#include "Avm1Builtins.h"
#include "Avm1Machine.h"

#include "Avm1Case.h"
#include "SwfPlayer.h"

#include <algorithm>
#include <cmath>
#include <unordered_set>

// The version must be set before the builtins are installed, since NewObject reads it to decide
// whether names are caseless.
TAvm1::TAvm1(TSwfPlayer& player, int version) : player_(player), version_(version) {
  movieStart_ = std::chrono::steady_clock::now();
  InstallBuiltins(*this);
}

TAvm1::~TAvm1() = default;

std::string TAvm1::Lower(std::string_view text) const { return CaselessKey(text); }

// Text of movies below version 6 is in a code page and is converted here; later text passes
// unchanged.
void TAvm1::Trace(const std::string& line) {
  if (output) output(version_ < 6 ? CodePageToUtf8(line) : line);
}

// Length in UTF-16 units from SWF 6 on, in bytes before.
size_t TAvm1::TextLength(const std::string& text) const {
  if (version_ < 6) return text.size();
  size_t n = 0;
  // Counts UTF-8 lead bytes and skips continuation bytes (10xxxxxx). A lead from 0xF0 on starts a
  // character that needs a surrogate pair and counts 2: C3 A9 adds 1, F0 9F 98 80 adds 2.
  for (unsigned char c : text) n += (c & 0xC0) != 0x80 ? (c >= 0xF0 ? 2 : 1) : 0;
  return n;
}

// The heap owns the object; the pointer returned stays good until a collection finds the object
// unreachable.
TAvmObject* TAvm1::NewObject(TAvmObject* proto, TAvmClass kind) {
  // A full heap ends the running scripts instead of returning null, so callers need not test the
  // result.
  if (heap_.size() >= kMaxObjects) throw TAvmAbort{};
  auto object = std::make_unique<TAvmObject>();
  object->kind = kind;
  object->proto = proto;
  object->caseless = version_ < 7;
  heap_.push_back(std::move(object));
  ++allocatedSinceCollect_;
  // The heap holds unique_ptrs, so its growth moves the pointers and not the objects, and earlier
  // raw pointers stay valid.
  return heap_.back().get();
}

// A function with `construct` makes its own object when Construct is called on it; without one,
// Construct makes the object and passes it as `this`.
TAvmObject* TAvm1::NewNative(TAvmNative native, TAvmNative construct, TAvmObject* prototype) {
  TAvmObject* f = NewObject(functionProto, TAvmClass::Function);
  f->function = std::make_unique<TAvmFunction>();
  f->function->native = native;
  f->function->construct = construct;
  // Links function and prototype both ways, as script classes are, hidden from for-in and
  // protected from delete.
  if (prototype) {
    f->SetOwn("prototype", prototype, kDontEnum | kDontDelete);
    prototype->SetOwn("constructor", f, kDontEnum | kDontDelete);
  }
  return f;
}

// A property that this version may not see counts as absent, so the search goes on up the chain.
// Set uses FindOwn instead, because it has to replace such a property.
TAvmProperty* TAvm1::FindVisible(TAvmObject* object, std::string_view name) {
  TAvmProperty* p = object->FindOwn(name);
  return p && p->VisibleIn(version_) ? p : nullptr;
}

void TAvm1::Define(TAvmObject* object, const char* name, TAvmNative native, uint16_t flags) {
  object->SetOwn(name, NewNative(native), flags);
}

TAvmObject* TAvm1::NewError(const std::string& message) {
  TAvmObject* e = NewObject(errorProto);
  e->SetOwn("message", message);
  return e;
}

// --- properties ---------------------------------------------------------------------------------

namespace {

// __proto__ names the prototype link, in any case where names are caseless.
bool IsProtoName(const TAvmObject* object, const std::string& name) {
  // The length test turns away most names before any comparison.
  return name.size() == 9 && (name == "__proto__" || (object->caseless && CaselessEqual(name, "__proto__")));
}

}  // namespace

// Walks the prototype chain from `object`. `self` is what a getter sees as `this`; it differs from
// `object` when a primitive is read through its shared prototype, as GetMember does.
TAvmValue TAvm1::Get(TAvmObject* object, const std::string& name, const TAvmValue* self) {
  if (IsProtoName(object, name)) {
    if (object->superOf) {  // super stands for the parent prototype: its link is that one's
      TAvmObject* parent = object->superOf->proto;
      return parent && parent->proto ? TAvmValue(parent->proto) : TAvmValue();
    }
    // A value that is no object cannot be a link; Set keeps it in protoValue so that it reads
    // back.
    return object->proto ? TAvmValue(object->proto) : object->protoValue ? *object->protoValue : TAvmValue();
  }
  TAvmValue thisValue = self ? *self : TAvmValue(object);
  int depth = 0;
  for (TAvmObject* o = object; o && depth < 256; o = o->proto, ++depth) {
    TAvmProperty* p = FindVisible(o, name);
    // An array's length is kept outside its properties, so a stored property named length wins
    // over it. The test at each level lets an object that inherits from an array see that length.
    if (!p && o->kind == TAvmClass::Array && name == "length") return double(o->length);
    if (p) {
      if (p->getter) return Call(p->getter, thisValue, {});
      // A property with a setter and no getter reads as undefined and still hides the ones further
      // up.
      if (p->setter) return TAvmValue();
      return p->value;
    }
    // Stored properties come first; the clip's built-in ones are asked for when this level has
    // none of that name.
    if (o->kind == TAvmClass::Clip) {
      TAvmValue out;
      if (auto clip = LiveClip(o); clip && GetClipProperty(*clip, name, out)) return out;
    }
  }
  if (depth >= 256) throw TAvmAbort{};  // a prototype chain without end ends the script
  return TAvmValue();
}

// Searches as Get does but calls no getter stored on a property. An endless chain gives false
// here, where Get aborts.
bool TAvm1::Has(TAvmObject* object, const std::string& name) {
  if (IsProtoName(object, name)) return object->proto || object->protoValue;
  int depth = 0;
  for (TAvmObject* o = object; o && depth < 256; o = o->proto, ++depth) {
    if (o->kind == TAvmClass::Array && name == "length") return true;
    if (FindVisible(o, name)) return true;
    if (o->kind == TAvmClass::Clip) {
      TAvmValue out;
      if (auto clip = LiveClip(o); clip && GetClipProperty(*clip, name, out)) return true;
    }
  }
  return false;
}

// The order of steps matters: the prototype link, array length, watchers, clip properties, then
// accessors on the chain, and last a plain property on the object itself.
void TAvm1::Set(TAvmObject* object, const std::string& name, TAvmValue value, const TAvmValue* self) {
  if (IsProtoName(object, name)) {
    if (!object->watchers.empty()) value = Watched(object, name, std::move(value));
    // The link is read from value before the next line moves it. Setting 5 clears the link and
    // keeps 5 in protoValue; setting undefined clears both.
    object->proto = value.IsObject() ? value.object : nullptr;
    object->protoValue = value.IsObject() || value.IsUndefined() ? nullptr : std::make_unique<TAvmValue>(std::move(value));
    return;
  }
  if (object->kind == TAvmClass::Array) {
    if (name == "length" && !object->FindOwn(name)) return SetArrayLength(object, ToNumber(value));
    // Storing at an index past the end grows the array: index 7 with length 3 gives length 8.
    if (int64_t i = ArrayIndex(name); i >= object->length) object->length = int32_t(i + 1);
  }
  // Watchers run before clip properties are tried, so they see those sets too. The clip is looked
  // up after this call, as the callback may have removed it.
  if (!object->watchers.empty()) value = Watched(object, name, std::move(value));
  if (object->kind == TAvmClass::Clip && !object->FindOwn(name))
    if (auto clip = LiveClip(object); clip && SetClipProperty(*clip, name, value)) return;
  TAvmValue thisValue = self ? *self : TAvmValue(object);
  int depth = 0;
  // Looks along the chain for an accessor that must take the value instead of the object.
  for (TAvmObject* o = object; o && depth < 256; o = o->proto, ++depth) {
    TAvmProperty* p = o->FindOwn(name);
    if (!p) continue;
    if (!p->VisibleIn(version_)) {
      // A hidden property further up is passed over; one on the object itself is replaced whole,
      // which drops its old flags.
      if (o != object) continue;
      *p = {p->name, std::move(value)};
      return;
    }
    if (p->setter) {
      // Setters nest at most kMaxSetterDepth deep: a deeper set does nothing, and the scripts go on.
      if (setterDepth_ >= kMaxSetterDepth) return;
      TAvmValue arg[] = {std::move(value)};
      ++setterDepth_;
      // Gives the level back even when the setter throws.
      struct TLeave {
        int& depth;
        ~TLeave() { --depth; }
      } leave{setterDepth_};
      Call(p->setter, thisValue, arg);
      return;
    }
    // A getter without a setter makes the property read-only, and the set is dropped silently.
    if (p->getter) return;
    if (o == object) {
      // Writing to a read-only property is ignored without an error.
      if (!(p->flags & kReadOnly)) p->value = std::move(value);
      return;
    }
    // An inherited plain value ends the search and is not changed; the object gets a property of
    // its own that hides it.
    break;
  }
  object->SetOwn(name, std::move(value));
}

// Runs the watcher of `name`, if any: its result is the value stored (undefined when it throws).
// The old value it sees is a plain value found through the prototype chain, not a getter's.
// Each watcher nests at most kMaxWatchDepth deep; deeper sets store their value directly.
TAvmValue TAvm1::Watched(TAvmObject* object, const std::string& name, TAvmValue value) {
  std::string key = object->Key(name);
  // Looked up afresh each time, because the callback may add or remove watchers and leave an
  // iterator dangling.
  auto findWatch = [&] { return std::find_if(object->watchers.begin(), object->watchers.end(), [&](auto& w) { return w.key == key; }); };
  auto it = findWatch();
  if (it == object->watchers.end() || it->depth >= kMaxWatchDepth) return value;
  // A copy, so callback and user data outlive a callback that removes its own watcher.
  TAvmWatch watch = *it;
  TAvmValue old;
  int depth = 0;
  for (TAvmObject* o = object; o && depth < 256; o = o->proto, ++depth)
    if (TAvmProperty* p = FindVisible(o, name)) {
      if (!p->getter && !p->setter) old = p->value;
      break;
    }
  TAvmValue args[] = {name, old, std::move(value), watch.userData};
  // The iterator is still good here, since no script has run since it was found.
  ++it->depth;
  struct TDepth {
    decltype(findWatch)& find;
    TAvmObject* object;
    // The watcher may be gone by now, or replaced by a new one whose depth is 0; the tests keep
    // the count from going below zero.
    ~TDepth() { if (auto w = find(); w != object->watchers.end() && w->depth > 0) --w->depth; }
  } guard{findWatch, object};
  try {
    return Call(watch.callback, object, args);
  } catch (TAvmThrow&) {
    // Stores undefined unless the object's own property is an accessor, then lets the throw go on
    // to the script.
    if (TAvmProperty* p = FindVisible(object, name); !p || (!p->getter && !p->setter)) object->SetOwn(name, TAvmValue());
    throw;
  }
}

// Primitives are read through their shared prototype with the primitive as `this`, so no wrapper
// object is made. Undefined and null give undefined and no error.
TAvmValue TAvm1::GetMember(const TAvmValue& target, const std::string& name) {
  switch (target.type) {
    case TAvmType::Object: return Get(target.object, name);
    case TAvmType::String:
      if (name == "length") return double(TextLength(target.text));
      return Get(stringProto, name, &target);
    case TAvmType::Number: return Get(numberProto, name, &target);
    case TAvmType::Boolean: return Get(booleanProto, name, &target);
    default: return TAvmValue();
  }
}

void TAvm1::SetMember(const TAvmValue& target, const std::string& name, TAvmValue value) {
  // Setting a member on a primitive does nothing.
  if (target.IsObject()) Set(target.object, name, std::move(value));
}

bool TAvm1::DeleteMember(TAvmObject* object, const std::string& name) {
  // Deleting the prototype link cuts the chain and forgets a kept plain value; it counts as a
  // success even when there was none.
  if (IsProtoName(object, name)) {
    object->proto = nullptr;
    object->protoValue.reset();
    return true;
  }
  return object->DeleteOwn(name);
}

// Own and inherited enumerable names in the order for-in gives them: the prototype's first
// (those the object does not hide by a name of its own), then the object's own, the newest first.
std::vector<std::string> TAvm1::EnumerableNames(TAvmObject* object) {
  std::vector<TAvmObject*> chain;
  // The cap of 256 levels ends a circular chain; the names found so far are still given.
  for (TAvmObject* o = object; o && chain.size() < 256; o = o->proto) chain.push_back(o);
  std::vector<std::string> names;
  for (auto level = chain.rbegin(); level != chain.rend(); ++level) {
    TAvmObject* o = *level;
    std::vector<std::string> own;
    // Holds this level's names, the non-enumerable ones too, because those also hide inherited
    // names.
    std::unordered_set<std::string> hidden;
    for (size_t i = o->properties.size(); i-- > 0;) {
      const TAvmProperty& p = o->properties[i];
      if (p.deleted) continue;
      hidden.insert(o->Key(p.name));
      if (!(p.flags & kDontEnum)) own.push_back(p.name);
    }
    // Named child clips follow the stored properties, from the back of the display list. The
    // insert into `hidden` keeps out a child whose name is already taken at this level.
    if (o->kind == TAvmClass::Clip)
      if (auto clip = LiveClip(o))
        for (auto it = clip->displayList.rbegin(); it != clip->displayList.rend(); ++it)
          if (it->second.clip && !it->second.name.empty() && hidden.insert(o->Key(it->second.name)).second)
            own.push_back(it->second.name);
    // With a prototype given a then b, and an object given b then c: the prototype level leaves b,
    // a; b is struck out here, and c, b are appended, so the result is a, c, b.
    std::erase_if(names, [&](const std::string& name) { return hidden.count(o->Key(name)) > 0; });
    names.insert(names.end(), own.begin(), own.end());
  }
  return names;
}

// --- calls ----------------------------------------------------------------------------------------

namespace {
// One more level of nested calls, refused past the depth limit (the scripts in progress end) and
// given back on leaving.
class TCallLevel {
 public:
  explicit TCallLevel(int& depth) : depth_(depth) {
    // Thrown before the count goes up, so the count stays balanced although the destructor does
    // not run.
    if (depth_ >= kMaxCallDepth) throw TAvmAbort{};
    ++depth_;
  }
  ~TCallLevel() { --depth_; }
  TCallLevel(const TCallLevel&) = delete;
  TCallLevel& operator=(const TCallLevel&) = delete;

 private:
  int& depth_;
};
}  // namespace

// Calling something that is no function gives undefined and raises nothing. Natives are counted
// against the depth limit here, script functions inside CallScript.
TAvmValue TAvm1::Call(const TAvmValue& function, const TAvmValue& self, std::span<const TAvmValue> args) {
  if (!function.IsObject() || !function.object->function) return TAvmValue();
  TAvmObject* f = function.object;
  if (f->function->native) {
    TCallLevel level(callDepth_);
    return f->function->native(*this, self, args);
  }
  // A plain call does not know where the function was found, so `super` is based on the prototype
  // of `this`.
  TAvmObject* holder = self.IsObject() ? self.object->proto : nullptr;
  return CallScript(f, self, args, holder);
}

TAvmValue TAvm1::CallMethod(const TAvmValue& target, const std::string& name, std::span<const TAvmValue> args) {
  if (name.empty()) return Call(target, TAvmValue(), args);  // no name: the target itself is called
  TAvmValue f = GetMember(target, name);
  if (!f.IsObject() || !f.object->function) return TAvmValue();
  // Natives take no holder, so the search below is left out for them.
  if (f.object->function->native) return Call(f, target, args);
  // The holder is the object of the chain the method came from: `super` starts above it.
  TAvmObject* holder = nullptr;
  if (target.IsObject()) {
    int depth = 0;
    for (TAvmObject* o = target.object; o && depth < 256; o = o->proto, ++depth)
      if (o->FindOwn(name)) {
        holder = o;
        break;
      }
    // A method stored on the object itself is treated as if it came from the object's prototype,
    // the same base that Call uses.
    if (holder == target.object) holder = target.object->proto;
  }
  return CallScript(f.object, target, args, holder);
}

// Serves calls on the `super` object that CallScript makes: its primitive holds `this` and its
// superOf the holder. An empty method name stands for super(...), the parent constructor.
TAvmValue TAvm1::CallSuper(TAvmObject* super, const std::string& method, std::span<const TAvmValue> args) {
  TAvmValue self = super->primitive;
  if (method.empty()) {
    TAvmValue ctor = Get(super->superOf, "__constructor__");
    if (!ctor.IsObject() || !ctor.object->function) return TAvmValue();
    if (ctor.object->function->native) return Call(ctor, self, args);
    // The holder moves up one level, so that a super(...) inside the parent constructor reaches
    // the grandparent and not the parent again.
    return CallScript(ctor.object, self, args, super->superOf->proto);
  }
  TAvmObject* start = super->superOf->proto;
  if (!start) return TAvmValue();
  // The search starts above the holder, but getters still get the real `this`.
  TAvmValue f = Get(start, method, &self);
  TAvmObject* holder = start;
  for (int d = 0; holder && d < 256 && !holder->FindOwn(method); ++d) holder = holder->proto;
  if (!f.IsObject() || !f.object->function) return TAvmValue();
  if (f.object->function->native) return Call(f, self, args);
  return CallScript(f.object, self, args, holder ? holder->proto : nullptr);
}

TAvmValue TAvm1::Construct(const TAvmValue& constructor, std::span<const TAvmValue> args) {
  if (!constructor.IsObject() || !constructor.object->function) return TAvmValue();
  TAvmObject* ctor = constructor.object;
  // These constructors make and return their own object, so no plain one is prepared.
  if (ctor->function->construct) return ctor->function->construct(*this, TAvmValue(), args);
  TAvmValue prototype = Get(ctor, "prototype");
  // A constructor whose prototype is no object gives an instance of the plain object prototype.
  TAvmObject* object = NewObject(prototype.IsObject() ? prototype.object : objectProto);
  // CallSuper reads this name to find the constructor to run; for-in does not show it.
  object->SetOwn("__constructor__", ctor, kDontEnum);
  if (version_ < 6) object->SetOwn("constructor", ctor, kDontEnum);
  TAvmValue self(object);
  if (ctor->function->native) {
    TAvmValue result = Call(constructor, self, args);
    // A native may answer with another object, which then replaces the new one.
    return result.IsObject() ? result : self;
  }
  // What a script constructor returns is dropped; `new` gives the object made above.
  CallScript(ctor, self, args, object->proto);
  return self;
}

// --- conversions ------------------------------------------------------------------------------------

// The value a comparison or a number conversion sees: what valueOf gives (undefined when there is
// none); a clip stands for itself.
TAvmValue TAvm1::ValueOf(const TAvmValue& v) {
  if (!v.IsObject() || v.object->kind == TAvmClass::Clip) return v;
  return CallMethod(v, "valueOf", {});
}

// Each operand's valueOf (a Date's toString from version 6) is called once, the second operand's
// first. Text on either side joins the two as text, else they add as numbers; an operand whose
// valueOf gave an object is converted anew from itself.
TAvmValue TAvm1::Add(const TAvmValue& x, const TAvmValue& y) {
  auto operand = [this](const TAvmValue& v) {
    if (v.IsObject() && v.object->kind == TAvmClass::Date && Version() >= 6) return CallMethod(v, "toString", {});
    return ValueOf(v);
  };
  TAvmValue b = operand(y), a = operand(x);
  // When valueOf gave an object, the original operand is used, so the later conversion starts from
  // it and not from that result.
  const TAvmValue& left = a.IsObject() ? x : a;
  const TAvmValue& right = b.IsObject() ? y : b;
  if (a.IsString() || b.IsString()) {
    // The left side is converted in its own statement because C++ leaves the order within one
    // expression open, and toString may run script code.
    std::string text = ToString(left);
    return text + ToString(right);
  }
  double n = ToNumber(left);
  return n + ToNumber(right);
}

// An object whose valueOf gives no primitive (a plain {}) is less and greater than nothing.
TAvmValue TAvm1::Less(const TAvmValue& x, const TAvmValue& y, bool greater) {
  auto unordered = [](const TAvmValue& v) { return v.IsObject() && v.object->kind != TAvmClass::Clip; };
  TAvmValue a = ValueOf(x);
  // Gives false before y is converted, so y's valueOf is not called in this case.
  if (unordered(a)) return false;
  TAvmValue b = ValueOf(y);
  if (unordered(b)) return false;
  // Swapped after both conversions, so valueOf runs on x first for Greater too.
  if (greater) std::swap(a, b);
  // Two texts compare byte by byte, so "10" is less than "9"; with a number on either side the
  // comparison is numeric.
  if (a.IsString() && b.IsString()) return a.text < b.text;
  double u = ToNumber(a), v = ToNumber(b);
  // An operand that is NaN gives undefined, not false, which scripts can tell apart.
  if (std::isnan(u) || std::isnan(v)) return TAvmValue();
  return u < v;
}

double TAvm1::ToNumber(const TAvmValue& v) {
  switch (v.type) {
    case TAvmType::Undefined:
    // The same missing variable counts as 0 in version 6 and as NaN in version 7, so arithmetic on
    // it turns out differently.
    case TAvmType::Null: return Version() >= 7 ? NAN : 0;
    case TAvmType::Boolean: return v.boolean ? 1 : 0;
    case TAvmType::Number: return v.number;
    case TAvmType::String: return TextToNumber(v.text, Version());
    case TAvmType::Object: {
      TAvmValue p = ValueOf(v);
      if (!p.IsObject()) return ToNumber(p);
      // Reached when valueOf gives an object, as a clip does by standing for itself. Below version
      // 5 its text is read as a number, later the result is NaN.
      return Version() < 5 ? TextToNumber(ToString(v), Version()) : NAN;
    }
  }
  return NAN;
}

std::string TAvm1::ToString(const TAvmValue& v) {
  switch (v.type) {
    case TAvmType::Undefined: return Version() >= 7 ? "undefined" : "";
    case TAvmType::Null: return "null";
    case TAvmType::Boolean:
      if (Version() < 5) return v.boolean ? "1" : "0";
      return v.boolean ? "true" : "false";
    case TAvmType::Number: return NumberToText(v.number);
    case TAvmType::String: return v.text;
    case TAvmType::Object: {
      if (v.object->kind == TAvmClass::Clip) {
        // A clip that is gone reads as empty text.
        auto clip = LiveClip(v.object);
        return clip ? ClipPath(*clip) : "";
      }
      // What toString gives; an object without one, or whose toString gives no primitive, reads as
      // its type. `super` converts through the methods above it.
      TAvmValue p = v.object->superOf ? CallSuper(v.object, "toString", {}) : CallMethod(v, "toString", {});
      // A toString that gives null reads as "null", but undefined falls through to the type name,
      // the same as having no toString. The recursion ends here, since p is no object.
      if (!p.IsObject() && !p.IsUndefined()) return ToString(p);
      return v.object->function ? "[type Function]" : "[type Object]";
    }
  }
  return "";
}

bool TAvm1::ToBoolean(const TAvmValue& v) {
  switch (v.type) {
    case TAvmType::Undefined:
    case TAvmType::Null: return false;
    case TAvmType::Boolean: return v.boolean;
    case TAvmType::Number: return v.number != 0 && !std::isnan(v.number);
    case TAvmType::String: {
      // From version 7 on text is true when it is not empty, before that when its number is
      // neither 0 nor NaN: "0" is true in 7 and false in 6.
      if (Version() >= 7) return !v.text.empty();
      double n = TextToNumber(v.text, Version());
      return n != 0 && !std::isnan(n);
    }
    case TAvmType::Object: return true;
  }
  return false;
}

// Wraps a primitive in a new object at each call, so properties set on one wrapper do not show on
// the next. Undefined and null give nullptr, which the caller must test for.
TAvmObject* TAvm1::ToObject(const TAvmValue& v) {
  switch (v.type) {
    case TAvmType::Object: return v.object;
    case TAvmType::String: {
      TAvmObject* o = NewObject(stringProto, TAvmClass::String);
      o->primitive = v;
      // The length is stored once, which suffices because the wrapped text is a copy.
      o->SetOwn("length", double(TextLength(v.text)), kDontEnum | kDontDelete);
      return o;
    }
    case TAvmType::Number: {
      TAvmObject* o = NewObject(numberProto, TAvmClass::Number);
      o->primitive = v;
      return o;
    }
    case TAvmType::Boolean: {
      TAvmObject* o = NewObject(booleanProto, TAvmClass::Boolean);
      o->primitive = v;
      return o;
    }
    default: return nullptr;
  }
}

std::string TAvm1::TypeOf(const TAvmValue& v) {
  switch (v.type) {
    case TAvmType::Undefined: return "undefined";
    case TAvmType::Null: return "null";
    case TAvmType::Boolean: return "boolean";
    case TAvmType::Number: return "number";
    case TAvmType::String: return "string";
    case TAvmType::Object:
      if (v.object->kind == TAvmClass::Clip) {
        auto clip = LiveClip(v.object);
        // Buttons share the clip kind but report "object"; a clip that is gone still reports
        // "movieclip".
        return clip && player_.DisplayOf(*clip).kind == TCharacterKind::Button ? "object" : "movieclip";
      }
      return v.object->function ? "function" : "object";
  }
  return "undefined";
}

bool TAvm1::InstanceOf(const TAvmValue& v, TAvmObject* constructor) {
  if (!v.IsObject() || !constructor) return false;
  TAvmValue prototype = Get(constructor, "prototype");
  if (!prototype.IsObject()) return false;
  int depth = 0;
  // Starts at the prototype, since an object is no instance by being the prototype itself. At each
  // level the interface list is compared with the constructor, not with its prototype.
  for (TAvmObject* o = v.object->proto; o && depth < 256; o = o->proto, ++depth) {
    if (o == prototype.object) return true;
    for (TAvmObject* i : o->interfaces)
      if (i == constructor) return true;
  }
  return false;
}

// Before version 7 NaN equals NaN.
bool TAvm1::StrictEquals(const TAvmValue& a, const TAvmValue& b) {
  // No conversion takes place here, so undefined and null differ although LooseEquals holds them
  // equal.
  if (a.type != b.type) return false;
  switch (a.type) {
    case TAvmType::Undefined:
    case TAvmType::Null: return true;
    case TAvmType::Boolean: return a.boolean == b.boolean;
    case TAvmType::Number: return a.number == b.number || (Version() < 7 && std::isnan(a.number) && std::isnan(b.number));
    case TAvmType::String: return a.text == b.text;
    case TAvmType::Object: return a.object == b.object;
  }
  return false;
}

// Objects meet primitives through valueOf; in version 5 two objects, or an object and undefined,
// compare by what valueOf gives too.
bool TAvm1::LooseEquals(const TAvmValue& a, const TAvmValue& b) {
  // Equal types need no conversion. The exception is two different objects below version 6, which
  // go on to be compared by valueOf.
  if (a.type == b.type && !(Version() < 6 && a.IsObject() && a.object != b.object)) return StrictEquals(a, b);
  if (a.IsNullish() && b.IsNullish()) return true;
  if (a.IsObject() && b.IsObject()) {
    TAvmValue x = ValueOf(a), y = ValueOf(b);
    // Two primitives are compared by the loose rules again; otherwise the pointers decide.
    return !x.IsObject() && !y.IsObject() ? LooseEquals(x, y) : x.object == y.object;
  }
  if (Version() < 6 && (a.IsNullish() || b.IsNullish())) {
    TAvmValue x = a.IsObject() ? ValueOf(a) : a, y = b.IsObject() ? ValueOf(b) : b;
    // Below version 6 an object equals undefined or null when its valueOf gives one of them.
    return x.IsNullish() && y.IsNullish();
  }
  if (a.IsNullish() || b.IsNullish()) return false;
  // Booleans become numbers and the rules start again: true == "1" turns into 1 == "1" and holds.
  if (a.type == TAvmType::Boolean) return LooseEquals(a.boolean ? 1.0 : 0.0, b);
  if (b.type == TAvmType::Boolean) return LooseEquals(a, b.boolean ? 1.0 : 0.0);
  // Text that reads as no number equals nothing, not even NaN.
  auto number = [this](const std::string& text) { double n = TextToNumber(text, Version()); return std::isnan(n) ? TAvmValue() : TAvmValue(n); };
  // Text that is no number becomes undefined, and a number against undefined is false in the
  // nullish tests above.
  if (a.IsNumber() && b.IsString()) return LooseEquals(a, number(b.text));
  if (a.IsString() && b.IsNumber()) return LooseEquals(number(a.text), b);
  if (a.IsObject()) {
    TAvmValue p = ValueOf(a);
    return !p.IsObject() && LooseEquals(p, b);
  }
  // By now b is the object, because the pairs of primitives were settled above.
  TAvmValue p = ValueOf(b);
  return !p.IsObject() && LooseEquals(a, p);
}

// --- timers and memory --------------------------------------------------------------------------------

double TAvm1::Now() const { return player_.ScriptTime(); }

void TAvm1::AddInterval(TAvmObject* target, TAvmValue function, std::string method, double delay,
                        std::vector<TAvmValue> args, bool once, int id) {
  // Past this many timers a new one is dropped silently, which bounds a script that keeps adding
  // them.
  if (intervals_.size() >= 10000) return;
  // The floor of 10 ms also replaces NaN and infinite delays, which would make the due time
  // useless.
  if (!std::isfinite(delay) || delay < 10) delay = 10;
  intervals_.push_back({id, target, std::move(function), std::move(method), delay, Now() + delay, std::move(args), once});
}

void TAvm1::ClearInterval(int id) {
  // Marks the timer with id 0 instead of erasing it, because a callback may call this while
  // RunTimers walks the list. RunTimers erases the marked ones at its end.
  for (auto& t : intervals_)
    if (t.id == id) t.id = 0;
}

void TAvm1::RunTimers(double nowMs) {
  // Walks by index, as a callback may add timers and move the vector's storage.
  for (size_t i = 0; i < intervals_.size(); ++i) {
    if (intervals_[i].id == 0 || intervals_[i].next > nowMs) continue;
    // Works on a copy for the same reason; the list entry is updated before the call, so the
    // callback finds it already rescheduled or cleared.
    TInterval t = intervals_[i];
    // Counted from now and not from the missed due time, so a late timer fires once and does not
    // catch up: delay 100, due at 1000, run at 1250, next at 1350.
    intervals_[i].next = nowMs + t.delay;
    if (t.once) intervals_[i].id = 0;
    // Each timer is a top-level run of its own, so a throw in one does not keep the others from
    // running.
    RunTopLevel(*player_.RootClip(), [&] {
      if (t.target) CallMethod(TAvmValue(t.target), t.method, t.args);
      else Call(t.function, TAvmValue(), t.args);
    });
  }
  std::erase_if(intervals_, [](const TInterval& t) { return t.id == 0; });
}

// Queues a method call for RunAfterFrame. The queue is among the roots of CollectGarbage, so
// target and arguments live until then.
void TAvm1::AfterFrame(TAvmObject* target, std::string method, std::vector<TAvmValue> args) {
  TInterval call;
  call.target = target;
  call.method = std::move(method);
  call.args = std::move(args);
  afterFrame_.push_back(std::move(call));
}

// What the frame's scripts left on the stack, which they share, is gone for the next frame.
void TAvm1::RunAfterFrame() {
  if (!current_) stack_.clear();
  std::vector<TInterval> calls;
  // Swapped out first, so a call queued by one of these waits for the next run instead of growing
  // the list being walked.
  calls.swap(afterFrame_);
  for (auto& t : calls)
    RunTopLevel(*player_.RootClip(), [&] { CallMethod(TAvmValue(t.target), t.method, t.args); });
}

// Uses a work list instead of recursion, because a long chain of script objects would exhaust the
// native stack.
void TAvm1::Mark(TAvmObject* object) {
  std::vector<TAvmObject*> work{object};
  auto push = [&](TAvmObject* o) { if (o && !o->marked) work.push_back(o); };
  while (!work.empty()) {
    TAvmObject* o = work.back();
    work.pop_back();
    // An object can be queued several times before its first visit; this test also ends cycles.
    if (o->marked) continue;
    o->marked = true;
    push(o->proto);
    for (auto& p : o->properties) {
      push(p.value.object);
      push(p.getter);
      push(p.setter);
    }
    push(o->primitive.object);
    for (TAvmObject* i : o->interfaces) push(i);
    for (auto& w : o->watchers) {
      push(w.callback.object);
      push(w.userData.object);
    }
    push(o->superOf);
    // Native data attached to an object must report the script objects it holds, or they would be
    // freed while in use.
    if (o->host) o->host->ForEachObject(push);
    if (o->function)
      for (TAvmObject* s : o->function->scope) push(s);
  }
}

// Covers the clip's object, its text fields and its children at all depths, so objects on the
// display list stay alive without a script variable naming them.
void TAvm1::MarkClips(TMovieClip& clip) {
  if (clip.object) Mark(clip.object);
  for (auto& [depth, object] : clip.displayList) {
    if (object.clip) MarkClips(*object.clip);
    if (object.field && object.field->object) Mark(object.field->object);
  }
}

// Mark and sweep between frames, when no script runs; only when enough was allocated.
void TAvm1::CollectGarbage() {
  // Locals, registers and `this` of an activation are no roots, hence the test for a running
  // script. At least 20000 new objects are needed, or half the heap: a heap of 100000 waits for
  // 50000.
  if (current_ || allocatedSinceCollect_ < std::max<size_t>(20000, heap_.size() / 2)) return;
  allocatedSinceCollect_ = 0;
  for (auto& o : heap_) o->marked = false;
  for (TAvmObject* root : {global, objectProto, functionProto, arrayProto, stringProto, numberProto, booleanProto,
                           dateProto, clipProto, errorProto, xmlNodeProto})
    if (root) Mark(root);
  // The shared stack can still hold values between frames, until RunAfterFrame clears it.
  for (auto& v : stack_) Mark(v);
  for (auto* list : {&intervals_, &afterFrame_})
    for (auto& t : *list) {
      if (t.target) Mark(t.target);
      for (auto& a : t.args) Mark(a);
    }
  // AfterFrame stores no function, so the timers alone need this.
  for (auto& t : intervals_) {
    Mark(t.function);
  }
  player_.ForEachClip([this](TMovieClip& clip) { MarkClips(clip); });
  for (auto& [name, constructor] : player_.Classes())
    if (constructor) Mark(constructor);
  // Unmarked objects are freed even when they refer to each other, which reference counts could
  // not do.
  std::erase_if(heap_, [](const std::unique_ptr<TAvmObject>& o) { return !o->marked; });
}

// --- running code -------------------------------------------------------------------------------------

TAvmValue TAvm1::CallScript(TAvmObject* f, const TAvmValue& self, std::span<const TAvmValue> args, TAvmObject* holder) {
  // Checked before anything is built; the count itself goes up just before the body runs.
  if (callDepth_ >= kMaxCallDepth) throw TAvmAbort{};
  const TAvmFunction& fn = *f->function;
  TAvmActivation a;
  a.script = fn.body;
  a.version = std::max(fn.swfVersion, 5);  // functions of SWF 4 movies run by SWF 5 rules
  a.scope = fn.scope.empty() ? std::vector<TAvmObject*>{global} : fn.scope;
  // A function runs on the timeline that made it. Before version 6 (no closures), or once that
  // timeline is gone, it runs on the timeline of `this` when it is a clip, else of its caller.
  a.base = a.target = fn.base;
  auto maker = fn.base.lock();
  // `current_` is still the caller here, which makes its timeline available as the last resort.
  if (!maker || !OnStage(*maker) || fn.swfVersion < 6) {
    if (TMovieClip* clip = ClipOf(self)) a.base = a.target = clip->weak_from_this();
    else if (current_) a.base = a.target = current_->target;
    if (auto timeline = a.target.lock(); timeline && fn.swfVersion < 6) a.scope = {global, ClipObject(*timeline)};
  }
  // Index of the timeline in the scope chain, which ScopeAt redirects when that clip has left the
  // stage. It must be worked out before the locals are pushed, as they would make the size exceed
  // 1 in all cases.
  a.targetScope = a.scope.size() > 1 ? 1 : 0;
  a.locals = NewObject(nullptr);
  a.scope.push_back(a.locals);
  a.thisValue = self;
  a.callee = f;
  TAvmObject* arguments = NewArray(std::vector<TAvmValue>(args.begin(), args.end()));
  arguments->SetOwn("callee", f, kDontEnum);
  // A function called straight from a frame script has null here, since that activation has no
  // callee.
  arguments->SetOwn("caller", current_ && current_->callee ? TAvmValue(current_->callee) : TAvmValue::Null(), kDontEnum);
  TAvmObject* super = nullptr;
  // Packs the holder and `this` into one object, from which CallSuper takes both. Without a holder
  // there is no `super`.
  if (holder) {
    super = NewObject(nullptr);
    super->superOf = holder;
    super->primitive = self;
  }
  auto clip = a.base.lock();
  if (fn.version2) {
    // At least one register exists, so the numbering from 1 below holds even for a count of 0.
    a.registers.resize(std::max<size_t>(fn.registerCount, 1));
    size_t r = 1;
    // A flagged value takes the next free register, so the order of these calls is part of the
    // format. With the flags for this and root alone, this goes to 1 and root to 2.
    auto preload = [&](uint16_t flag, TAvmValue v) {
      if ((fn.flags & flag) && r < a.registers.size()) a.registers[r++] = std::move(v);
    };
    preload(kPreloadThisFlag, self);
    preload(kPreloadArgumentsFlag, arguments);
    // A flagged super takes its register even when there is none, so the values after it keep
    // their numbers.
    preload(kPreloadSuperFlag, super ? TAvmValue(super) : TAvmValue());
    preload(kPreloadRootFlag, ClipObject(*player_.RootClip()));
    // A root timeline has no _parent: it takes no register, so _global moves up into its place.
    if (clip && clip->parent) preload(kPreloadParentFlag, ClipObject(*clip->parent));
    preload(kPreloadGlobalFlag, global);
    // Neither preloaded nor suppressed: the value becomes a local variable.
    if (!(fn.flags & (kPreloadArgumentsFlag | kSuppressArgumentsFlag))) a.locals->SetOwn("arguments", arguments);
    if (!(fn.flags & (kPreloadSuperFlag | kSuppressSuperFlag)) && super) a.locals->SetOwn("super", super);
  } else {
    a.registers.resize(4);
    a.locals->SetOwn("arguments", arguments);
    if (super) a.locals->SetOwn("super", super);
  }
  for (size_t i = 0; i < fn.params.size(); ++i) {
    // Missing arguments become undefined; extra ones are reachable through `arguments`.
    TAvmValue v = i < args.size() ? args[i] : TAvmValue();
    uint8_t r = fn.params[i].first;
    // Register 0 means that the parameter is a named local. Parameters come after the preloads and
    // overwrite a register both use.
    if (fn.version2 && r != 0 && r < a.registers.size()) a.registers[r] = std::move(v);
    else a.locals->SetOwn(fn.params[i].second, std::move(v));
  }
  // Saved after the last use of the caller's activation above; from here on `current_` is the
  // callee.
  TAvmActivation* previous = current_;
  size_t stackDepth = stack_.size();
  current_ = &a;
  ++callDepth_;
  // Runs on a throw too, so a script that catches it goes on with its own activation and depth.
  struct TRestore {
    TAvm1& m;
    TAvmActivation* previous;
    ~TRestore() { m.current_ = previous; --m.callDepth_; }
  } restore{*this, previous};
  TAvmValue result = RunScriptBody(*this, a);
  // The stack is shared, so values the body left behind would turn up as operands of the caller.
  if (stack_.size() > stackDepth) stack_.resize(stackDepth);
  return result;
}

// The entry for outside events. When a script is already running, `run` joins it and shares its
// budget, and its throws reach that script's handlers.
void TAvm1::RunTopLevel(TMovieClip& clip, const std::function<void()>& run) {
  (void)clip;
  if (current_ || callDepth_) {
    TCallLevel level(callDepth_);  // a frame script may call its own frame
    run();
    return;
  }
  // Budget and clock are renewed for each outermost run, so one long script does not use up the
  // time of the next.
  actionsLeft_ = kMaxActionsPerScript;
  scriptStart_ = std::chrono::steady_clock::now();
  inScript_ = true;
  try {
    run();
  } catch (TAvmThrow& thrown) {
    // An uncaught throw is reported through Trace and goes no further; an abort ends the run
    // without a message.
    Trace("Warning: Uncaught exception, " + (thrown.value.IsUndefined() ? std::string("undefined") : ToString(thrown.value)));
  } catch (TAvmAbort&) {
  }
  // Leaves a clean state for the next run however this one ended.
  inScript_ = false;
  current_ = nullptr;
  callDepth_ = 0;
}

// Builds an activation with no locals: the scope is global and then the clip's object, which is
// also `this`.
void TAvm1::RunFrameScript(TMovieClip& clip, const TAvmScript& script) {
  RunTopLevel(clip, [&] {
    TAvmActivation a;
    a.script = script;
    a.version = version_;
    TAvmObject* self = ClipObject(clip);
    a.scope = {global, self};
    // The clip is entry 1 of the scope, the place ScopeAt watches.
    a.targetScope = 1;
    a.thisValue = self;
    // Weak references, so a script that removes its own clip does not keep it alive through the
    // activation.
    a.base = a.target = clip.weak_from_this();
    a.registers.resize(4);
    TAvmActivation* previous = current_;
    current_ = &a;
    struct TRestore {
      TAvm1& m;
      TAvmActivation* previous;
      ~TRestore() { m.current_ = previous; }
    } restore{*this, previous};
    RunScriptBody(*this, a);
  });
}

// Turns an existing clip into an instance of a class: unlike Construct it keeps the clip's object
// and replaces its prototype. The constructor must be a function object.
void TAvm1::ConstructClip(TMovieClip& clip, TAvmObject* constructor) {
  RunTopLevel(clip, [&] {
    TAvmObject* self = ClipObject(clip);
    // Set before the constructor runs, so that its code already finds the class's methods on
    // `this`.
    if (TAvmValue prototype = Get(constructor, "prototype"); prototype.IsObject()) self->proto = prototype.object;
    self->SetOwn("__constructor__", constructor, kDontEnum);
    if (version_ < 6) self->SetOwn("constructor", constructor, kDontEnum);
    if (constructor->function->native) Call(constructor, self, {});
    else CallScript(constructor, self, {}, self->proto);
  });
}

void TAvm1::CopyProperties(TMovieClip& clip, TAvmObject* from) {
  TAvmObject* self = ClipObject(clip);
  // Names are gathered first, inherited ones too, and stored through Set, so setters, watchers and
  // clip properties such as a position take effect.
  for (auto& name : EnumerableNames(from)) Set(self, name, Get(from, name));
}

namespace {
// Indexed by the value of TClipEvent, so entries must stay in the order of that enum.
const char* const kEventMethods[] = {
  "onLoad", "onEnterFrame", "onUnload", "onMouseMove", "onMouseDown", "onMouseUp", "onKeyDown", "onKeyUp",
  "onData", "", "onPress", "onRelease", "onReleaseOutside", "onRollOver", "onRollOut", "onDragOver",
  "onDragOut", "", "",
};
}  // namespace

void TAvm1::RunClipEvent(TMovieClip& clip, TClipEvent event, const TAvmScript* script) {
  // A script attached to the event runs in place of the method; a caller that wants both has to
  // call twice.
  if (script) return RunFrameScript(clip, *script);
  const char* method = kEventMethods[size_t(event)];
  if (!*method) return;
  // CallMethod does nothing when the clip has no such method, so no test is needed first.
  RunTopLevel(clip, [&] { CallMethod(TAvmValue(ClipObject(clip)), method, {}); });
}
