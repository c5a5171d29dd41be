#pragma once
#include <cstddef>
#include <memory>

#include "Control.h"

// Which control a table row fills: a member of the owner (Member<&TfmConfig::btOk>), whose
// type gives the kind, or an unnamed control of a kind (Unnamed<TLabel>) that the host keeps.
struct TUnnamedControl {
  std::unique_ptr<TControl> (*make)();
};

template <typename TOwner>
struct TControlRef {
  constexpr TControlRef() = default;
  constexpr TControlRef(TControl* (*member)(TOwner&)) : member(member) {}
  constexpr TControlRef(TUnnamedControl unnamed) : make(unnamed.make) {}
  TControl* (*member)(TOwner&) = nullptr;
  std::unique_ptr<TControl> (*make)() = nullptr;
};

template <typename T>
struct TMemberOf;
template <typename TOwner, typename TKind>
struct TMemberOf<TKind TOwner::*> {
  using Owner = TOwner;
};

template <auto Field>
constexpr TControlRef<typename TMemberOf<decltype(Field)>::Owner> Member{
    [](typename TMemberOf<decltype(Field)>::Owner& owner) -> TControl* { return &(owner.*Field); }};

template <typename TKind>
constexpr TUnnamedControl Unnamed{[]() -> std::unique_ptr<TControl> { return std::make_unique<TKind>(); }};

// One row of a control table, written with designated initialisers: the control, its caption
// (a drop-down list's items one per line), pixel position and size as designed (0 = the kind's
// default or the caption's size), options, hint, the handler of its click or change, and the
// panel it lies in (none: the page or form).
template <typename TOwner>
struct TControlDef {
  TControlRef<TOwner> control;
  const char* caption = nullptr;
  int left = 0, top = 0, width = 0, height = 0;
  unsigned flags = cfNone;
  const char* hint = nullptr;
  void (TOwner::*handler)() = nullptr;
  TControlRef<TOwner> parent{};
};
