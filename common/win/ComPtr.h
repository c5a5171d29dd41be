#pragma once
#include <objbase.h>

#include <utility>

// Owns one COM interface pointer: releases it once, moves but never copies.
template <typename I>
class TComPtr {
public:
  TComPtr() = default;
  TComPtr(TComPtr&& other) noexcept : pointer(std::exchange(other.pointer, nullptr)) {}
  TComPtr& operator=(TComPtr&& other) noexcept {
    if (this != &other) {
      Reset();
      pointer = std::exchange(other.pointer, nullptr);
    }
    return *this;
  }
  TComPtr(const TComPtr&) = delete;
  TComPtr& operator=(const TComPtr&) = delete;
  ~TComPtr() { Reset(); }

  I* Get() const { return pointer; }
  I* operator->() const { return pointer; }
  explicit operator bool() const { return pointer != nullptr; }
  // For out-parameters: drops what is held and hands out the slot to fill.
  I** Put() {
    Reset();
    return &pointer;
  }
  void Reset() {
    if (I* old = std::exchange(pointer, nullptr)) old->Release();
  }
  template <typename J>
  HRESULT QueryInterface(TComPtr<J>& target) const {
    return pointer->QueryInterface(__uuidof(J), reinterpret_cast<void**>(target.Put()));
  }

private:
  I* pointer = nullptr;
};

// COM for the current thread, as long as the guard lives. S_FALSE (already initialised) still
// counts as a successful call that must be balanced, so only a failed call skips CoUninitialize.
class TComInitialization {
public:
  TComInitialization() : result(CoInitialize(nullptr)) {}
  TComInitialization(const TComInitialization&) = delete;
  TComInitialization& operator=(const TComInitialization&) = delete;
  ~TComInitialization() {
    if (SUCCEEDED(result)) CoUninitialize();
  }
  HRESULT Result() const { return result; }

private:
  HRESULT result;
};
