// The JSON value writer: escapes, the replacement of bytes that are no UTF-8, numbers, nesting, and
// every one- and two-byte string parsed back by a real JSON parser (Python's json module).
#include "site/json.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <limits>
#include <random>
#include <string>

namespace stackgen::sitecalc {
namespace {

const std::string kFffd = "\xEF\xBF\xBD";

TEST(JsonString, Escapes) {
  struct {
    std::string in, want;
  } cases[] = {
      {"", "\"\""},
      {"a\"b\\c/d", "\"a\\\"b\\\\c/d\""},
      {"\n\t\r\b\f", "\"\\n\\t\\r\\b\\f\""},
      {std::string("\0\x01\x1f\x7f", 4), "\"\\u0000\\u0001\\u001f\\u007f\""},
      {"\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x98\x80", "\"\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x98\x80\""},  // é € 😀 kept
      {"\xE2\x80\xA8\xE2\x80\xA9", "\"\\u2028\\u2029\""},
      {"\xE9t\xE9", "\"" + kFffd + "t" + kFffd + "\""},                   // Latin-1 "été"
      {"\xE2\x82", "\"" + kFffd + "\""},                                  // cut short: one
      {"\xE2\x82x", "\"" + kFffd + "x\""},                                // the x is kept
      {"\xC0\x80", "\"" + kFffd + kFffd + "\""},                          // overlong: two
      {"\xED\xA0\x80", "\"" + kFffd + kFffd + kFffd + "\""},              // a surrogate: three
      {"\xF4\x90\x80\x80", "\"" + kFffd + kFffd + kFffd + kFffd + "\""},  // above U+10FFFF: four
      {"\xF0\x9F\x98", "\"" + kFffd + "\""},                              // 3 of 4: one
      {"\x80\xBF", "\"" + kFffd + kFffd + "\""},                          // stray continuations
      {"\xFF\xFE", "\"" + kFffd + kFffd + "\""},
  };
  for (const auto& c : cases) EXPECT_EQ(json_string(c.in), c.want) << c.in;
}

TEST(JsonNumber, ShortestFormOrNull) {
  struct {
    double v;
    const char* want;
  } cases[] = {
      {0.5, "0.5"},
      {-0.0, "-0"},
      {399.3219490551656, "399.3219490551656"},
      {1e300, "1e+300"},
      {5e-324, "5e-324"},
      {static_cast<float>(0.18), "0.18000000715255737"},
      {std::numeric_limits<double>::quiet_NaN(), "null"},
      {-std::numeric_limits<double>::infinity(), "null"},
  };
  for (const auto& c : cases) EXPECT_EQ(json_number(c.v), c.want);
}

TEST(JsonWriter, NestingAndCommas) {
  JsonWriter w;
  w.begin_object().key("a").integer(1).key("b").begin_array().number(0.5).boolean(true).null().string("x");
  w.begin_object().end_object().begin_array().end_array().end_array().key("c").string("\x01").end_object();
  EXPECT_EQ(w.text(), "{\"a\":1,\"b\":[0.5,true,null,\"x\",{},[]],\"c\":\"\\u0001\"}");
  JsonWriter misuse;  // ends without begins do not crash
  misuse.end_array().end_object().integer(-7);
  EXPECT_EQ(misuse.text(), "]}-7");
}

// A value written again right after itself is copied from its text: the same bytes as computed.
TEST(JsonWriter, ARealWrittenAgainIsTheSameText) {
  JsonWriter w;
  w.begin_array().real(0.18f).real(0.18f).real(-0.0f).real(0.0f).real(1e-45f).real(1e-45f);
  w.real(std::numeric_limits<float>::infinity()).real(-1.17549435e-38f).real(-1.17549435e-38f).end_array();
  EXPECT_EQ(w.text(), "[0.18,0.18,-0,0,1e-45,1e-45,null,-1.1754944e-38,-1.1754944e-38]");
}

// Every string of one and two bytes, the edges of every UTF-8 sequence length, and random strings,
// parsed by Python's json module, which must give back the input decoded with U+FFFD for each maximal
// invalid subsequence.
TEST(JsonString, EveryByteValueParsesBack) {
#ifndef STACKGEN_PYTHON3
  GTEST_SKIP() << "no python3 found at configure time";
#else
  std::string path = (std::filesystem::temp_directory_path() / "json_test.XXXXXX").string();
  const int fd = mkstemp(path.data());
  ASSERT_GE(fd, 0);
  close(fd);
  {
    std::ofstream out(path, std::ios::binary);
    static constexpr char kHex[] = "0123456789abcdef";
    auto line = [&](const std::string& s) {
      for (unsigned char c : s) out << kHex[c >> 4] << kHex[c & 15];
      out << '\t' << json_string(s) << '\n';
    };
    for (int a = 0; a < 256; ++a) {
      line(std::string(1, static_cast<char>(a)));
      for (int b = 0; b < 256; ++b) line({static_cast<char>(a), static_cast<char>(b)});
    }
    for (const char* s : {"\xE0\xA0\x80", "\xE0\x9F\xBF", "\xED\x9F\xBF", "\xEF\xBF\xBF", "\xF0\x90\x80\x80",
                          "\xF0\x8F\xBF\xBF", "\xF4\x8F\xBF\xBF", "\xF4\x90\x80\x80", "\xF5\x80\x80\x80"}) {
      line(s);
    }
    std::mt19937 rng(20261220);
    for (int i = 0; i < 20000; ++i) {
      std::string s(rng() % 9, '\0');
      for (char& c : s) c = static_cast<char>(rng() % 2 ? 0x80 + rng() % 0x80 : rng() % 256);
      line(s);
    }
  }
  const std::string cmd =
      std::string(STACKGEN_PYTHON3) + " " + STACKGEN_SOURCE_DIR + "/tests/site/json_check.py " + path;
  EXPECT_EQ(std::system(cmd.c_str()), 0);
  std::filesystem::remove(path);
#endif
}

}  // namespace
}  // namespace stackgen::sitecalc
