#include "cli/vary_command.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <filesystem>
#include <map>
#include <optional>

#include "check/check.h"
#include "check/result.h"
#include "cli/messages.h"
#include "program/stackgen.h"
#include "recio/input_edit.h"
#include "recio/replace_file.h"
#include "recio/run.h"
#include "site/site.h"
#include "site/site_class.h"
#include "site/utf8.h"
#include "suite/suite_svg.h"
#include "suite/toro.h"
#include "table/control_file.h"
#include "table/model_writer.h"

namespace stackgen {
namespace {

constexpr int kDone = 0, kUsage = 2, kRefused = 8, kIoError = 12;
// A realisation's number in its files' names has at least this many digits (stackgen-000001.txt).
constexpr std::size_t kNumberDigits = 6;
// The program takes a name of at most 60 characters in sections 1 and 2.
constexpr std::size_t kLongestName = 60;
// A field of a layer's value: 10 columns, E10.3 as the program reads it.
constexpr int kFieldWidth = 10, kFieldDecimals = 3;
// Where 10 columns cannot hold the shortest text of a value's float (a thickness of 1.2345678e-6 m),
// the text nearest to it within 5e-5 of the value: an E10.3 field holds at least 5 significant digits,
// "1.2346E-06", whose last unit's half is at most 5e-5 of the value.
constexpr double kFieldTolerance = 5e-5;
// The csv's columns.
constexpr std::string_view kCsvHeader =
    "file,realisation,seed,model,layering,layers,H_m,Vs30_m_s,Vs_avg_m_s,T0_s,class_asce7_16,class_asce7_22,"
    "class_en1998_1,status";

using Options = VarySettings;

std::optional<std::uint64_t> whole_number(std::string_view s) {
  std::uint64_t v = 0;
  const auto r = std::from_chars(s.data(), s.data() + s.size(), v);
  if (s.empty() || r.ec != std::errc() || r.ptr != s.data() + s.size()) return {};
  return v;
}

std::string shown(double v) {
  char buf[32];
  const auto r = std::to_chars(buf, buf + sizeof buf, v);
  return std::string(buf, r.ptr);
}

// A whole file read through the platform: 0 or the error number (ENOENT when there is none).
int read_file(recio::System& sys, const std::string& name, std::string& out) {
  recio::FileInfo info;
  return recio::read_whole_file(sys, name, out, info);
}

bool absolute_name(const std::string& name) {
  if (name.starts_with('/') || name.starts_with('\\')) return true;
  return name.size() >= 2 && name[1] == ':';  // C:..., on Windows
}

std::string joined(const std::string& dir, const std::string& name) {
  if (absolute_name(name) || dir.empty() || dir == ".") return name;
  return dir + (dir.ends_with('/') || dir.ends_with('\\') ? "" : "/") + name;
}

// The platform with every relative name taken in a folder, as a run started there would take it: the
// realisation's control file names its model and output files without the folder, and the base's
// control file names its model file from its own folder. `as_given`: a name taken as it is (the
// control file itself, named from the working directory).
class InFolderSystem final : public recio::System {
 public:
  InFolderSystem(recio::System& base, std::string dir, std::string as_given = "")
      : base_(base), dir_(std::move(dir)), as_given_(std::move(as_given)) {}
  int create(const char* name) override { return base_.create(at(name).c_str()); }
  int create_new(const char* name, recio::Handle& h) override {
    return base_.create_new(at(name).c_str(), h);
  }
  int resolve(const char* name, std::string& path) override { return base_.resolve(at(name).c_str(), path); }
  int set_owner(recio::Handle h, const recio::FileInfo& like) override { return base_.set_owner(h, like); }
  int set_mode(recio::Handle h, const recio::FileInfo& like) override { return base_.set_mode(h, like); }
  int rename(const char* from, const char* to) override {
    return base_.rename(at(from).c_str(), at(to).c_str());
  }
  int remove(const char* name) override { return base_.remove(at(name).c_str()); }
  int sync(recio::Handle h) override { return base_.sync(h); }
  int open(const char* name, recio::Access access, recio::Handle& h) override {
    return base_.open(at(name).c_str(), access, h);
  }
  int read(recio::Handle h, char* buf, std::size_t n, std::size_t& got) override {
    return base_.read(h, buf, n, got);
  }
  int write(recio::Handle h, const char* buf, std::size_t n, std::size_t& put) override {
    return base_.write(h, buf, n, put);
  }
  int seek(recio::Handle h, std::int64_t offset) override { return base_.seek(h, offset); }
  int truncate(recio::Handle h, std::int64_t size) override { return base_.truncate(h, size); }
  int close(recio::Handle h) override { return base_.close(h); }
  int stat(const char* name, recio::FileInfo& info) override { return base_.stat(at(name).c_str(), info); }
  int fstat(recio::Handle h, recio::FileInfo& info) override { return base_.fstat(h, info); }
  bool is_terminal(recio::Handle h) override { return base_.is_terminal(h); }
  int fill_standard_streams() override { return base_.fill_standard_streams(); }

 private:
  std::string at(const char* name) const { return name == as_given_ ? as_given_ : joined(dir_, name); }
  recio::System& base_;
  std::string dir_, as_given_;
};

std::string numbered(std::uint64_t n) {
  std::string s = std::to_string(n);
  if (s.size() < kNumberDigits) s.insert(0, kNumberDigits - s.size(), '0');
  return s;
}

// The first line of a text, without its line end.
std::string first_line(std::string_view text) {
  std::string_view l = text.substr(0, std::min(text.find_first_of("\r\n"), text.size()));
  while (!l.empty() && (l.back() == ' ' || l.back() == '\t')) l.remove_suffix(1);
  return std::string(l);
}

// A text cut to at most `n` bytes, never inside a UTF-8 character.
std::string cut_to(std::string s, std::size_t n) {
  if (s.size() <= n) return s;
  std::size_t at = n;
  while (at > 0 && (static_cast<unsigned char>(s[at]) & 0xC0) == 0x80) --at;
  s.resize(at);
  return s;
}

// One CSV cell: quoted when it holds a comma or a quote (RFC 4180).
std::string cell(const std::string& s) {
  if (s.find_first_of(",\"\r\n") == std::string::npos) return s;
  std::string q = "\"";
  for (char c : s) q += c == '"' ? std::string("\"\"") : std::string(1, c);
  return q + "\"";
}

std::vector<std::string> cells_of(std::string_view row) {
  std::vector<std::string> out(1);
  bool quoted = false;
  for (std::size_t i = 0; i < row.size(); ++i) {
    const char c = row[i];
    if (quoted) {
      if (c == '"' && i + 1 < row.size() && row[i + 1] == '"') {
        out.back() += '"';
        ++i;
      } else if (c == '"') {
        quoted = false;
      } else {
        out.back() += c;
      }
    } else if (c == '"') {
      quoted = true;
    } else if (c == ',') {
      out.emplace_back();
    } else {
      out.back() += c;
    }
  }
  return out;
}

// A value as the program reads its field back: the float of the shortest text of `v` that fits.
std::optional<double> as_written(double v) {
  const std::optional<std::string> text =
      table::field_text(v, std::fabs(v) * kFieldTolerance, kFieldWidth, kFieldDecimals);
  float back = 0;
  if (!text || recio::read_real(*text, kFieldDecimals, back).code != recio::kStored) return std::nullopt;
  return back;
}

// What the suite knows of its base and its parameters.
struct Suite {
  Options o;
  std::string name;  // the control file's name without its folder and .ctl: the files' stem
  std::string dir;
  check::Model model;
  std::string model_file, model_title;
  double third_value = 0;
  suite::Base base;
  suite::Options options;
  std::string model_name, model_reason;
  double base_vs30 = 0;
  std::string parameters;  // in every model file's first line
  // Section 7's layer index when it names the halfspace (above the base's layer count): its line in
  // the control file (0: it names a layer, and stays as it is).
  std::int64_t halfspace_index_line = 0;
};

std::string file_stem(const Suite& s, std::uint64_t n) { return s.name + "-" + numbered(n); }

// The model file of a realisation (its layers already as written), or the text of its refusal.
table::ModelText model_file_text(const Suite& s, const std::vector<suite::RealLayer>& layers,
                                 std::uint64_t n) {
  table::Profile p;
  p.damping = table::Unit::ModelQ;
  double top = 0;
  for (const suite::RealLayer& l : layers) {
    table::ModelLayer m;
    m.name = s.model.layers[l.base].name;
    m.top = top;
    m.thickness.value = l.thickness;
    m.vs.value = l.vs;
    m.density.value = l.density;
    m.damping.value = l.damping;
    p.layers.push_back(m);
    top += l.thickness;
  }
  p.halfspace_vs.value = s.model.halfspace_vs;
  p.halfspace_density.value = s.model.halfspace_density;
  table::ModelText t = table::model_text(p, "", s.third_value);
  const std::size_t end = t.text.find('\n');
  t.text = "Realisation " + numbered(n) + " of seed " + std::to_string(s.o.seed) + " by stackgen --vary (" +
           s.parameters + ") of " + s.model_title + t.text.substr(end);
  return t;
}

std::string control_file_text(const Suite& s, const std::string& control, std::uint64_t n, std::size_t layers,
                              std::string& error) {
  const std::string stem = file_stem(s, n);
  const std::string tag = " [seed " + std::to_string(s.o.seed) + ", realisation " + numbered(n) + "]";
  // The titles are read in 80 columns: the first cut so that the tag fits.
  const std::string title = cut_to(s.model.title1, 80 > tag.size() ? 80 - tag.size() : 0) + tag;
  table::ControlText t = table::control_text(control, stem + ".txt", stem + ".out",
                                             std::pair{cut_to(title, 80), s.model.title2});
  error = t.error;
  // Section 7's layer index (columns 2-6, I5) named the base's halfspace: it names the realisation's,
  // which the program would otherwise take for a layer when the realisation has more of them.
  if (s.halfspace_index_line > 0 && error.empty()) {
    std::size_t at = 0;
    for (std::int64_t line = 1; line < s.halfspace_index_line && at != std::string::npos; ++line) {
      at = t.text.find('\n', at);
      if (at != std::string::npos) ++at;
    }
    std::string index = std::to_string(layers + 1);
    index.insert(0, 5 - index.size(), ' ');
    if (at != std::string::npos && at + 6 <= t.text.size()) t.text.replace(at + 1, 5, index);
  }
  return t.text;
}

// A realisation's model or control file, written whole: replaced as every file is
// (recio::replace_file: synced, its permissions kept) when one is there; a new one written beside its
// name and renamed to it without the sync, which costs more than the rest of a realisation together.
// A kill leaves it whole or absent either way, and what a crash of the system might leave short is
// found again by the next run of the suite, which compares every file with its bytes before it keeps
// it (and suite.csv, the record of what is done, is synced).
recio::CallError write_new(recio::System& sys, const std::string& name, std::string_view bytes) {
  recio::FileInfo info;
  if (sys.stat(name.c_str(), info) == 0) return recio::replace_file(sys, name, bytes);
  std::string temp;
  recio::Handle h = recio::kNoHandle;
  if (int err = recio::create_beside(sys, name, temp, h); err != 0) return {"open", err};
  int err = recio::write_all(sys, h, bytes);
  const int closed = sys.close(h);
  if (err == 0 && closed != 0) err = closed;
  if (err == 0 && (err = sys.rename(temp.c_str(), name.c_str())) != 0) {
    (void)sys.remove(temp.c_str());
    return {"rename", err};
  }
  if (err != 0) {
    (void)sys.remove(temp.c_str());
    return {"write", err};
  }
  return {};
}

// A folder's name as a path of the C++ library (for making it and listing it, which the platform has
// no call for), and a listed name back as bytes: UTF-8 where the name is UTF-8 (Windows would read a
// narrow name in the ANSI code page), as the platform takes names (recio/windows_names.h).
bool valid_utf8(std::string_view s) {
  for (std::size_t i = 0; i < s.size();) {
    char32_t cp = 0;
    std::size_t bad = 0;
    const std::size_t n = sitecalc::utf8_sequence(s, i, cp, bad);
    if (n == 0) return false;
    i += n;
  }
  return true;
}
std::filesystem::path folder_path(const std::string& name) {
  if (!valid_utf8(name)) return std::filesystem::path(name);
  return std::filesystem::path(std::u8string(name.begin(), name.end()));
}
// A listed name as UTF-8, for a message.
std::string shown_name(const std::filesystem::path& p) {
  const std::u8string u = p.u8string();
  return std::string(u.begin(), u.end());
}

struct Row {
  std::string text;  // without the line end
  int status = 0;
};

}  // namespace

int run_vary(const Command& command, const recio::Console& console, recio::System& sys) {
  if (command.mode == Command::Mode::Help) {
    if (recio::write_all(sys, console.out, recio::console_text(vary_usage_text())) != 0) return kIoError;
    return kDone;
  }
  if (command.mode != Command::Mode::Vary) {
    say(sys, console, command.error + "\nTry 'stackgen --help' for more information.");
    return kUsage;
  }
  return vary_command(command.suite, console, sys);
}

int vary_command(const VarySettings& settings, const recio::Console& console, recio::System& sys) {
  auto say_err = [&](const std::string& text) { say(sys, console, text); };
  Suite s;
  s.o = settings;
  const Options& o = s.o;

  // The base: the control file and its model, checked as --check checks them.
  // Its names are taken from the control file's folder, as the realisations' control files take theirs
  // from the suite's folder (a conversion takes them from the working directory).
  const std::size_t control_slash = o.control.find_last_of("/\\");
  InFolderSystem base_sys(
      sys, control_slash == std::string::npos ? "" : o.control.substr(0, control_slash + 1), o.control);
  // Every finding of --check counts, the site's among them (a damping in percent, a halfspace softer
  // than the layer above it, Vs in ft/s): a suite drawn around a base in doubt would carry its fault
  // into every realisation.
  const check::Result checked = check::check_file(o.control, console, base_sys);
  const check::Collected& c = checked.read;
  const std::vector<check::Warning>& found = checked.findings;
  const std::optional<check::Warning>& stop = checked.stop;
  if (checked.status != 0) {
    const std::string check = control_slash == std::string::npos
                                  ? "stackgen --check " + o.control
                                  : "cd " + o.control.substr(0, control_slash) + " && stackgen --check " +
                                        o.control.substr(control_slash + 1);
    std::string text = o.control + ": the base of a suite must check clean (" + check + ")";
    if (stop) text += "\n" + own_line(stop->line_text());
    for (std::size_t k = 0; k < found.size() && k < 3; ++k) text += "\n" + own_line(found[k].line_text());
    if (found.size() > 3)
      text += "\n" + own_line("... and " + std::to_string(found.size() - 3) + " more warnings");
    say_err(text);
    return kRefused;
  }
  s.model = checked.model;
  if (s.model.layers.empty()) {
    say_err(o.control + ": its model has no layers above the halfspace: nothing to vary");
    return kRefused;
  }
  for (const check::Layer& l : s.model.layers) {
    const std::string where =
        std::string(l.file) + ":" + std::to_string(l.line) + ": layer " + std::to_string(l.number);
    if (!(l.thickness > 0)) {
      say_err(where + " has a thickness of " + check::number_text(l.thickness) +
              " m: every layer of a suite's base needs a thickness above 0");
      return kRefused;
    }
    if (!(l.vs > 0)) {
      say_err(where + " has a Vs of " + check::number_text(l.vs) +
              ": every layer of a suite's base needs a Vs above 0");
      return kRefused;
    }
    s.base.layers.push_back({l.thickness, l.vs, l.density, l.damping_read});
  }
  s.base.halfspace_vs = s.model.halfspace_vs;
  s.model_file = s.model.layers[0].file;
  for (const check::Read& r : c.reads)
    if (r.is(Stmt::ModelHead) && r.fields.size() >= 3) {
      s.third_value = r.fields[2].r;
    } else if (r.is(Stmt::LayerIndexPair) && !r.fields.empty() && !r.records.empty() &&
               r.fields[0].i > static_cast<std::int32_t>(s.model.layers.size())) {
      s.halfspace_index_line = r.records[0].line;
    }
  std::string control_text, model_bytes;
  if (int err = read_file(base_sys, o.control, control_text); err != 0) {
    say_err(o.control + ": cannot be read (" + std::strerror(err) + ")");
    return kIoError;
  }
  if (int err = read_file(base_sys, s.model_file, model_bytes); err != 0) {
    say_err(s.model_file + ": cannot be read (" + std::strerror(err) + ")");
    return kIoError;
  }
  s.model_title = first_line(model_bytes);

  // The velocity model: as named, or the USGS class of the base's Vs30.
  {
    sitecalc::Model m;
    m.halfspace_vs = s.base.halfspace_vs;
    for (const suite::BaseLayer& l : s.base.layers)
      m.layers.push_back({l.thickness, l.vs, l.density, l.damping});
    s.base_vs30 = sitecalc::site_figures(m).vs30.vs.value;
  }
  if (o.model.empty()) {
    s.model_name = std::string(suite::usgs_model_of(s.base_vs30));
    s.model_reason = " (the USGS class of the base's Vs30, " + suite::fixed_text(s.base_vs30, 1) + " m/s)";
  } else {
    s.model_name = o.model;
  }
  const suite::ModelChoice choice = suite::velocity_model(s.model_name);
  if (!choice.error.empty()) {
    say_err(choice.error + "\nTry 'stackgen --help' for more information.");
    return kUsage;
  }
  s.options.model = choice.model;
  s.options.toro_layering = !o.keep;
  s.options.truncate = o.truncate;
  if (o.limits) {
    s.options.vs_min = o.limits->first / 1000;  // m/s to the model file's km/s
    s.options.vs_max = o.limits->second / 1000;
  } else {
    s.options.vs_max = s.base.halfspace_vs;
  }
  const suite::VelocityModel& vm = choice.model;
  s.parameters = "Toro 1995: " + s.model_name + " sigma " + shown(vm.sigma) + ", rho0 " + shown(vm.rho0) +
                 ", DELTA " + shown(vm.delta) + " m, rho200 " + shown(vm.rho200) + ", z0 " + shown(vm.z0) +
                 " m, b " + shown(vm.b) + "; layering " + (o.keep ? "keep" : "toro") +
                 (o.truncate ? "; normals within +-" + shown(*o.truncate) : "") + "; Vs from " +
                 shown(s.options.vs_min * 1000) + " to " + shown(*s.options.vs_max * 1000) + " m/s";
  {
    double depth = 0;
    for (const suite::BaseLayer& l : s.base.layers) depth += l.thickness;
    if (!o.keep && suite::boundary_count(depth) > static_cast<double>(suite::kMaxLayers) * 0.9) {
      say_err(s.model_file + ": the layering of a halfspace at " + shown(depth) + " m would make " +
              shown(suite::boundary_count(depth)) + " boundaries on average: a model file holds at most " +
              std::to_string(suite::kMaxLayers) + " layers");
      return kRefused;
    }
  }

  // The names: FILE-suite beside FILE.ctl, the files FILE-000001.*.
  {
    const std::size_t slash = o.control.find_last_of("/\\");
    const std::string folder = slash == std::string::npos ? "" : o.control.substr(0, slash + 1);
    s.name = o.control.substr(slash == std::string::npos ? 0 : slash + 1);
    if (s.name.size() > 4 && s.name.ends_with(".ctl")) s.name.resize(s.name.size() - 4);
    s.dir = o.into.empty() ? folder + s.name + "-suite" : o.into;
  }
  const std::string longest = file_stem(s, o.first + o.count - 1) + ".txt";
  if (longest.size() > kLongestName) {
    say_err("the realisations' names (" + longest + ") would pass the " + std::to_string(kLongestName) +
            " characters a control file's entry takes: a control file of a shorter name is needed");
    return kRefused;
  }

  // The folder: a folder, or none yet; never a file; no files of another suite, unless --force.
  recio::FileInfo dir_info;
  const bool dir_exists = sys.stat(s.dir.c_str(), dir_info) == 0;
  if (dir_exists && !dir_info.directory) {
    say_err(s.dir + ": is a file, not a folder: --into names the folder of the suite");
    return kRefused;
  }
  std::vector<recio::FileId> inputs;
  for (const std::string& n : {o.control, s.model_file})
    if (recio::FileInfo i; base_sys.stat(n.c_str(), i) == 0) inputs.push_back(i.id);
  auto is_input = [&](const std::string& n) {
    recio::FileInfo i;
    return sys.stat(n.c_str(), i) == 0 && std::find(inputs.begin(), inputs.end(), i.id) != inputs.end();
  };
  std::map<std::uint64_t, Row> rows;  // the suite.csv rows of this suite, by number
  const std::string csv_name = joined(s.dir, "suite.csv"), svg_name = joined(s.dir, "suite.svg");
  for (const std::string& n : {csv_name, svg_name})
    if (is_input(n)) {
      say_err(n + ": is an input of the suite: it is never written over");
      return kRefused;
    }
  std::vector<std::string> conflicts;
  if (dir_exists) {
    std::string csv;
    if (read_file(sys, csv_name, csv) == 0) {
      std::size_t at = 0;
      bool header = true;
      while (at < csv.size()) {
        const std::size_t end = csv.find('\n', at);
        if (end == std::string::npos) break;  // a row cut short: made again
        const std::string line = csv.substr(at, end - at);
        at = end + 1;
        if (header) {
          header = false;
          if (line != kCsvHeader) conflicts.push_back(csv_name + " (not the table of a suite)");
          continue;
        }
        const std::vector<std::string> cells = cells_of(line);
        const auto number = cells.size() >= 14 ? whole_number(cells[1]) : std::nullopt;
        if (!number || cells[0] != file_stem(s, *number) || cells[2] != std::to_string(o.seed) ||
            cells[3] != s.model_name || cells[4] != (o.keep ? "keep" : "toro")) {
          conflicts.push_back(csv_name + " (a row of another suite: " + line.substr(0, 60) + ")");
          continue;
        }
        rows[*number] = {line, static_cast<int>(whole_number(cells[13]).value_or(99))};
      }
    }
    // Files of a suite of another control file's name.
    std::error_code ec;
    using Native = std::filesystem::path::string_type;
    using Char = Native::value_type;
    const Native own = folder_path(s.name).native();
    for (const auto& e : std::filesystem::directory_iterator(folder_path(s.dir), ec)) {
      // A suite's file (NAME-digits.txt, .ctl or .out) of another name than this suite's, compared in
      // the platform's own form of names (UTF-16 on Windows), as the folder was made.
      const Native f = e.path().filename().native();
      const std::size_t dash = f.rfind(Char('-')), dot = f.rfind(Char('.'));
      if (dash == Native::npos || dot == Native::npos || dot < dash + 1 + kNumberDigits) continue;
      bool digits = true;
      for (std::size_t k = dash + 1; k < dot; ++k) digits = digits && f[k] >= Char('0') && f[k] <= Char('9');
      const Native ext = f.substr(dot);
      const bool suite_file = ext == Native{Char('.'), Char('t'), Char('x'), Char('t')} ||
                              ext == Native{Char('.'), Char('c'), Char('t'), Char('l')} ||
                              ext == Native{Char('.'), Char('o'), Char('u'), Char('t')};
      if (digits && suite_file && f.substr(0, dash) != own)
        conflicts.push_back(joined(s.dir, shown_name(e.path().filename())));
    }
  }
  // The realisations' files already there: this suite's bytes, or another's.
  auto files_of = [&](std::uint64_t n) {
    const std::string stem = joined(s.dir, file_stem(s, n));
    return std::array<std::string, 3>{stem + ".txt", stem + ".ctl", stem + ".out"};
  };
  struct Made {
    std::vector<suite::RealLayer> layers;
    std::string model, control, error;
  };
  auto make = [&](std::uint64_t n) {
    Made m;
    suite::Realisation r = suite::realise(s.base, s.options, o.seed, n);
    if (!r.error.empty()) {
      m.error = r.error;
      return m;
    }
    for (suite::RealLayer& l : r.layers) {
      const auto t = as_written(l.thickness), v = as_written(l.vs), d = as_written(l.density),
                 q = as_written(l.damping);
      if (!t || !v || !d || !q || !(*t > 0)) {
        m.error = "a value of realisation " + std::to_string(n) + " does not fit its 10 columns";
        return m;
      }
      l.thickness = *t;
      l.vs = *v;
      l.density = *d;
      l.damping = *q;
    }
    const table::ModelText mt = model_file_text(s, r.layers, n);
    if (mt.error) {
      m.error = "realisation " + std::to_string(n) + ": " + mt.error->text;
      return m;
    }
    m.model = mt.text;
    m.control = control_file_text(s, control_text, n, r.layers.size(), m.error);
    m.layers = std::move(r.layers);
    return m;
  };
  std::string bytes;
  for (std::uint64_t n = o.first; n < o.first + o.count && dir_exists; ++n) {
    const auto names = files_of(n);
    for (const std::string& f : names)
      if (is_input(f)) {
        say_err(f + ": is an input of the suite: it is never written over");
        return kRefused;
      }
    recio::FileInfo i;
    if (sys.stat(names[0].c_str(), i) != 0 && sys.stat(names[1].c_str(), i) != 0) continue;
    const Made m = make(n);
    if (!m.error.empty()) break;  // said below, before anything is written
    if (read_file(sys, names[0], bytes) == 0 && bytes != m.model) conflicts.push_back(names[0]);
    if (read_file(sys, names[1], bytes) == 0 && bytes != m.control) conflicts.push_back(names[1]);
  }
  if (!conflicts.empty() && !o.force) {
    std::string text = s.dir + ": holds files of another suite (--force writes this one over them):";
    for (std::size_t k = 0; k < conflicts.size() && k < 5; ++k) text += "\n" + own_line("  " + conflicts[k]);
    if (conflicts.size() > 5)
      text += "\n" + own_line("  ... and " + std::to_string(conflicts.size() - 5) + " more");
    say_err(text);
    return kRefused;
  }
  {
    const Made m = make(o.first);
    if (!m.error.empty()) {
      say_err(o.control + ": " + m.error);
      return kRefused;
    }
  }
  if (!dir_exists) {
    std::error_code ec;
    if (!std::filesystem::create_directory(folder_path(s.dir), ec) && ec) {
      say_err(s.dir + ": the folder cannot be made (" + ec.message() + ")");
      return kIoError;
    }
  }

  // The realisations, in order; suite.csv rewritten whole now and then (after 1/8 more of the rows
  // than it last held: at most 9 rows written for each of the suite's) and at the end.
  SharedInput input(console);
  InFolderSystem in_folder(sys, s.dir);
  suite::SuitePicture picture(s.base, o.control + ", seed " + std::to_string(o.seed) + ", " + s.model_name +
                                          ", layering " + (o.keep ? "keep" : "toro"));
  int status = 0;
  std::uint64_t written = 0, kept = 0, clean = 0;
  std::size_t csv_rows = rows.size();
  auto write_csv = [&]() -> bool {
    std::string csv = std::string(kCsvHeader) + "\n";
    for (const auto& [n, r] : rows) csv += r.text + "\n";
    if (const recio::CallError e = recio::replace_file(sys, csv_name, csv)) {
      say_err(csv_name + ": cannot be written (" + std::string(e.call) + ": " + std::strerror(e.err) + ")");
      return false;
    }
    csv_rows = rows.size();
    return true;
  };
  bool failed = false;
  for (std::uint64_t n = o.first; n < o.first + o.count; ++n) {
    Made m = make(n);
    if (!m.error.empty()) {
      say_err(o.control + ": " + m.error);
      status = std::max(status, kRefused);
      failed = true;
      break;
    }
    picture.add(m.layers);
    const auto names = files_of(n);
    const auto row = rows.find(n);
    if (row != rows.end() && row->second.status == 0 && read_file(sys, names[0], bytes) == 0 &&
        bytes == m.model && read_file(sys, names[1], bytes) == 0 && bytes == m.control &&
        read_file(sys, names[2], bytes) == 0) {
      ++kept;
      ++clean;
      continue;
    }
    bool lost = false;
    for (int k = 0; k < 2 && !lost; ++k)
      if (const recio::CallError e = write_new(sys, names[k], k == 0 ? m.model : m.control)) {
        say_err(names[k] + ": cannot be written (" + std::string(e.call) + ": " + std::strerror(e.err) + ")");
        lost = true;
      }
    if (lost) {
      status = std::max(status, kIoError);
      failed = true;
      break;
    }
    const std::string ctl = file_stem(s, n) + ".ctl";
    auto named = [&](const recio::Ended& e, const recio::Io&) {
      std::vector<std::string> lines{own_line(names[1] + ":")};
      lines.insert(lines.end(), e.lines.begin(), e.lines.end());
      return lines;
    };
    const int converted = recio::run_program(
        input.console, [&](recio::Io& io) { main_program(io, std::optional<std::string>(ctl)); }, named,
        in_folder);
    status = std::max(status, converted);
    ++written;
    if (converted == 0) ++clean;
    // The row: its figures from the values as written.
    sitecalc::Model sm;
    sm.halfspace_vs = s.base.halfspace_vs;
    for (const suite::RealLayer& l : m.layers) sm.layers.push_back({l.thickness, l.vs, l.density, l.damping});
    const sitecalc::SiteFigures f = sitecalc::site_figures(sm);
    auto figure = [](const sitecalc::Figure& g, int decimals) {
      return g.known ? suite::fixed_text(g.value, decimals) : std::string();
    };
    std::string text = file_stem(s, n) + "," + std::to_string(n) + "," + std::to_string(o.seed) + "," +
                       cell(s.model_name) + "," + (o.keep ? "keep" : "toro") + "," +
                       std::to_string(m.layers.size()) + "," + figure(f.depth, 2) + "," +
                       figure(f.vs30.vs, 1) + "," + figure(f.vs_avg, 1) + "," + figure(f.period, 3);
    for (const sitecalc::Standard st :
         {sitecalc::Standard::kAsce7_16, sitecalc::Standard::kAsce7_22, sitecalc::Standard::kEc8})
      text +=
          "," + std::string(f.vs30.vs.known ? sitecalc::class_code(sitecalc::site_class(st, f.vs30.vs.value))
                                            : std::string_view{});
    text += "," + std::to_string(converted);
    rows[n] = {text, converted};
    if (rows.size() >= csv_rows + std::max<std::size_t>(64, csv_rows / 8) && !write_csv()) {
      status = std::max(status, kIoError);
      failed = true;
      break;
    }
  }
  if (!write_csv()) status = std::max(status, kIoError);
  if (!failed) {
    if (const recio::CallError e = recio::replace_file(sys, svg_name, picture.svg())) {
      say_err(svg_name + ": cannot be written (" + std::string(e.call) + ": " + std::strerror(e.err) + ")");
      status = std::max(status, kIoError);
    }
  }
  const std::string range =
      o.count == 1 ? "realisation " + std::to_string(o.first)
                   : "realisations " + std::to_string(o.first) + "-" + std::to_string(o.first + o.count - 1);
  std::string report =
      own_line(s.dir + ": " + range + " of " + o.control + ", seed " + std::to_string(o.seed) + ", model " +
               s.model_name + s.model_reason + ", layering " + (o.keep ? "keep" : "toro") + ": " +
               std::to_string(written) + " written" +
               (kept > 0 ? " (" + std::to_string(kept) + " already there)" : "") + ", " +
               std::to_string(clean) + " converted with status 0" + (failed ? "; stopped" : "")) +
      "\n";
  if (recio::write_all(sys, console.out, recio::console_text(report)) != 0)
    status = std::max(status, kIoError);
  return status;
}

}  // namespace stackgen
