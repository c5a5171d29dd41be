#pragma once
// What the end-to-end tests share: the test's name for its private folders, and controls found
// by caption or by place that fail the test when missing.
#include <gtest/gtest.h>

#include <string>

#include "UiDriver.h"

inline std::string TestName() { return ::testing::UnitTest::GetInstance()->current_test_info()->name(); }

inline HWND Control(HWND window, const char* className, const char* text, int occurrence = 0) {
  auto control = FindControl(window, className, text, occurrence);
  EXPECT_TRUE(control) << className << " \"" << text << "\"";
  return control ? control->hwnd : nullptr;
}

inline HWND ControlAt(HWND window, const char* className, int index) {
  auto control = FindControlByIndex(window, className, index);
  EXPECT_TRUE(control) << className << " #" << index;
  return control ? control->hwnd : nullptr;
}
