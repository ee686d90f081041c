// A small writer of JSON values (RFC 8259), compact, on one line (so a document is one line of JSON
// Lines), the same bytes on every run and in every locale.
//
//   value                          written
//   -----------------------------  ----------------------------------------------------------------
//   "a\"b\\c"                      "a\"b\\c"
//   "\n \t \x01 \x1f \x7f"         "\n \t \u0001 \u001f \u007f"   (every control character escaped)
//   "é" (C3 A9), "€" (E2 82 AC)    "é", "€"                       (valid UTF-8 is kept as it is)
//   "\xE9t\xE9" (Latin-1)          "\uFFFD" "t" "\uFFFD"          as the raw bytes EF BF BD
//   "\xE2\x82" (cut short), "\xC0\x80" (overlong), "\xED\xA0\x80" (a surrogate), "\xF4\x90\x80\x80"
//                                  one U+FFFD per maximal invalid subsequence (Unicode 15, 3.9):
//                                  1, 2, 3 and 4 of them
//   U+2028, U+2029                 "\u2028", "\u2029"             (they end lines in JavaScript)
//   0.5, 1e300, -0                 0.5, 1e+300, -0                (the shortest form that reads back)
//   NaN, inf                       null
//
// Bytes that are no UTF-8 are replaced, not escaped: a \u00XX escape would stand for the character
// U+00XX, not for the byte, and a JSON text must be UTF-8. U+FFFD is the replacement the profile
// picture uses for the same bytes, so the report, the picture and the JSON show a title alike.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "base/text.h"

namespace stackgen::sitecalc {

void append_json_string(std::string& out, std::string_view s);
void put_json_string(text::Out& out, std::string_view s);  // the same, written to `out`
std::string json_string(std::string_view s);
std::string json_number(double v);

// Objects and arrays with their commas: begin_object().key("a").number(1).end_object() is {"a":1}.
// Misuse (a value where a key is due, an end without its begin) is the caller's error and is not
// checked beyond what keeps the writer from crashing.
class JsonWriter {
 public:
  // A key given as a literal, which needs no escape (checked when it is compiled): written at once.
  struct Key {
    template <std::size_t N>
    consteval Key(const char (&k)[N]) : text(k, N - 1) {  // NOLINT: a literal converts
      for (const char c : text)
        if (static_cast<unsigned char>(c) < 0x20 || static_cast<unsigned char>(c) >= 0x7F || c == '"' ||
            c == '\\')
          throw "a JSON key given as a literal is written as it stands";
    }
    std::string_view text;
  };

  JsonWriter() = default;
  // The document handed to `sink` in parts, each ending where part() is called once it has grown to
  // text::kOutPart; flush() hands on the rest.
  explicit JsonWriter(text::Sink sink) : out_(std::move(sink)) {}
  void part() { out_.part(); }
  void flush() { out_.flush(); }

  JsonWriter& begin_object();
  JsonWriter& end_object();
  JsonWriter& begin_array();
  JsonWriter& end_array();
  JsonWriter& key(Key k) {
    before_value();
    char* p = out_.room(k.text.size() + 3);
    p[0] = '"';
    std::memcpy(p + 1, k.text.data(), k.text.size());
    p[k.text.size() + 1] = '"';
    p[k.text.size() + 2] = ':';
    out_.wrote(p + k.text.size() + 3);
    after_key_ = true;
    return *this;
  }
  JsonWriter& key_text(std::string_view k);  // any text, escaped as a string is
  // A value already written as JSON (json_string's, json_number's): as it stands.
  JsonWriter& json(std::string_view value) {
    before_value();
    out_.put(value);
    return *this;
  }
  JsonWriter& string(std::string_view s);
  JsonWriter& number(double v);
  // A single-precision value as its shortest round-trip text ("0.18"): the same bytes as number() of
  // the double that text reads back as (so 0.18, not 0.18000000715), without reading it back; every
  // finite float was compared so once. null where it is not finite.
  JsonWriter& real(float v);
  JsonWriter& integer(std::int64_t v);
  JsonWriter& boolean(bool v);
  JsonWriter& null();
  std::string text() const { return out_.str(); }
  std::size_t size() const { return out_.size(); }  // of the text not yet drained
  // The text written so far handed to `to` and dropped, so that a long document is written in parts.
  template <typename Sink>
  void drain(Sink&& to) {
    to(out_.view());
    out_.clear();
  }

 private:
  void before_value() {
    if (after_key_) {
      after_key_ = false;
      return;
    }
    if (!has_member_.empty()) {
      if (has_member_.back() != 0) out_.put(',');
      has_member_.back() = 1;
    }
  }
  text::Out out_;
  std::vector<char> has_member_;  // per open object or array: a member was written
  bool after_key_ = false;
  std::uint32_t last_real_bits_ = 0;  // the float real() wrote last, and its text (size 0: none)
  char last_real_[16] = {};
  std::size_t last_real_size_ = 0;
};

}  // namespace stackgen::sitecalc
