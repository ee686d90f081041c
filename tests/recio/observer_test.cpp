// The seams a check of the files uses: what an observer is told by the READ and WRITE statements,
// the record number a file unit counts, the hook of the run frame, and the platform that writes
// nothing.
#include "recio/observer.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <bit>
#include <filesystem>
#include <span>
#include <string>
#include <vector>

#include "program/formats.h"
#include "read_fixture.h"
#include "recio/dry_run.h"
#include "recio/run.h"
#include "recio/statements.h"
#include "support/scratch_dir.h"

namespace recio {
namespace {

using read_fixture::kUnit;
using read_fixture::UnitOnFile;
using stackgen::kMain;
using testing_support::read_file;
using testing_support::ScratchDir;
using testing_support::write_file;
using Lines = std::vector<std::string>;

// Writes down every call, one line each; with `at_once`, also where a record's fields come at once
// (and then, as the layer tells them by default, field by field).
class Recorder final : public Observer {
 public:
  Lines log;
  bool at_once = false;

  void fields_stored(std::span<const ObservedField> fields) override {
    if (at_once) log.push_back("at once " + std::to_string(fields.size()));
    Observer::fields_stored(fields);
  }
  void record_written_with(int unit, std::string_view file, std::string_view record, const Site& site,
                           std::span<const ObservedField> fields) override {
    if (at_once) log.push_back("written at once " + std::to_string(fields.size()));
    Observer::record_written_with(unit, file, record, site, fields);
  }

  void record_read(int unit, std::string_view, std::int64_t line, std::string_view record, const Site& site,
                   bool continued) override {
    log.push_back((continued ? "more " : "record ") + std::to_string(unit) + " line " + std::to_string(line) +
                  " |" + std::string(record) + "| at " + std::to_string(site.line));
  }
  void field_seen(std::size_t index, std::size_t start, std::size_t width, std::string_view text) override {
    log.push_back("seen " + std::to_string(index) + " at " + std::to_string(start) + " width " +
                  std::to_string(width) + " |" + std::string(text) + "|");
  }
  void field_stored(std::size_t index, const Observed& item) override {
    std::string v;
    if (item.kind == Observed::Kind::Int) v = std::to_string(item.i);
    if (item.kind == Observed::Kind::Real) v = std::to_string(item.r);
    if (item.kind == Observed::Kind::Text) v = std::string(item.t);
    log.push_back("stored " + std::to_string(index) + " " + v);
  }
  void list_ended(std::size_t stop, bool slash) override {
    log.push_back("list stopped at " + std::to_string(stop) + (slash ? " after a slash" : ""));
  }
  void field_written(std::size_t index, const Observed&, int column, int width,
                     std::string_view text) override {
    log.push_back("wrote " + std::to_string(index) + " at " + std::to_string(column) + " width " +
                  std::to_string(width) + " |" + std::string(text) + "|");
  }
  void record_written(int unit, std::string_view file, std::string_view record, const Site& site) override {
    log.push_back("record written " + std::to_string(unit) + (file.empty() ? "" : " to a file") + " |" +
                  std::string(record) + "| at " + std::to_string(site.line));
  }
};

TEST(Observer, ToldWhatEachStatementReadAndStored) {
  struct Case {
    std::string name;
    std::string bytes;
    std::function<void(Io&, const Site&)> statement;
    Lines log;
  };
  std::int32_t i = 0;
  float r = 0;
  std::array<char, 4> t{};
  // clang-format off
  const Case cases[] = {
      {"fixed columns", "x\n     4  30.00 rest\n",
       [&](Io& io, const Site& s) { read_list(io, kUnit, s); read(io, kUnit, stackgen::kLayerIndexPair, s, i, r); },
       {"record 99 line 1 |x| at 146", "list stopped at 0",
        "record 99 line 2 |     4  30.00 rest| at 146", "seen 0 at 1 width 5 |    4|", "stored 0 4",
        "seen 1 at 7 width 6 | 30.00|", "stored 1 30.000000"}},
      {"a field beyond a short record", "  7\n",
       [&](Io& io, const Site& s) { read(io, kUnit, stackgen::kLayerIndexPair, s, i, r); },
       {"record 99 line 1 |  7| at 146", "seen 0 at 1 width 5 | 7|", "stored 0 7",
        "seen 1 at 7 width 6 ||", "stored 1 0.000000"}},
      {"a text", "abcdef\n",
       [&](Io& io, const Site& s) { read(io, kUnit, stackgen::kText, s, std::span<char>(t)); },
       {"record 99 line 1 |abcdef| at 146", "seen 0 at 0 width 4 |abcd|", "stored 0 abcd"}},
      {"a field its editor refuses", "    4x 30.00\n",
       [&](Io& io, const Site& s) { read(io, kUnit, stackgen::kLayerIndexPair, s, i, r); },
       {"record 99 line 1 |    4x 30.00| at 146", "seen 0 at 1 width 5 |   4x|"}},
      {"free-form over three records", "\n  2\n 0.5 7\n",
       [&](Io& io, const Site& s) { read_list(io, kUnit, s, i, r); },
       {"record 99 line 1 || at 146", "more 99 line 2 |  2| at 146", "seen 0 at 2 width 1 |2|", "stored 0 2",
        "more 99 line 3 | 0.5 7| at 146", "seen 1 at 1 width 3 |0.5|", "stored 1 0.500000",
        "list stopped at 4"}},
      {"free-form with a null and a repeat", ",2*0.25\n",
       [&](Io& io, const Site& s) { read_list(io, kUnit, s, i, r, r); },
       {"record 99 line 1 |,2*0.25| at 146", "seen 1 at 3 width 4 |0.25|", "stored 1 0.250000",
        "seen 2 at 3 width 4 |0.25|", "stored 2 0.250000", "list stopped at 7"}},
      {"free-form ended by a slash", "25/ 3\n",
       [&](Io& io, const Site& s) { read_list(io, kUnit, s, i, r); },
       {"record 99 line 1 |25/ 3| at 146", "seen 0 at 0 width 2 |25|", "stored 0 25",
        "list stopped at 3 after a slash"}},
  };
  // clang-format on
  for (const Case& c : cases) {
    Recorder rec;
    UnitOnFile f(c.bytes, &rec);
    (void)f.diagnostic([&] { c.statement(f.io(), f.site()); });
    EXPECT_EQ(rec.log, c.log) << c.name;
  }
}

TEST(Observer, ToldEachFieldAndRecordWritten) {
  ScratchDir dir;
  Recorder rec;
  Io io(Console{-1, -1, -1}, native_system(), &rec);
  const Site at{&kMain, 200};
  io.open(98, dir.file("out"), "unknown", at);
  write(io, 98, stackgen::kHalfspaceOut, at, 1200.0f, 2.4f);
  write(io, 98, stackgen::kText, at, std::string_view());
  io.close(98, at);
  EXPECT_EQ(rec.log, (Lines{"wrote 0 at 1 width 5 |*****|", "wrote 1 at 7 width 5 | 2.40|",
                            "record written 98 to a file | *****  2.40| at 200",
                            "record written 98 to a file || at 200"}));
  EXPECT_EQ(read_file(dir.file("out")), " *****  2.40\r\n\r\n");
}

// A READ and a WRITE over their formats' layouts tell a record's fields at once, as the same events
// in the same order as field by field: the layer line's four reals (the short path), and a field
// its short path leaves (0.0) told on its own between them.
TEST(Observer, ToldALaidOutRecordsFieldsAtOnce) {
  // A layer line of the model file: its four fields of 10 at columns 67, 78, 89 and 100 (from 0).
  const auto layer_line = [](const std::string& a, const std::string& b, const std::string& c,
                             const std::string& d) {
    return std::string(66, ' ') + " " + a + " " + b + " " + c + " " + d;
  };
  const std::string first = layer_line("    10.000", "     0.250", "     1.900", "     0.050");
  const std::string second = layer_line("    10.000", "     0.0  ", "     1.900", "     0.050");
  Recorder rec;
  rec.at_once = true;
  {
    UnitOnFile f(first + "\n" + second + "\n", &rec);
    float v[4] = {};
    EXPECT_EQ(f.diagnostic([&] {
      read(f.io(), kUnit, stackgen::kLayerIn, f.site(), v[0], v[1], v[2], v[3]);
      read(f.io(), kUnit, stackgen::kLayerIn, f.site(), v[0], v[1], v[2], v[3]);
    }),
              "");
  }
  EXPECT_EQ(rec.log, (Lines{"record 99 line 1 |" + first + "| at 146",
                            "at once 4",
                            "seen 0 at 67 width 10 |    10.000|",
                            "stored 0 10.000000",
                            "seen 1 at 78 width 10 |     0.250|",
                            "stored 1 0.250000",
                            "seen 2 at 89 width 10 |     1.900|",
                            "stored 2 1.900000",
                            "seen 3 at 100 width 10 |     0.050|",
                            "stored 3 0.050000",
                            "record 99 line 2 |" + second + "| at 146",
                            "at once 1",
                            "seen 0 at 67 width 10 |    10.000|",
                            "stored 0 10.000000",
                            "seen 1 at 78 width 10 |     0.0  |",
                            "stored 1 0.000000",
                            "at once 2",
                            "seen 2 at 89 width 10 |     1.900|",
                            "stored 2 1.900000",
                            "seen 3 at 100 width 10 |     0.050|",
                            "stored 3 0.050000"}));

  rec.log.clear();
  ScratchDir dir;
  Io io(Console{-1, -1, -1}, native_system(), &rec);
  const Site at{&kMain, 192};
  io.open(98, dir.file("out"), "unknown", at);
  write(io, 98, stackgen::kLayerOut, at, std::int32_t{1}, 10.0f, 0.25f, 1.9f, 0.05f);
  io.close(98, at);
  const std::string line = "    1  1.0000E+01  2.5000E-01  1.9000E+00  5.0000E-02";
  EXPECT_EQ(rec.log, (Lines{"written at once 5", "wrote 0 at 1 width 4 |   1|",
                            "wrote 1 at 6 width 11 | 1.0000E+01|", "wrote 2 at 18 width 11 | 2.5000E-01|",
                            "wrote 3 at 30 width 11 | 1.9000E+00|", "wrote 4 at 42 width 11 | 5.0000E-02|",
                            "record written 98 to a file |" + line + "| at 192"}));
  EXPECT_EQ(read_file(dir.file("out")), line + "\r\n");
}

// The number of the record last read, as a comment block and its entry move it: two lines read,
// the second stepped back over and read again.
// Without an observer a READ is the unrolled statement; with one it takes the layout and tells the
// observer (the statements a format's end continues walk the format). Both must store
// the same values (bit for bit) and report the same diagnostic, for every shape of record the
// program reads: the layer record, short records (positions beyond the end are blanks), zero, INF,
// NAN, values the short path of the real scan leaves to the state table, and faults.
TEST(Observer, LaidOutAndWalkedReadTheSameValues) {
  class Silent final : public Observer {
    void record_read(int, std::string_view, std::int64_t, std::string_view, const Site&, bool) override {}
    void field_seen(std::size_t, std::size_t, std::size_t, std::string_view) override {}
    void field_stored(std::size_t, const Observed&) override {}
    void list_ended(std::size_t, bool) override {}
    void field_written(std::size_t, const Observed&, int, int, std::string_view) override {}
    void record_written(int, std::string_view, std::string_view, const Site&) override {}
  };
  const std::string layer = std::string(67, 'x');
  // clang-format off
  const std::string records[] = {
      layer + "    12.345     1.2345      2.345      45.67",
      layer + "    12.3459   -1.2345- 2.345E+00E     45.67",  // other characters in the 1X columns
      layer + " 1.234E-02    -0.0012 1.0E+05      -INF",
      layer + "     0.000 .5E3         +7.25  12345678901",
      layer + "  1 2 . 5     1.5D+02      nan          0",
      layer + "    12.345     1.2",                 // a short record
      layer + "    12.345    1.2x45",               // 173 at the x
      layer + " 1.0E+39",                           // 176
  };
  // clang-format on
  for (const std::string& record : records) {
    auto read_once = [&](bool observed, std::string& diagnostic) {
      Silent silent;
      UnitOnFile f(record + "\n", observed ? &silent : nullptr);
      float v[4] = {-1, -1, -1, -1};
      diagnostic =
          f.diagnostic([&] { read(f.io(), kUnit, stackgen::kLayerIn, f.site(), v[0], v[1], v[2], v[3]); });
      std::string bits;
      for (float x : v) bits += std::to_string(std::bit_cast<std::uint32_t>(x)) + " ";
      return bits;
    };
    std::string laid_out_diagnostic, walked_diagnostic;
    EXPECT_EQ(read_once(false, laid_out_diagnostic), read_once(true, walked_diagnostic)) << record;
    EXPECT_EQ(laid_out_diagnostic, walked_diagnostic) << record;
    EXPECT_EQ(laid_out_diagnostic.empty(), &record < &records[6]) << record;  // the last two are faults
  }
}

TEST(FileLine, CountsRecordsReadAndStepsBackWithBackspace) {
  UnitOnFile f("! a\n! b\nentry\nnext\n");
  Io& io = f.io();
  Lines seen;
  auto note = [&](std::string_view what) {
    seen.push_back(std::string(what) + " " + std::to_string(io.file_line(kUnit)));
  };
  note("open");
  (void)io.read_record(kUnit, f.site());
  (void)io.read_record(kUnit, f.site());
  (void)io.read_record(kUnit, f.site());
  note("three read");
  io.backspace(kUnit, f.site());
  note("backspace");
  io.backspace(kUnit, f.site());
  note("backspace again");
  EXPECT_EQ(io.read_record(kUnit, f.site()), "! b");
  note("read");
  EXPECT_EQ(io.file_line(Io::kStdin), 0);
  EXPECT_EQ(io.file_line(42), 0);
  EXPECT_EQ(io.file_name(42), "");
  EXPECT_EQ(seen, (Lines{"open 0", "three read 3", "backspace 2", "backspace again 1", "read 2"}));
}

// The hook sees the diagnostic, its statements and the failing unit before the units close, and
// its lines replace the diagnostic's on standard error.
TEST(RunHook, SeesTheDiagnosticBeforeTheUnitsClose) {
  ScratchDir dir;
  write_file(dir.file("in"), "only line\n");
  const int err = ::open(dir.file("err").c_str(), O_WRONLY | O_CREAT, 0644);
  std::vector<int> statements;
  std::string file;
  std::int64_t line = -1;
  const int status = run_program(
      Console{-1, -1, err},
      [&](Io& io) {
        const Site call{&kMain, 91};
        io.open(99, dir.file("in"), "unknown", call);
        (void)io.read_record(99, call);
        (void)io.read_record(99, Site{&stackgen::kSkipcmnt, 119, &call});
      },
      [&](const Ended& e, const Io& io) {
        statements = e.statements;
        file = io.file_name(e.diagnostic.unit());
        line = io.file_line(e.diagnostic.unit());
        return Lines{"instead"};
      });
  ::close(err);
  EXPECT_EQ(status, 12);
  EXPECT_EQ(statements, (std::vector<int>{119, 91}));
  EXPECT_EQ(file, dir.file("in"));
  EXPECT_EQ(line, 1);
  EXPECT_EQ(read_file(dir.file("err")), "instead\n");
}

// The platform that writes nothing, under the unit table as a check uses it: a missing file is
// opened, written and closed and never exists; an existing file is read, written over and cut, and
// keeps every byte; a name created by one path is the same file by another.
TEST(DryRun, CreatesWritesAndCutsNothing) {
  ScratchDir dir;
  write_file(dir.file("in"), "one\ntwo\nthree\n");
  DryRunSystem dry(native_system());
  {
    Io io(Console{-1, -1, -1}, dry);
    const Site at{&kMain, 103};
    io.open(98, dir.file("new.out"), "unknown", at);
    io.write_record(98, "a record", false, at);
    io.close(98, at);
    io.open(99, dir.file("in"), "unknown", at);
    EXPECT_EQ(io.read_record(99, at), "one");
    io.write_record(99, "x", false, at);
    io.close(99, at);
    EXPECT_TRUE(io.exists(dir.file("new.out"), at));
    EXPECT_TRUE(io.exists(dir.file(".") + "/new.out", at));
    EXPECT_FALSE(io.exists(dir.file("other.out"), at));
  }
  EXPECT_FALSE(std::filesystem::exists(dir.file("new.out")));
  EXPECT_EQ(read_file(dir.file("in")), "one\ntwo\nthree\n");
  EXPECT_EQ(dry.created(), Lines{dir.file("new.out")});

  FileInfo a, b;
  ASSERT_EQ(dry.stat(dir.file("new.out").c_str(), a), 0);
  ASSERT_EQ(dry.stat((dir.path() / "." / "new.out").c_str(), b), 0);
  EXPECT_TRUE(a.regular);
  EXPECT_EQ(a.size, 0);
  EXPECT_EQ(a.id, b.id);
  // Where the real call would fail for want of a directory, so does this one.
  EXPECT_EQ(dry.create(dir.file("none/new.out").c_str()), ENOENT);
  EXPECT_EQ(dry.create(dir.file("in/new.out").c_str()), ENOTDIR);
}

// The console's streams are not the platform's own handles: they pass through.
TEST(DryRun, PassesTheConsoleThrough) {
  ScratchDir dir;
  const int out = ::open(dir.file("out").c_str(), O_WRONLY | O_CREAT, 0644);
  DryRunSystem dry(native_system());
  std::size_t put = 0;
  EXPECT_EQ(dry.write(out, "shown\n", 6, put), 0);
  ::close(out);
  EXPECT_EQ(read_file(dir.file("out")), "shown\n");
}

}  // namespace
}  // namespace recio
