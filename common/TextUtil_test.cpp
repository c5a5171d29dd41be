/*
 * Checks the integer, replacing, comparing and lower-casing helpers on literal inputs. The two
 * tables print a row's input text when it fails, so the bad row can be told apart.
 */
#include "TextUtil.h"

#include <gtest/gtest.h>

TEST(ParseInteger, AcceptsDecimalAndBothHexForms) {
  struct Case { const char* text; std::optional<long long> value; };
  // "$FFFFFFFF" sits exactly on the 32-bit limit and reads as 4294967295, not -1; "99999999999" is
  // well-formed decimal but above that limit, so it gives no value.
  const Case cases[] = {
    {"20", 20}, {"-3", -3}, {" 7 ", 7}, {"$00FF8000", 0x00FF8000}, {"0x1f", 31}, {"0X10", 16},
    {"$FFFFFFFF", 0xFFFFFFFFll}, {"yes", std::nullopt}, {"", std::nullopt}, {"$", std::nullopt},
    {"12abc", std::nullopt}, {"$1G", std::nullopt}, {"99999999999", std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(ParseInteger(c.text), c.value) << c.text;
}

TEST(ReplaceTextIgnoringCase, EveryOccurrenceInAnyCase) {
  struct Case { const char* text; const char* from; const char* to; const char* result; };
  // In "aaa" the search resumes after the matched "aa", so the one "a" left is copied and the
  // result is "ba". An empty from returns the text unchanged.
  const Case cases[] = {
    {"Flash0=C:\\Tools\\TmpFlash3.swf\r\nMusic0=c:\\tools\\a.mp3", "C:\\Tools\\", "D:\\Inst\\",
     "Flash0=D:\\Inst\\TmpFlash3.swf\r\nMusic0=D:\\Inst\\a.mp3"},
    {"x=E:\\Sounds\\song.mp3", "C:\\Tools\\", "D:\\", "x=E:\\Sounds\\song.mp3"},
    {"aaa", "aa", "b", "ba"},
    {"C:\\Caf\xe9\\", "c:\\caf\xe9\\", "I\\", "I\\"},
    {"", "a", "b", ""},
    {"abc", "", "x", "abc"},
  };
  for (const Case& c : cases) EXPECT_EQ(ReplaceTextIgnoringCase(c.text, c.from, c.to), c.result) << c.text;
}

TEST(SameText, IgnoresAsciiCaseOnly) {
  EXPECT_TRUE(SameText("FlashList", "FLASHLIST"));
  EXPECT_FALSE(SameText("Flash", "Flash0"));
  EXPECT_FALSE(SameText("\xC4", "\xE4"));
}

TEST(LowerAscii, ChangesOnlyAToZ) {
  EXPECT_EQ(LowerAscii("Frame_Label ZZ@[`{"), "frame_label zz@[`{");
  EXPECT_EQ(LowerAscii("Caf\xC9 \x80"), "caf\xC9 \x80") << "letters beyond ASCII stay as the code page has them";
  EXPECT_EQ(LowerAscii(""), "");
}
