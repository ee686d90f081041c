// The strict XML check the picture's tests rely on: it must refuse each kind of malformed document,
// or their "well-formed" would prove nothing, and accept the forms a correct document may take.
#include "support/xml_check.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using testing_support::parse_xml;

// A document counts as refused when parse_xml returns a non-empty error. Which error it gives is
// not compared, so a new row should be well-formed apart from the one defect it names; otherwise
// another defect could get it refused and the row would prove nothing.
TEST(XmlCheck, RefusesEachKindOfMalformedDocument) {
  const struct {
    const char* what;
    // A std::string rather than a char pointer, so that a document can hold a NUL. That row passes
    // its length, 10 bytes counting the NUL; without it the string would end at "<a>x" and be
    // refused merely as an unclosed root.
    std::string doc;
  } cases[] = {
      {"empty document", ""},
      {"text only", "hello"},
      {"unclosed root", "<a>"},
      {"mismatched end tag", "<a><b></a></b>"},
      {"end tag without start", "<a></a></a>"},
      {"two roots", "<a/><b/>"},
      {"text after root", "<a/>x"},
      {"stray <", "<a>x < y</a>"},
      {"stray < at the end", "<a>x <</a>"},
      {"stray &", "<a>R&D</a>"},
      {"unknown entity", "<a>&nbsp;</a>"},
      {"reference without ;", "<a>&amp</a>"},
      {"empty character reference", "<a>&#;</a>"},
      {"character reference to NUL", "<a>&#0;</a>"},
      {"character reference to a control", "<a>&#x1;</a>"},
      {"character reference beyond Unicode", "<a>&#x110000;</a>"},
      {"character reference to a surrogate", "<a>&#xD800;</a>"},
      {"bad digit in a reference", "<a>&#12a;</a>"},
      {"]]> in text", "<a>x ]]> y</a>"},
      {"unquoted attribute", "<a x=1/>"},
      {"attribute without value", "<a x/>"},
      {"< in an attribute", "<a x=\"<\"/>"},
      {"& in an attribute", "<a x=\"a & b\"/>"},
      {"unterminated attribute", "<a x=\"1/>"},
      {"mismatched quotes", "<a x=\"1'/>"},
      {"duplicate attribute", "<a x=\"1\" x=\"2\"/>"},
      {"attributes not separated", "<a x=\"1\"y=\"2\"/>"},
      {"name starting with a digit", "<1a/>"},
      {"blank after <", "< a/>"},
      {"-- in a comment", "<a><!-- x -- y --></a>"},
      {"unterminated comment", "<a><!-- x </a>"},
      {"unterminated CDATA", "<a><![CDATA[ x </a>"},
      {"declaration not at the start", " <?xml version=\"1.0\"?><a/>"},
      {"declaration of another version", "<?xml version=\"2.0\"?><a/>"},
      {"processing instruction named xml", "<a><?xml x?></a>"},
      {"document type declaration", "<!DOCTYPE a><a/>"},
      {"NUL byte", std::string("<a>x\0y</a>", 10)},
      {"control byte", "<a>x\x01y</a>"},
      {"control byte in an attribute", "<a x=\"\x1b\"/>"},
      {"invalid UTF-8: stray continuation", "<a>\x80</a>"},
      {"invalid UTF-8: truncated sequence", "<a>\xC3</a>"},
      {"invalid UTF-8: overlong", "<a>\xC0\xBC</a>"},
      {"invalid UTF-8: surrogate", "<a>\xED\xA0\x80</a>"},
      {"invalid UTF-8: beyond U+10FFFF", "<a>\xF4\x90\x80\x80</a>"},
      {"non-character U+FFFE", "<a>\xEF\xBF\xBE</a>"},
  };
  // EXPECT does not stop the loop, so one run reports every malformed form that gets accepted,
  // each with its label and text.
  for (const auto& c : cases) {
    EXPECT_NE(parse_xml(c.doc).error, "") << c.what << ": " << c.doc;
  }
}

// The table checks the root's name and text; the nested document after it checks attributes and
// the search by id.
TEST(XmlCheck, AcceptsWellFormedDocumentsAndReadsThem) {
  const struct {
    std::string doc;
    // Comments add nothing to the text and do not split it: "x<!-- in -->y" reads as "xy". CDATA
    // content is taken literally, and character references come out as UTF-8, so &#x10FFFF; gives
    // the four bytes F4 8F BF BF.
    std::string text;  // the root's text, references resolved
  } cases[] = {
      {"<a/>", ""},
      {"<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<a>x</a>\n", "x"},
      {"<!-- c --><?pi data?><a>x<!-- in -->y</a> <!-- after -->", "xy"},
      {"<a>&amp;&lt;&gt;&quot;&apos;&#65;&#x42;&#x10FFFF;</a>", "&<>\"'AB\xF4\x8F\xBF\xBF"},
      {"<a><![CDATA[<&>]]></a>", "<&>"},
      {"<a>\xC3\xA9\xE2\x80\x94\xF0\x9F\x98\x80\xEF\xBF\xBD</a>",
       "\xC3\xA9\xE2\x80\x94\xF0\x9F\x98\x80\xEF\xBF\xBD"},
      {"<a  >x > y</a >", "x > y"},
      {"\xEF\xBB\xBF<a>bom</a>", "bom"},
  };
  for (const auto& c : cases) {
    const testing_support::XmlDocument d = parse_xml(c.doc);
    EXPECT_EQ(d.error, "") << c.doc;
    EXPECT_EQ(d.root.name, "a") << c.doc;
    EXPECT_EQ(d.root.text, c.text) << c.doc;
  }
  const testing_support::XmlDocument d =
      parse_xml("<svg a=\"1 &amp; 2\" b='&#10;'><g id=\"x\"><path id=\"p\" d=\"M0 0\"/></g></svg>");
  // Fatal, because the lines below dereference what attribute() returns, which needs a parsed
  // tree.
  ASSERT_EQ(d.error, "");
  EXPECT_EQ(*d.root.attribute("a"), "1 & 2");
  // A literal line break in the value would be normalised to a space; b also covers single quotes.
  EXPECT_EQ(*d.root.attribute("b"), "\n");  // a character reference survives normalisation
  // The path lies two levels below the root, inside a g with another id, so the search has to go
  // on past an element that does not match.
  const testing_support::XmlElement* p = testing_support::find_id(d.root, "p");
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(*p->attribute("d"), "M0 0");
}

}  // namespace
