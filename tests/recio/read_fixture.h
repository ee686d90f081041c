// A unit connected to a temporary file holding given bytes, for the tests of the READ statements.
#pragma once

#include <bit>
#include <cstdint>
#include <functional>
#include <string>

#include "program/formats.h"
#include "recio/diagnostic.h"
#include "recio/units.h"
#include "support/diagnostic.h"
#include "support/scratch_dir.h"

namespace read_fixture {

using stackgen::kMain;
inline constexpr int kUnit = 99;

constexpr std::uint32_t bits(float f) { return std::bit_cast<std::uint32_t>(f); }

class UnitOnFile {
 public:
  explicit UnitOnFile(const std::string& bytes, recio::Observer* observer = nullptr)
      : io_(recio::Console{-1, -1, -1}, recio::native_system(), observer) {
    testing_support::write_file(dir_.file("in"), bytes);
    io_.open(kUnit, dir_.file("in"), "unknown", site_);
  }
  ~UnitOnFile() { io_.end_run(); }
  UnitOnFile(const UnitOnFile&) = delete;
  UnitOnFile& operator=(const UnitOnFile&) = delete;

  recio::Io& io() { return io_; }
  const recio::Site& site() const { return site_; }

  // What a diagnostic of the statements writes to standard error, "" when they all succeed.
  std::string diagnostic(const std::function<void()>& statements) {
    return testing_support::diagnostic_of(statements);
  }

  // The record the next READ on the unit gets, or "<eof>": shows how many records a statement used.
  std::string next_record() {
    try {
      return std::string(io_.read_record(kUnit, site_));
    } catch (const recio::Ended&) {
      return "<eof>";
    }
  }

 private:
  testing_support::ScratchDir dir_;
  recio::Io io_;
  recio::Site site_{&kMain, 146};
};

inline std::string first_line(const std::string& text) { return text.substr(0, text.find('\n')); }

}  // namespace read_fixture
