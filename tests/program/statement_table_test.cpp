// The table of the program's statements: every statement the conversion executes on every end-to-end
// case is in it, with the file it works on and no more items than the table names; the program's
// source takes every site from it.
#include "program/statement_table.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <string>

#include "program/stackgen.h"
#include "recio/observer.h"
#include "recio/run.h"
#include "support/memory_system.h"
#include "support/scratch_dir.h"

namespace stackgen {
namespace {

namespace fs = std::filesystem;
using testing_support::read_file;

int outermost(const recio::Site& site) {
  const recio::Site* s = &site;
  while (s->caller != nullptr) s = s->caller;
  return s->line;
}

// Every statement of the main program an observer meets, with what it does there.
class Walker final : public recio::Observer {
 public:
  // Statement numbers met so far. One walker serves all the cases, so this is their union.
  std::set<int> seen;
  // Faults are collected instead of asserted on the spot, so that one test run lists them all.
  std::vector<std::string> faults;

  // The field calls carry no site, so the statement is kept here for them. A READ inside a called
  // utility counts as its calling statement, but own_ is then false, because its items are not
  // those the table names for the caller.
  void record_read(int, std::string_view, std::int64_t, std::string_view, const recio::Site& site,
                   bool) override {
    statement_ = meet(site, "a READ");
    own_ = site.caller == nullptr;
  }
  // The index counts from 0: with three fields in the table, 2 is accepted and 3 is a fault. A
  // statement missing from the table was already reported by meet and is passed over here.
  void field_seen(std::size_t index, std::size_t, std::size_t, std::string_view) override {
    const StatementEntry* e = find_statement(statement_);
    if (own_ && e != nullptr && (!e->reads() || index >= e->field_count()))
      faults.push_back("statement " + std::to_string(statement_) + " reads item " + std::to_string(index) +
                       ", which the table does not name");
  }
  void field_stored(std::size_t, const recio::Observed&) override {}
  void list_ended(std::size_t, bool) override {}
  // No site arrives with a written item, so its index waits in written_ until record_written names
  // the statement. Text items are left out of the check.
  void field_written(std::size_t index, const recio::Observed& item, int, int, std::string_view) override {
    if (item.kind != recio::Observed::Kind::Text) written_.push_back(index);
  }
  void file_named(int, std::string_view, bool, const recio::Site& site) override {
    const StatementEntry* e = find_statement(meet(site, "an OPEN"));
    if (e != nullptr && e->action != Action::Open) faults.push_back("an OPEN at a statement that is no OPEN");
  }
  void record_written(int, std::string_view, std::string_view, const recio::Site& site) override {
    const int n = meet(site, "a WRITE");
    const StatementEntry* e = find_statement(n);
    for (std::size_t index : written_)
      if (e != nullptr && index >= e->field_count())
        faults.push_back("statement " + std::to_string(n) + " writes item " + std::to_string(index) +
                         ", which the table does not name");
    // Without this the next record would be charged with the items of this one.
    written_.clear();
  }

  // Notes the statement as seen even when the table lacks it, and returns its number for the
  // caller's own lookup. That lookup can then give null, which the callers must allow for.
  int meet(const recio::Site& site, const std::string& what) {
    const int n = outermost(site);
    seen.insert(n);
    if (find_statement(n) == nullptr)
      faults.push_back(what + " at statement " + std::to_string(n) + ", which the table lacks");
    return n;
  }

 private:
  int statement_ = 0;
  bool own_ = false;
  std::vector<std::size_t> written_;
};

// Runs the main program on each case that has an input directory, with its files held in memory,
// and then compares what the walker met with the table in both directions.
TEST(StatementTable, EveryStatementOfTheProgramIsInTheTable) {
  const fs::path cases = fs::path(STACKGEN_SOURCE_DIR) / "tests" / "e2e" / "cases";
  Walker walker;
  int runs = 0;
  for (const auto& entry : fs::directory_iterator(cases)) {
    const fs::path in = entry.path() / "in";
    if (!fs::is_directory(in)) continue;
    fuzz_support::MemorySystem sys;
    // Files are stored under their bare names, the form in which a case's control file refers to
    // them.
    for (const auto& f : fs::directory_iterator(in))
      if (f.is_regular_file()) sys.files[f.path().filename().string()] = read_file(f.path().string());
    const fs::path stdin_file = entry.path() / "stdin";
    sys.input = fs::exists(stdin_file) ? read_file(stdin_file.string()) : "";
    recio::run_program(
        recio::Console{}, [&](recio::Io& io) { main_program(io); },
        [&](const recio::Ended& e, const recio::Io&) {
          // The last statement number is taken as the main program's and wrapped in a site without
          // a caller, so meet uses it as it stands. The diagnostic's lines are passed on
          // unchanged.
          if (!e.statements.empty()) walker.meet(recio::Site{&kMain, e.statements.back()}, "a diagnostic");
          return e.lines;
        },
        sys, &walker);
    ++runs;
  }
  // Guards against passing on a missing or nearly empty set of cases, where there would be no
  // faults to find.
  EXPECT_GT(runs, 20);
  EXPECT_EQ(walker.faults, std::vector<std::string>{});
  // The cases reach nearly every statement: those they do not are named here, so that a statement
  // that no case reaches is a choice, not an accident.
  std::vector<std::string> unreached;
  // The walker marks a number only at a READ, an OPEN, a written record or a diagnostic.
  // Statements with the six actions excluded here may therefore stay unseen without failing the
  // test.
  for (const StatementEntry& e : kStatementTable)
    if (!walker.seen.contains(e.number) && e.action != Action::Close && e.action != Action::Inquire &&
        e.action != Action::Stop && e.action != Action::Copy && e.action != Action::Comments &&
        e.action != Action::Skip)
      unreached.push_back(std::to_string(e.number));
  EXPECT_EQ(unreached, std::vector<std::string>{});
}

TEST(StatementTable, TheProgramTakesEverySiteFromTheTable) {
  const std::string source = read_file(std::string(STACKGEN_SOURCE_DIR) + "/src/program/stackgen.cpp");
  // A search of the source text: a site built by hand in the main program would bypass the table,
  // and this spelling would reveal it.
  EXPECT_EQ(source.find("Site{&kMain"), std::string::npos);
  EXPECT_EQ(site(Stmt::Layer).line, 185);
  EXPECT_EQ(find_statement(119), nullptr);  // skipcmnt's own READ
  EXPECT_EQ(find_statement(185)->id, Stmt::Layer);
  EXPECT_EQ(entry(Stmt::ModelHead).field_count(), 3u);
  // Fields count from 0, so this is the second item of the layer statement.
  EXPECT_EQ(field_info(entry(Stmt::Layer).fields[1]).name, "Vs");
}

}  // namespace
}  // namespace stackgen
