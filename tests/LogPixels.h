#pragma once
// The system's density, as the display settings set it (tests/README.md); each program reads it
// when it starts. Set for the life of the object, 96 again afterwards.
#include <windows.h>

#include <gtest/gtest.h>

class TLogPixels {
public:
  explicit TLogPixels(DWORD dpi) { Set(dpi); }
  ~TLogPixels() { Set(96); }
  TLogPixels(const TLogPixels&) = delete;
  TLogPixels& operator=(const TLogPixels&) = delete;

private:
  static void Set(DWORD dpi) {
    HKEY key = nullptr;
    ASSERT_EQ(RegCreateKeyExA(HKEY_CURRENT_USER, "Control Panel\\Desktop", 0, nullptr, 0, KEY_SET_VALUE, nullptr, &key,
                              nullptr),
              ERROR_SUCCESS);
    RegSetValueExA(key, "LogPixels", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&dpi), sizeof dpi);
    RegCloseKey(key);
  }
};
