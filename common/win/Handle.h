/*
 * Gives Windows handles a single owner that closes them when it is destroyed, reset or assigned
 * to. The owner template keeps the value and its moves, while a small traits type for each kind
 * supplies the invalid value and the closing call. Code elsewhere uses the aliases at the end, and
 * picking the right one matters because failure values and closing calls differ.
 */
#pragma once
#include <windows.h>

#include <utility>

// A move-only owner of one handle-like value. Traits give the type, its invalid value and the
// call that releases it, so each kind of handle is checked against the right invalid value.
template <typename Traits>
class TUniqueHandle {
public:
  using Type = typename Traits::Type;
  TUniqueHandle() = default;
  explicit TUniqueHandle(Type value) : value(value) {}
  TUniqueHandle(TUniqueHandle&& other) noexcept : value(other.Release()) {}
  // Releasing first makes a self-move harmless: the value is taken out, nothing is left to close,
  // and the same value is put back.
  TUniqueHandle& operator=(TUniqueHandle&& other) noexcept {
    Reset(other.Release());
    return *this;
  }
  TUniqueHandle(const TUniqueHandle&) = delete;
  TUniqueHandle& operator=(const TUniqueHandle&) = delete;
  ~TUniqueHandle() { Reset(); }

  Type Get() const { return value; }
  bool Valid() const { return value != Traits::Invalid(); }
  explicit operator bool() const { return Valid(); }
  // The caller must close the returned value from here on; this object is left invalid and its
  // destructor closes nothing.
  Type Release() { return std::exchange(value, Traits::Invalid()); }
  // The new value is stored before the old one is closed. Passing the value already held would
  // close it and keep it.
  void Reset(Type newValue = Traits::Invalid()) {
    Type old = std::exchange(value, newValue);
    if (old != Traits::Invalid()) Traits::Close(old);
  }

private:
  Type value = Traits::Invalid();
};

// CreateFileA reports failure with INVALID_HANDLE_VALUE, not null, so a null test would accept a
// failed open.
struct TFileHandleTraits {
  using Type = HANDLE;
  static Type Invalid() { return INVALID_HANDLE_VALUE; }
  static void Close(Type h) { CloseHandle(h); }
};
struct TKernelHandleTraits {
  using Type = HANDLE;
  static Type Invalid() { return nullptr; }
  static void Close(Type h) { CloseHandle(h); }
};
// Search handles must be closed with FindClose; CloseHandle is not meant for them.
struct TFindHandleTraits {
  using Type = HANDLE;
  static Type Invalid() { return INVALID_HANDLE_VALUE; }
  static void Close(Type h) { FindClose(h); }
};
struct TRegKeyTraits {
  using Type = HKEY;
  static Type Invalid() { return nullptr; }
  static void Close(Type h) { RegCloseKey(h); }
};
struct TLibraryTraits {
  using Type = HMODULE;
  static Type Invalid() { return nullptr; }
  static void Close(Type h) { FreeLibrary(h); }
};
// An object still selected into a device context must be deselected before this runs.
struct TGdiObjectTraits {
  using Type = HGDIOBJ;
  static Type Invalid() { return nullptr; }
  static void Close(Type h) { DeleteObject(h); }
};
// DeleteDC is for contexts the program created; one from GetDC goes back through ReleaseDC
// instead.
struct TMemoryDCTraits {
  using Type = HDC;
  static Type Invalid() { return nullptr; }
  static void Close(Type h) { DeleteDC(h); }
};
struct TIconTraits {
  using Type = HICON;
  static Type Invalid() { return nullptr; }
  static void Close(Type h) { DestroyIcon(h); }
};

using TFileHandle = TUniqueHandle<TFileHandleTraits>;      // CreateFileA
using TKernelHandle = TUniqueHandle<TKernelHandleTraits>;  // threads, events, mutexes, processes
using TFindHandle = TUniqueHandle<TFindHandleTraits>;      // FindFirstFileA
using TRegKey = TUniqueHandle<TRegKeyTraits>;
using TLibrary = TUniqueHandle<TLibraryTraits>;
using TGdiObject = TUniqueHandle<TGdiObjectTraits>;        // fonts, brushes, pens, bitmaps
using TMemoryDC = TUniqueHandle<TMemoryDCTraits>;          // CreateCompatibleDC
using TIcon = TUniqueHandle<TIconTraits>;
