#include "TextUtil.h"

#include <gtest/gtest.h>

TEST(ParseInteger, AcceptsDecimalAndBothHexForms) {
  struct Case { const char* text; std::optional<long long> value; };
  const Case cases[] = {
    {"20", 20}, {"-3", -3}, {" 7 ", 7}, {"$00FF8000", 0x00FF8000}, {"0x1f", 31}, {"0X10", 16},
    {"$FFFFFFFF", 0xFFFFFFFFll}, {"yes", std::nullopt}, {"", std::nullopt}, {"$", std::nullopt},
    {"12abc", std::nullopt}, {"$1G", std::nullopt}, {"99999999999", std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(ParseInteger(c.text), c.value) << c.text;
}

TEST(SameText, IgnoresAsciiCaseOnly) {
  EXPECT_TRUE(SameText("FlashList", "FLASHLIST"));
  EXPECT_FALSE(SameText("Flash", "Flash0"));
  EXPECT_FALSE(SameText("\xC4", "\xE4"));
}
