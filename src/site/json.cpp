#include "site/json.h"

#include <array>
#include <bit>
#include <charconv>
#include <cmath>
#include <cstring>

#include "site/utf8.h"

namespace stackgen::sitecalc {
namespace {

constexpr std::string_view kReplacement = "\xEF\xBF\xBD";  // U+FFFD in UTF-8

}  // namespace

void put_json_string(text::Out& out, std::string_view s) {
  static constexpr char kHex[] = "0123456789abcdef";
  // A byte that is written as it stands: printable ASCII other than the quote and the backslash.
  static constexpr auto kPlain = [] {
    std::array<bool, 256> t{};
    for (int c = 0x20; c < 0x7F; ++c) t[static_cast<std::size_t>(c)] = c != '"' && c != '\\';
    return t;
  }();
  const auto plain = [](unsigned char c) { return kPlain[c]; };
  // Most texts need no escape (every key, most names and values): written at once.
  std::size_t run = 0;
  while (run < s.size() && plain(static_cast<unsigned char>(s[run]))) ++run;
  if (run == s.size()) {
    char* p = out.room(run + 2);
    p[0] = '"';
    if (run > 0) std::memcpy(p + 1, s.data(), run);
    p[run + 1] = '"';
    out.wrote(p + run + 2);
    return;
  }
  out.put('"');
  for (std::size_t i = 0; i < s.size();) {
    // The run of plain bytes up to the next one that needs more, appended at once.
    std::size_t j = i;
    while (j < s.size() && plain(static_cast<unsigned char>(s[j]))) ++j;
    out.put(s.substr(i, j - i));
    i = j;
    if (i == s.size()) break;
    const unsigned char c = static_cast<unsigned char>(s[i]);
    if (c < 0x80) {
      switch (c) {
        case '"':
          out.put("\\\"");
          break;
        case '\\':
          out.put("\\\\");
          break;
        case '\b':
          out.put("\\b");
          break;
        case '\f':
          out.put("\\f");
          break;
        case '\n':
          out.put("\\n");
          break;
        case '\r':
          out.put("\\r");
          break;
        case '\t':
          out.put("\\t");
          break;
        default:  // a control character or DEL
          out.put("\\u00");
          out.put(kHex[c >> 4]);
          out.put(kHex[c & 0xF]);
      }
      ++i;
      continue;
    }
    std::size_t bad = 0;
    char32_t cp = 0;
    const std::size_t n = utf8_sequence(s, i, cp, bad);
    if (n == 0) {
      out.put(kReplacement);
      i += bad;
    } else if (n == 3 && s.substr(i, 2) == "\xE2\x80" && (s[i + 2] == '\xA8' || s[i + 2] == '\xA9')) {
      out.put(s[i + 2] == '\xA8' ? "\\u2028" : "\\u2029");
      i += 3;
    } else {
      out.put(s.substr(i, n));
      i += n;
    }
  }
  out.put('"');
}

void append_json_string(std::string& out, std::string_view s) {
  text::Out o;
  put_json_string(o, s);
  out += o.view();
}

std::string json_string(std::string_view s) {
  std::string out;
  append_json_string(out, s);
  return out;
}

std::string json_number(double v) {
  if (!std::isfinite(v)) return "null";
  std::array<char, 32> buf;  // the shortest round-trip form of a double is at most 24 characters
  // to_chars ignores the locale and writes no terminating NUL, so the string's end comes from
  // r.ptr.
  const auto r = std::to_chars(buf.data(), buf.data() + buf.size(), v);
  return std::string(buf.data(), r.ptr);
}

JsonWriter& JsonWriter::begin_object() {
  before_value();
  out_.put('{');
  has_member_.push_back(0);
  return *this;
}
JsonWriter& JsonWriter::end_object() {
  out_.put('}');
  if (!has_member_.empty()) has_member_.pop_back();
  return *this;
}
JsonWriter& JsonWriter::begin_array() {
  before_value();
  out_.put('[');
  has_member_.push_back(0);
  return *this;
}
JsonWriter& JsonWriter::end_array() {
  out_.put(']');
  if (!has_member_.empty()) has_member_.pop_back();
  return *this;
}
JsonWriter& JsonWriter::key_text(std::string_view k) {
  before_value();
  put_json_string(out_, k);
  out_.put(':');
  after_key_ = true;
  return *this;
}
JsonWriter& JsonWriter::string(std::string_view s) {
  before_value();
  put_json_string(out_, s);
  return *this;
}
JsonWriter& JsonWriter::number(double v) {
  before_value();
  if (!std::isfinite(v)) {
    out_.put("null");
  } else {
    out_.shortest(v);  // the shortest round-trip form, as json_number
  }
  return *this;
}
JsonWriter& JsonWriter::real(float v) {
  before_value();
  if (!std::isfinite(v)) {
    out_.put("null");
    return *this;
  }
  // The value written last again (a layer's damping as written, most often its damping as read): its
  // text copied, not computed twice.
  const std::uint32_t bits = std::bit_cast<std::uint32_t>(v);
  if (last_real_size_ > 0 && bits == last_real_bits_) {
    out_.put(std::string_view(last_real_, last_real_size_));
    return *this;
  }
  const std::size_t from = out_.size();
  out_.shortest(v);
  const std::string_view text = out_.view(from);
  last_real_bits_ = bits;
  last_real_size_ = text.size() <= sizeof last_real_ ? text.size() : 0;
  if (last_real_size_ > 0) std::memcpy(last_real_, text.data(), text.size());
  return *this;
}
JsonWriter& JsonWriter::integer(std::int64_t v) {
  before_value();
  out_.integer(v);
  return *this;
}
JsonWriter& JsonWriter::boolean(bool v) {
  before_value();
  out_.put(v ? "true" : "false");
  return *this;
}
JsonWriter& JsonWriter::null() {
  before_value();
  out_.put("null");
  return *this;
}

}  // namespace stackgen::sitecalc
