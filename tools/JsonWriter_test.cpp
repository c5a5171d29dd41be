/*
 * Checks the escaping of single bytes and the placing of commas across nested and empty levels.
 */
#include "JsonWriter.h"

#include <gtest/gtest.h>

TEST(JsonWriter, EscapesControlBytesAndKeepsHighBytes) {
  EXPECT_EQ(JsonQuoted(std::string("a\"b\\c\n\r\t\x01\x1f\x7f\xe4", 12)), "\"a\\\"b\\\\c\\n\\r\\t\\u0001\\u001f\\u007f\xe4\"");
  // The explicit length keeps the zero byte, which would otherwise end the string before it began.
  EXPECT_EQ(JsonQuoted(std::string("\0", 1)), "\"\\u0000\"");
}

TEST(JsonWriter, NestsWithCommas) {
  TJsonWriter json;
  json.BeginObject().Key("ok").Bool(true).Key("n").Number(-3).Key("list").StringArray({"a", "b"});
  json.Key("empty").StringArray({}).Key("o").BeginObject().Key("k").String("v").EndObject().EndObject();
  EXPECT_EQ(json.Text(), "{\"ok\": true, \"n\": -3, \"list\": [\"a\", \"b\"], \"empty\": [], \"o\": {\"k\": \"v\"}}");
}
