// One fuzz input through every READ the program makes: the bytes become a file (held in memory, see
// tests/support/memory_system.h), read to its end by the formatted READ of each input format and by
// list-directed READs; the same bytes also go to the integer and real field editors as one field.
// Every statement must either store its items or end with one of the input diagnostics (21, 171, 173,
// 176, 182, 185), never crash, hang or read out of bounds, and the file must stay unchanged and be
// closed at the end. Returns "" or a description of what went wrong.
//
// Shared by the libFuzzer target (fuzz/read_fuzz.cpp) and the replay of the kept inputs in the tests.
#pragma once

#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "program/formats.h"
#include "recio/statements.h"
#include "recio/units.h"
#include "support/memory_system.h"

namespace read_fuzz {

// The program's own formats, read as the program reads them.
using stackgen::kLayerCountIn;
using stackgen::kLayerIn;
using stackgen::kLayerIndexPair;
using stackgen::kMain;
using stackgen::kModelHead;
using stackgen::kText;

inline constexpr recio::Site kSite{&kMain, 1};
inline constexpr int kUnit = 99;

// The input bytes as a file on a platform held in memory.
inline constexpr const char* kFile = "input";

inline std::string_view first_line(std::string_view text) { return text.substr(0, text.find('\n')); }

// The diagnostic a statement ended with must be one of the input conditions, complete.
inline std::string check_diagnostic(const recio::Ended& e, const char* statement) {
  const std::string text = e.text();
  const std::string_view line = first_line(text);
  const std::string where = std::string(statement) + ": ";
  if (line == "An endfile record was detected in a READ statement (unit=99).") return "";
  if (line.starts_with("Integer*1, integer*2 or integer*4 number (") || line.starts_with("Real number (")) {
    if (!line.ends_with(")is out of range (unit=99).")) return where + "malformed range message";
    return "";
  }
  if (line ==
      "A LIST-DIRECTED input data item for a non-character list item is a character constant (unit=99).")
    return "";
  if (line == "The invalid REPEAT count was detected in LIST-DIRECTED or NAMELIST input data (unit=99).")
    return "";
  constexpr std::string_view kInvalid = "Invalid decimal character ";
  constexpr std::string_view kDetected = " was detected (unit=99).";
  if (line.starts_with(kInvalid) && line.ends_with(kDetected) &&
      line.size() == kInvalid.size() + 1 + kDetected.size()) {
    // The character stands in the echoed record at the position given, under the marker.
    const char ch = line[kInvalid.size()];
    std::string_view rest = std::string_view(text).substr(line.size() + 1);
    const std::string_view pos_line = first_line(rest);
    rest.remove_prefix(pos_line.size() + 1);
    const std::string_view record = first_line(rest);
    rest.remove_prefix(record.size() + 1);
    const std::string_view marker = first_line(rest);
    const std::size_t pos = marker.size() - 1;
    if (marker.empty() || marker.back() != '?' || marker.find_first_not_of(' ') != pos)
      return where + "malformed marker line";
    if (pos_line != "(the relative position causing an error in a record = " + std::to_string(pos) + " )")
      return where + "position line does not match the marker";
    if (pos >= record.size() || record[pos] != ch) return where + "the marker is not under the character";
    if (ch == ' ') return where + "a blank reported as invalid";
    return "";
  }
  return where + "unexpected diagnostic: " + std::string(line);
}

// Runs one kind of statement on the file from its start until it ends with a diagnostic. Every
// statement uses at least one record, so records + 1 statements always reach the end of the file.
template <class Statement>
std::string read_to_end(fuzz_support::MemorySystem& sys, std::size_t records, const char* name,
                        Statement statement) {
  recio::Io io(recio::Console{-1, -1, -1}, sys);
  std::string problem;
  try {
    io.open(kUnit, kFile, "unknown", kSite);
    for (std::size_t n = 0; n <= records; ++n) statement(io);
    problem = std::string(name) + ": no end after every record was read";
  } catch (const recio::Ended& e) {
    problem = check_diagnostic(e, name);
  }
  io.end_run();
  return problem;
}

// The field editors on the bytes as one field; the same field padded with blanks must edit alike
// (the formatted READ relies on it for fields reaching past the record's end).
inline std::string check_editors(std::string_view field, int d) {
  const std::string padded = std::string(field) + "    ";
  std::int32_t i1 = 7, i2 = 7;
  const recio::FieldResult a = recio::read_integer(field, i1), b = recio::read_integer(padded, i2);
  if (a.code != b.code || a.offset != b.offset || i1 != i2)
    return "integer editor: padding changes the result";
  if (a.code == recio::kInvalidChar && (a.offset < 0 || static_cast<std::size_t>(a.offset) >= field.size()))
    return "integer editor: offset outside the field";
  float r1 = 7, r2 = 7;
  const recio::FieldResult c = recio::read_real(field, d, r1), e = recio::read_real(padded, d, r2);
  if (c.code != e.code || c.offset != e.offset ||
      std::bit_cast<std::uint32_t>(r1) != std::bit_cast<std::uint32_t>(r2))
    return "real editor: padding changes the result";
  if (c.code == recio::kInvalidChar &&
      (c.offset < 0 || static_cast<std::size_t>(c.offset) >= field.size() || field[c.offset] == ' '))
    return "real editor: offset outside the field or at a blank";
  if (c.code != recio::kStored && std::bit_cast<std::uint32_t>(r1) != std::bit_cast<std::uint32_t>(7.0f))
    return "real editor: item stored despite a condition";
  return "";
}

inline std::string run_one(const std::uint8_t* data, std::size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  std::string problem = check_editors(bytes, static_cast<int>(size % 8));
  if (!problem.empty()) return problem;
  fuzz_support::MemorySystem sys;
  sys.files[kFile] = std::string(bytes);

  // Line feeds bound the number of records.
  std::size_t records = 1;
  for (char c : bytes) records += c == '\n';

  using recio::Io;
  auto run = [&](const char* name, auto statement) {
    if (problem.empty()) problem = read_to_end(sys, records, name, statement);
  };
  run("(A) into 60", [](Io& io) {
    std::array<char, 60> t;
    recio::read(io, kUnit, kText, kSite, std::span<char>(t));
  });
  run("(A) into 80", [](Io& io) {
    std::array<char, 80> t;
    recio::read(io, kUnit, kText, kSite, std::span<char>(t));
  });
  run("(1X,I5,1X,F6.2)", [](Io& io) {
    std::int32_t i = 0;
    float r = 0;
    recio::read(io, kUnit, kLayerIndexPair, kSite, i, r);
  });
  run("(T23,E10.3,T34,E10.3,T81,F6.1)", [](Io& io) {
    float a = 0, b = 0, c = 0;
    recio::read(io, kUnit, kModelHead, kSite, a, b, c);
  });
  run("(T34,I4)", [](Io& io) {
    std::int32_t n = 0;
    recio::read(io, kUnit, kLayerCountIn, kSite, n);
  });
  run("(66X,4(1X,E10.3))", [](Io& io) {
    float v[4] = {};
    recio::read(io, kUnit, kLayerIn, kSite, v[0], v[1], v[2], v[3]);
  });
  run("list: integer, real", [](Io& io) {
    std::int32_t i = 0;
    float r = 0;
    recio::read_list(io, kUnit, kSite, i, r);
  });
  run("list: real, integer, real", [](Io& io) {
    std::int32_t i = 0;
    float a = 0, b = 0;
    recio::read_list(io, kUnit, kSite, a, i, b);
  });
  run("list: no items", [](Io& io) { recio::read_list(io, kUnit, kSite); });
  if (problem.empty() && sys.files[kFile] != bytes) return "the file changed";
  if (problem.empty() && sys.open_handles() != 0) return "the file was left open";
  return problem;
}

}  // namespace read_fuzz
