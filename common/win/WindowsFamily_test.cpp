#include "WindowsFamily.h"

#include <gtest/gtest.h>

TEST(WindowsFamily, EveryRowOfTheVersionTable) {
  struct TCase {
    unsigned long major, minor;
    TWindowsFamily family;
  };
  const TCase cases[] = {
    {4, 0, wfWin95},  // Windows 95, and NT 4.0, which reports the same numbers
    {4, 10, wfWin98},
    {4, 90, wfWinMe},
    {3, 0, wfWinNT3},   {3, 10, wfWinNT3}, {3, 51, wfWinNT3},
    {5, 0, wfWin2000},
    {5, 1, wfWinXP},
    {4, 1, wfOther},    {4, 3, wfOther},   {4, 91, wfOther},                // 4 with another minor version
    {5, 2, wfOther},    {5, 10, wfOther},                                   // 5 above minor version 1
    {6, 0, wfOther},    {6, 1, wfOther},   {6, 3, wfOther}, {10, 0, wfOther},  // Vista and later
    {0, 0, wfOther},    {2, 0, wfOther},                                    // versions before any listed
  };
  for (const TCase& c : cases) EXPECT_EQ(WindowsFamilyOf(c.major, c.minor), c.family) << c.major << "." << c.minor;
}

TEST(WindowsFamily, OnlyThe95FamilyUsesSystemIni) {
  for (TWindowsFamily family : {wfWin95, wfWin98, wfWinMe}) EXPECT_TRUE(IsWin95Family(family)) << family;
  for (TWindowsFamily family : {wfWinNT3, wfWin2000, wfWinXP, wfOther}) EXPECT_FALSE(IsWin95Family(family)) << family;
}

// Versions above 5.1 (Vista and later) fall in wfOther and have layered windows too.
TEST(WindowsFamily, LayeredWindowsOnEveryNtSystemFromWindows2000) {
  for (TWindowsFamily family : {wfWin2000, wfWinXP, wfOther}) EXPECT_TRUE(HasLayeredWindows(family)) << family;
  for (TWindowsFamily family : {wfWin95, wfWin98, wfWinMe, wfWinNT3}) EXPECT_FALSE(HasLayeredWindows(family)) << family;
}
