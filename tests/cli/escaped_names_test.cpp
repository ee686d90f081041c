// Every name and title a report prints, over every byte value: the model-file name, the output-file
// name and both titles each hold byte b (1 to 255; not a line end), with the model file there and
// without it. What --check (text and JSON), --summary, --strict and a conversion with arguments write
// holds no raw control byte (but the line end) and is valid UTF-8: the byte is shown escaped. The
// conversion's own diagnostic lines are the specified program's and stay as they are; the line the
// command line adds after them is held to the rule.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>

#include "cli/batch.h"
#include "cli/check_command.h"
#include "cli/strict.h"
#include "cli/summary_command.h"
#include "site/utf8.h"
#include "support/memory_system.h"

namespace stackgen {
namespace {

std::string example(const std::string& name) {
  std::ifstream f(std::string(STACKGEN_SOURCE_DIR) + "/examples/" + name, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
}

// The first raw control byte (but LF) or the first byte of a sequence that is no UTF-8; npos if none.
std::size_t first_unsafe(std::string_view s) {
  for (std::size_t i = 0; i < s.size();) {
    const unsigned char c = static_cast<unsigned char>(s[i]);
    if ((c < 0x20 && c != '\n') || c == 0x7f) return i;
    if (c < 0x80) {
      ++i;
      continue;
    }
    char32_t cp = 0;
    std::size_t bad = 0;
    const std::size_t n = sitecalc::utf8_sequence(s, i, cp, bad);
    if (n == 0 || (cp >= 0x80 && cp < 0xa0)) return i;  // no UTF-8, or a C1 control
    i += n;
  }
  return std::string_view::npos;
}

TEST(EscapedNames, EveryByteOfEveryNameAndTitleIsShownEscaped) {
  const std::string ctl = example("stackgen.ctl"), model = example("model.txt");
  for (int b = 1; b < 256; ++b) {
    if (b == '\n' || b == '\r') continue;
    const std::string byte(1, static_cast<char>(b));
    std::string c = ctl;
    c.replace(c.find("\nmodel.txt\n"), 11, "\nmo" + byte + "del.txt\n");
    c.replace(c.find("\nstackgen.out\n"), 14, "\nout" + byte + ".out\n");
    c.replace(c.find("Site A"), 6, "Site" + byte + "A");
    c.replace(c.find("Vs in km/s"), 10, "Vs" + byte + "km/s");
    for (const bool with_model : {true, false}) {
      SCOPED_TRACE(std::to_string(b) + (with_model ? " with the model" : " without the model"));
      const auto streams = [&](auto command) {
        fuzz_support::MemorySystem sys;
        sys.files["a.ctl"] = c;
        if (with_model) sys.files["mo" + byte + "del.txt"] = model;
        (void)command(sys);
        return sys.output + sys.error;
      };
      const std::vector<std::string> files{"a.ctl"};
      const recio::Console console{};
      const std::string runs[] = {
          streams([&](auto& sys) { return check_files(files, console, sys); }),
          streams([&](auto& sys) { return check_files(files, console, sys, "", "", {}, true); }),
          streams([&](auto& sys) { return summary_files(files, console, sys); }),
          streams([&](auto& sys) { return strict_files(files, console, sys); }),
      };
      for (const std::string& out : runs) {
        const std::size_t at = first_unsafe(out);
        EXPECT_EQ(at, std::string::npos)
            << out.substr(at == std::string::npos ? 0 : at - std::min<std::size_t>(at, 60), 120);
      }
      // A conversion that stops: the line after the diagnostic (the last line).
      const std::string converted = streams([&](auto& sys) { return convert_files(files, console, sys); });
      if (!with_model) {
        const std::size_t last = converted.rfind("\nstackgen: ");
        ASSERT_NE(last, std::string::npos) << converted;
        EXPECT_EQ(first_unsafe(std::string_view(converted).substr(last + 1)), std::string::npos)
            << converted.substr(last + 1);
      }
    }
  }
}

}  // namespace
}  // namespace stackgen
