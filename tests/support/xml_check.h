// A strict check that a document is well-formed XML 1.0, and the tree of elements it read, so a test
// can find an element by its id and read its attributes and text with the references resolved.
//
//   <a x="1">t &amp; u</a>      well-formed: element a, attribute x = "1", text "t & u"
//   <a x=1/>                    "attribute value not quoted" (at byte 5)
//   <a>&nbsp;</a>               "unknown entity &nbsp;"
//   <a><b></a>                  "end tag </a> does not close <b>"
//   <a>x < y</a>  <a>R&D</a>    a stray '<' or '&'
//   <a x="1" x="2"/>            "duplicate attribute x"
//   bytes C3 28, 01, EF BF BE   no valid UTF-8, or no XML character
//
// Checked: the text is valid UTF-8 of XML characters only; an optional XML declaration at the very
// start; exactly one root element, with only comments, processing instructions and blanks around
// it; names; attributes quoted, separated by blanks and unique, their values free of '<'; every '&'
// starts one of the five predefined entities or a character reference to an XML character; no "]]>"
// in text; comments without "--"; tags balanced. A document type declaration is refused (none of
// the documents tested has one).
//
// text_boxes estimates where the texts of an SVG document stand (its own tests measure them in a
// browser): <text x="100" y="50" font-size="10">abcd</text> -> 100..124 across, 42..52.5 down.
#pragma once

#include <charconv>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "site/utf8.h"

namespace testing_support {

struct XmlElement {
  std::string name;
  std::vector<std::pair<std::string, std::string>> attributes;  // values with references resolved
  std::string text;                                             // the character data directly inside
  std::vector<XmlElement> children;

  const std::string* attribute(std::string_view key) const {
    for (const auto& [k, v] : attributes) {
      if (k == key) return &v;
    }
    return nullptr;
  }
};

struct XmlDocument {
  std::string error;  // empty when the document is well-formed
  XmlElement root;
};

namespace xml_detail {

inline bool is_char(std::uint32_t c) {
  return c == 0x9 || c == 0xA || c == 0xD || (c >= 0x20 && c <= 0xD7FF) || (c >= 0xE000 && c <= 0xFFFD) ||
         (c >= 0x10000 && c <= 0x10FFFF);
}

using stackgen::sitecalc::append_utf8;

// "" when `s` is valid UTF-8 (shortest forms, no surrogates, at most U+10FFFF) of XML characters.
inline std::string check_characters(std::string_view s) {
  std::size_t i = 0;
  while (i < s.size()) {
    const auto b = static_cast<unsigned char>(s[i]);
    int len = b < 0x80 ? 1 : (b & 0xE0) == 0xC0 ? 2 : (b & 0xF0) == 0xE0 ? 3 : (b & 0xF8) == 0xF0 ? 4 : 0;
    if (len == 0 || i + len > s.size()) return "invalid UTF-8 at byte " + std::to_string(i);
    std::uint32_t c = len == 1 ? b : len == 2 ? (b & 0x1F) : len == 3 ? (b & 0x0F) : (b & 0x07);
    for (int k = 1; k < len; ++k) {
      const auto cb = static_cast<unsigned char>(s[i + k]);
      if ((cb & 0xC0) != 0x80) return "invalid UTF-8 at byte " + std::to_string(i);
      c = (c << 6) | (cb & 0x3F);
    }
    const std::uint32_t min[] = {0, 0, 0x80, 0x800, 0x10000};
    if (c < min[len] || (c >= 0xD800 && c <= 0xDFFF) || c > 0x10FFFF) {
      return "invalid UTF-8 at byte " + std::to_string(i);
    }
    if (!is_char(c)) return "character U+" + std::to_string(c) + " not allowed at byte " + std::to_string(i);
    i += len;
  }
  return "";
}

class Parser {
 public:
  explicit Parser(std::string_view s) : s_(s) {}

  XmlDocument parse() {
    XmlDocument doc;
    doc.error = check_characters(s_);
    if (!doc.error.empty()) return doc;
    if (s_.substr(0, 3) == "\xEF\xBB\xBF") i_ = 3;  // a byte order mark
    if (s_.substr(i_, 5) == "<?xml" && i_ + 5 < s_.size() && is_space(s_[i_ + 5])) declaration();
    misc();
    if (ok() && !at("<")) fail("no root element");
    if (ok()) element(doc.root, 0);
    misc();
    if (ok() && i_ < s_.size()) fail("content after the root element");
    doc.error = error_;
    return doc;
  }

 private:
  bool ok() const { return error_.empty(); }
  void fail(const std::string& what) {
    if (ok()) error_ = what + " (at byte " + std::to_string(i_) + ")";
  }
  bool at(std::string_view t) const { return s_.substr(i_, t.size()) == t; }
  static bool is_space(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }
  static bool name_start(unsigned char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_' || c == ':' || c >= 0x80;
  }
  static bool name_char(unsigned char c) {
    return name_start(c) || (c >= '0' && c <= '9') || c == '-' || c == '.';
  }
  bool spaces() {
    const std::size_t from = i_;
    while (i_ < s_.size() && is_space(s_[i_])) ++i_;
    return i_ > from;
  }
  std::string name() {
    const std::size_t from = i_;
    if (i_ >= s_.size() || !name_start(static_cast<unsigned char>(s_[i_]))) {
      fail("name expected");
      return "";
    }
    while (i_ < s_.size() && name_char(static_cast<unsigned char>(s_[i_]))) ++i_;
    return std::string(s_.substr(from, i_ - from));
  }

  // <?xml version="1.0" (encoding="...")? (standalone="...")? ?>
  void declaration() {
    i_ += 5;
    bool first = true;
    for (;;) {
      const bool space = spaces();
      if (at("?>")) {
        i_ += 2;
        break;
      }
      if (!space) return fail("blank expected in the XML declaration");
      const std::string key = name();
      if (!ok()) return;
      if ((first && key != "version") || (!first && key != "encoding" && key != "standalone")) {
        return fail("unexpected " + key + " in the XML declaration");
      }
      first = false;
      std::string value;
      equals_and_value(value);
      if (!ok()) return;
      if (key == "version" && value != "1.0") return fail("XML version " + value);
    }
    if (first) fail("no version in the XML declaration");
  }

  // Comments, processing instructions and blanks between markup outside the root.
  void misc() {
    while (ok()) {
      spaces();
      if (at("<!--")) {
        comment();
      } else if (at("<?")) {
        pi();
      } else if (at("<!DOCTYPE")) {
        fail("document type declarations are not supported");
      } else {
        return;
      }
    }
  }

  void comment() {
    i_ += 4;
    const std::size_t end = s_.find("--", i_);
    if (end == std::string_view::npos) return fail("unterminated comment");
    if (s_.substr(end, 3) != "-->") return fail("'--' inside a comment");
    i_ = end + 3;
  }

  void pi() {
    i_ += 2;
    const std::string target = name();
    if (!ok()) return;
    if (target.size() == 3 && (target[0] | 0x20) == 'x' && (target[1] | 0x20) == 'm' &&
        (target[2] | 0x20) == 'l') {
      return fail("processing instruction named xml");
    }
    if (!at("?>") && !spaces()) return fail("blank expected after the processing instruction's target");
    const std::size_t end = s_.find("?>", i_);
    if (end == std::string_view::npos) return fail("unterminated processing instruction");
    i_ = end + 2;
  }

  // &...; at i_, appended resolved to out.
  void reference(std::string& out) {
    const std::size_t semi = s_.find(';', i_);
    if (semi == std::string_view::npos || semi - i_ > 12) return fail("'&' without a reference");
    const std::string_view ref = s_.substr(i_ + 1, semi - i_ - 1);
    if (ref == "amp") {
      out += '&';
    } else if (ref == "lt") {
      out += '<';
    } else if (ref == "gt") {
      out += '>';
    } else if (ref == "quot") {
      out += '"';
    } else if (ref == "apos") {
      out += '\'';
    } else if (ref.size() >= 2 && ref[0] == '#') {
      const bool hex = ref[1] == 'x';
      const std::string_view digits = ref.substr(hex ? 2 : 1);
      if (digits.empty()) return fail("empty character reference");
      std::uint32_t c = 0;
      for (char d : digits) {
        int v = -1;
        if (d >= '0' && d <= '9') v = d - '0';
        if (hex && d >= 'a' && d <= 'f') v = d - 'a' + 10;
        if (hex && d >= 'A' && d <= 'F') v = d - 'A' + 10;
        if (v < 0) return fail("bad digit in a character reference");
        c = c * (hex ? 16 : 10) + v;
        if (c > 0x10FFFF) return fail("character reference beyond U+10FFFF");
      }
      if (!is_char(c)) return fail("character reference to a character XML does not allow");
      append_utf8(out, c);
    } else {
      return fail("unknown entity &" + std::string(ref) + ";");
    }
    i_ = semi + 1;
  }

  void equals_and_value(std::string& value) {
    spaces();
    if (!at("=")) return fail("'=' expected");
    ++i_;
    spaces();
    if (i_ >= s_.size() || (s_[i_] != '"' && s_[i_] != '\'')) return fail("attribute value not quoted");
    const char quote = s_[i_++];
    while (ok()) {
      if (i_ >= s_.size()) return fail("unterminated attribute value");
      const char c = s_[i_];
      if (c == quote) {
        ++i_;
        return;
      }
      if (c == '<') return fail("'<' in an attribute value");
      if (c == '&') {
        reference(value);
      } else {
        // A blank, tab or line end in an attribute value reads as a blank (attribute normalisation).
        value += (c == '\t' || c == '\n' || c == '\r') ? ' ' : c;
        ++i_;
      }
    }
  }

  void element(XmlElement& e, int depth) {
    if (depth > 200) return fail("elements nested too deep");
    ++i_;  // '<'
    e.name = name();
    for (;;) {
      if (!ok()) return;
      const bool space = spaces();
      if (at("/>")) {
        i_ += 2;
        return;
      }
      if (at(">")) {
        ++i_;
        break;
      }
      if (!space) return fail("blank expected before an attribute");
      std::string key = name();
      if (!ok()) return;
      if (e.attribute(key) != nullptr) return fail("duplicate attribute " + key);
      std::string value;
      equals_and_value(value);
      e.attributes.emplace_back(std::move(key), std::move(value));
    }
    // Content, up to the matching end tag.
    while (ok()) {
      if (i_ >= s_.size()) return fail("<" + e.name + "> not closed");
      if (at("</")) {
        i_ += 2;
        const std::string end = name();
        if (!ok()) return;
        if (end != e.name) return fail("end tag </" + end + "> does not close <" + e.name + ">");
        spaces();
        if (!at(">")) return fail("'>' expected");
        ++i_;
        return;
      }
      if (at("<!--")) {
        comment();
      } else if (at("<![CDATA[")) {
        const std::size_t end = s_.find("]]>", i_ + 9);
        if (end == std::string_view::npos) return fail("unterminated CDATA section");
        e.text += s_.substr(i_ + 9, end - i_ - 9);
        i_ = end + 3;
      } else if (at("<?")) {
        pi();
      } else if (at("<")) {
        if (i_ + 1 >= s_.size() || !name_start(static_cast<unsigned char>(s_[i_ + 1])))
          return fail("stray '<'");
        e.children.emplace_back();
        element(e.children.back(), depth + 1);
      } else if (at("&")) {
        reference(e.text);
      } else if (at("]]>")) {
        return fail("']]>' in text");
      } else {
        e.text += s_[i_++];
      }
    }
  }

  std::string_view s_;
  std::size_t i_ = 0;
  std::string error_;
};

}  // namespace xml_detail

inline XmlDocument parse_xml(std::string_view doc) { return xml_detail::Parser(doc).parse(); }

// Every element of the tree under `e` (itself first), in document order.
inline void for_each_element(const XmlElement& e, const std::function<void(const XmlElement&)>& f) {
  f(e);
  for (const XmlElement& c : e.children) for_each_element(c, f);
}

inline const XmlElement* find_id(const XmlElement& e, std::string_view id) {
  const XmlElement* found = nullptr;
  for_each_element(e, [&](const XmlElement& x) {
    const std::string* v = x.attribute("id");
    if (found == nullptr && v != nullptr && *v == id) found = &x;
  });
  return found;
}

// The box the glyphs of a <text> take, estimated from its x, y and the font-size, text-anchor and
// transform it has or inherits: each character as wide as DejaVu Sans, the face the pictures name
// first, has it at most in its class (lower case, digits and punctuation 0.6 em; capitals 0.78; M,
// W, m, w, %, @ 1.0; accented Latin letters 0.78; any other character 1.0), 0.8 em above the
// baseline and 0.25 below it. A transform of the form "translate(A B) rotate(-90)" turns the box by a
// quarter; any other transform leaves the box `transformed` for the caller to judge.
struct TextBox {
  double left = 0, top = 0, right = 0, bottom = 0;
  std::string text;
  bool transformed = false;  // a transform that was not understood
};

namespace xml_detail {

inline double number_or(const XmlElement& e, std::string_view key, double fallback) {
  const std::string* v = e.attribute(key);
  if (v == nullptr) return fallback;
  double d = fallback;
  std::from_chars(v->data(), v->data() + v->size(), d);
  return d;
}

inline std::size_t code_point_count(std::string_view s) {
  std::size_t n = 0;
  for (char c : s) n += (static_cast<unsigned char>(c) & 0xC0) != 0x80;
  return n;
}

// The estimated width of `s` (UTF-8) in em.
inline double width_em(std::string_view s) {
  double w = 0;
  for (std::size_t i = 0; i < s.size();) {
    const unsigned char b = static_cast<unsigned char>(s[i]);
    const std::size_t len = b < 0x80 ? 1 : b < 0xE0 ? 2 : b < 0xF0 ? 3 : 4;
    if (b < 0x80) {
      const char c = static_cast<char>(b);
      w += std::string_view("MWmw%@").find(c) != std::string_view::npos ? 1.0
           : (c >= 'A' && c <= 'Z')                                     ? 0.78
                                                                        : 0.6;
    } else {
      w += b >= 0xC2 && b <= 0xC8 ? 0.78 : 1.0;  // U+0080 to U+024F: Latin-1 and Latin Extended
    }
    i += len;
  }
  return w;
}

inline void collect_text_boxes(const XmlElement& e, double size, std::string anchor, std::string transform,
                               std::vector<TextBox>& out) {
  size = number_or(e, "font-size", size);
  if (const std::string* a = e.attribute("text-anchor")) anchor = *a;
  if (const std::string* t = e.attribute("transform")) transform = *t;
  if (e.name == "text") {
    const double x = number_or(e, "x", 0), y = number_or(e, "y", 0);
    const double w = size * width_em(e.text);
    const double left = anchor == "middle" ? x - w / 2 : anchor == "end" ? x - w : x;
    TextBox b{left, y - 0.8 * size, left + w, y + 0.25 * size, e.text, false};
    if (!transform.empty()) {
      double a = 0, c = 0;
      const int got = std::sscanf(transform.c_str(), "translate(%lf %lf) rotate(-90)", &a, &c);
      if (got == 2 && transform.find("rotate(-90)") != std::string::npos) {
        // (u, v) -> (A + v, B - u)
        b = {a + b.top, c - b.right, a + b.bottom, c - b.left, e.text, false};
      } else {
        b.transformed = true;
      }
    }
    out.push_back(b);
  }
  for (const XmlElement& c : e.children) collect_text_boxes(c, size, anchor, transform, out);
}

}  // namespace xml_detail

inline std::vector<TextBox> text_boxes(const XmlElement& root) {
  std::vector<TextBox> out;
  xml_detail::collect_text_boxes(root, 16, "start", "", out);
  return out;
}

// The texts of an SVG document (its root's width and height) whose estimated box is not inside the
// canvas, or whose transform text_boxes does not understand, each described with its box; and how
// many texts there are in all.
struct TextsOutside {
  std::vector<std::string> outside;
  std::size_t texts = 0;
};
inline TextsOutside texts_outside(const XmlElement& svg) {
  TextsOutside r;
  const double width = xml_detail::number_or(svg, "width", 0),
               height = xml_detail::number_or(svg, "height", 0);
  for (const TextBox& b : text_boxes(svg)) {
    ++r.texts;
    if (!b.transformed && b.left >= 0 && b.right <= width && b.top >= 0 && b.bottom <= height) continue;
    r.outside.push_back("\"" + b.text + "\" at " + std::to_string(b.left) + ".." + std::to_string(b.right) +
                        " x " + std::to_string(b.top) + ".." + std::to_string(b.bottom) +
                        (b.transformed ? " (a transform not understood)" : ""));
  }
  return r;
}

}  // namespace testing_support
