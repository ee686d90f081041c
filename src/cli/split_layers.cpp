// `stackgen --split-layers`: cli/split_layers.h.
#include "cli/split_layers.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>
#include <map>
#include <optional>

#include "base/text.h"
#include "check/check.h"
#include "check/output_target.h"
#include "check/result.h"
#include "check/site_figures.h"
#include "cli/messages.h"
#include "recio/input_edit.h"
#include "recio/names.h"
#include "site/rounding.h"
#include "site/site_text.h"
#include "table/model_columns.h"
#include "table/model_writer.h"

namespace stackgen {
namespace {

constexpr int kRefused = 8, kFailed = 12;
constexpr long long kMaxLayers = 9999;  // the count's four columns (34-37, I4)

// The control file of the check, held in memory: the model file's name, an output that is never
// written (the check writes nothing), titles without a unit word, the shipped example's entries,
// and -1 in section 8 so that every layer keeps its own damping.
constexpr std::string_view kControlName = "stackgen-split-layers.ctl";
// The names the model and the split model are held under for their checks.
constexpr std::string_view kModelName = "stackgen-split-layers.model";
constexpr std::string_view kSplitName = "stackgen-split-layers.split";

// A line of the check with the held name replaced by the user's.
std::string renamed(std::string line, std::string_view held, const std::string& name) {
  for (std::size_t at = 0; (at = line.find(held, at)) != std::string::npos; at += name.size())
    line.replace(at, held.size(), name);
  return line;
}
std::string control_text(const std::string& model) {
  return "! stackgen --split-layers: the check of a model file\n" + model +
         "\n! output (never written)\nstackgen-split-layers.out\n! titles\nsplit-layers check\n!\n"
         "split-layers check\n! pair\n  2  0.50\n! parameter\n  1.0\n! layer index, third value\n"
         "     1   0.00\n! damping: the model's own\n-1\n";
}

// A platform that holds some files in memory by name (the control file, a model to check again) and
// passes every other call to the one it wraps. Its files are read only.
class HeldFiles final : public recio::System {
 public:
  explicit HeldFiles(recio::System& base) : base_(base) {}
  std::map<std::string, std::string, std::less<>> files;

  int create(const char* name) override { return held(name) ? EACCES : base_.create(name); }
  int create_new(const char* name, recio::Handle& h) override {
    return held(name) ? EEXIST : base_.create_new(name, h);
  }
  int resolve(const char* name, std::string& path) override {
    if (!held(name)) return base_.resolve(name, path);
    path = name;
    return 0;
  }
  int set_owner(recio::Handle h, const recio::FileInfo& like) override {
    return open_.contains(h) ? EBADF : base_.set_owner(h, like);
  }
  int set_mode(recio::Handle h, const recio::FileInfo& like) override {
    return open_.contains(h) ? EBADF : base_.set_mode(h, like);
  }
  int rename(const char* from, const char* to) override {
    return held(from) || held(to) ? EACCES : base_.rename(from, to);
  }
  int remove(const char* name) override { return held(name) ? EACCES : base_.remove(name); }
  int sync(recio::Handle h) override { return open_.contains(h) ? 0 : base_.sync(h); }
  int open(const char* name, recio::Access access, recio::Handle& h) override {
    if (!held(name)) return base_.open(name, access, h);
    h = next_++;
    open_[h] = {name, 0};
    return 0;
  }
  int read(recio::Handle h, char* buf, std::size_t n, std::size_t& got) override {
    auto it = open_.find(h);
    if (it == open_.end()) return base_.read(h, buf, n, got);
    const std::string& bytes = files.find(it->second.name)->second;
    const std::size_t at = std::min(it->second.at, bytes.size());
    got = std::min(n, bytes.size() - at);
    std::copy_n(bytes.data() + at, got, buf);
    it->second.at = at + got;
    return 0;
  }
  int write(recio::Handle h, const char* buf, std::size_t n, std::size_t& put) override {
    return open_.contains(h) ? EBADF : base_.write(h, buf, n, put);
  }
  int seek(recio::Handle h, std::int64_t offset) override {
    auto it = open_.find(h);
    if (it == open_.end()) return base_.seek(h, offset);
    if (offset < 0) return EINVAL;
    it->second.at = static_cast<std::size_t>(offset);
    return 0;
  }
  int truncate(recio::Handle h, std::int64_t size) override {
    return open_.contains(h) ? EBADF : base_.truncate(h, size);
  }
  int close(recio::Handle h) override { return open_.erase(h) > 0 ? 0 : base_.close(h); }
  int stat(const char* name, recio::FileInfo& info) override {
    auto it = files.find(std::string_view(name));
    if (it == files.end()) return base_.stat(name, info);
    info = info_of(it);
    return 0;
  }
  int fstat(recio::Handle h, recio::FileInfo& info) override {
    auto it = open_.find(h);
    if (it == open_.end()) return base_.fstat(h, info);
    info = info_of(files.find(it->second.name));
    return 0;
  }
  bool is_terminal(recio::Handle h) override { return !open_.contains(h) && base_.is_terminal(h); }
  int fill_standard_streams() override { return base_.fill_standard_streams(); }

 private:
  struct Open {
    std::string name;
    std::size_t at = 0;
  };
  bool held(const char* name) const { return files.contains(std::string_view(name)); }
  recio::FileInfo info_of(std::map<std::string, std::string, std::less<>>::const_iterator it) const {
    recio::FileInfo i;
    i.regular = i.seekable = true;
    i.size = static_cast<std::int64_t>(it->second.size());
    // An identity no file on a disk has, nor one the dry run makes up (its volume is all ones).
    i.id = {~std::uint64_t{0} - 1, static_cast<std::uint64_t>(std::distance(files.begin(), it))};
    return i;
  }
  recio::System& base_;
  std::map<recio::Handle, Open> open_;
  recio::Handle next_ = 1 << 29;  // far above the descriptors a process has open
};

struct Checked {
  int status = 0;
  std::vector<std::string> lines;  // the warnings, or where the conversion would stop
  check::Result result;            // the check's one result (check/result.h)
};

// The model file `model` as --check checks it (without --fmax: the layers too thick are what the
// split mends), through `held`, which holds the control file.
Checked check_model(HeldFiles& held, const std::string& model, const recio::Console& console) {
  held.files[std::string(kControlName)] = control_text(model);
  Checked out;
  recio::Console quiet = console;
  out.result = check::check_file(std::string(kControlName), quiet, held);
  out.status = out.result.status;
  if (out.result.stop) out.lines.push_back(out.result.stop->line_text());
  for (const check::Warning& w : out.result.findings) out.lines.push_back(w.line_text());
  return out;
}

std::optional<double> number(std::string_view text) {
  double v = 0;
  const auto r = std::from_chars(text.data(), text.data() + text.size(), v);
  if (r.ec != std::errc() || r.ptr != text.data() + text.size() || !std::isfinite(v)) return {};
  return v;
}

std::string shown(double v) {
  char buf[32];
  const auto r = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::general, 7);
  return std::string(buf, r.ptr);
}

// The file's lines with their line ends ("\r\n", "\n", or "" for the last).
struct Line {
  std::string_view text, end;
};
std::vector<Line> lines_of(std::string_view bytes) {
  std::vector<Line> out;
  while (!bytes.empty()) {
    const std::size_t lf = bytes.find('\n');
    std::string_view line = bytes.substr(0, lf), end = lf == std::string_view::npos ? "" : "\n";
    if (!line.empty() && line.back() == '\r' && !end.empty()) {
      line.remove_suffix(1);
      end = "\r\n";
    }
    out.push_back({line, end});
    bytes.remove_prefix(lf == std::string_view::npos ? bytes.size() : lf + 1);
  }
  return out;
}

// `line` with columns first..first+width-1 (from 1) replaced by `text` (blanks added where short).
// The columns written: the program's fields from its formats, the passed-over ones as the model
// files written here lay them out (table/model_columns.h).
constexpr table::FieldColumns kCount = table::kLayerCountField, kThickness = table::kLayerFields[0];
constexpr table::FieldColumns kNumber = table::kLayerNumber, kName = table::kLayerName,
                              kDepth = table::kLayerDepth;

std::string with_columns(std::string line, std::size_t first, std::size_t width, std::string_view text) {
  if (line.size() < first - 1 + width) line.resize(first - 1 + width, ' ');
  line.replace(first - 1, width, text.substr(0, width));
  return line;
}

std::string right(std::string_view s, std::size_t width) {
  return s.size() >= width ? std::string(s) : std::string(width - s.size(), ' ') + std::string(s);
}

std::string columns(std::string_view line, std::size_t first, std::size_t width) {
  return first - 1 < line.size() ? std::string(line.substr(first - 1, width)) : std::string();
}

std::string trimmed(std::string_view s) { return std::string(recio::trim_blanks(s)); }

// Whether the first bytes of a file are those of a model file (line 2's values and line 5's count
// read as the program reads them), or of an empty one: the file --split-layers may replace.
bool looks_like_model_head(std::string_view head) {
  if (head.empty()) return true;
  const std::vector<Line> lines = lines_of(head);
  if (lines.size() < 6) return false;  // line 5 whole, with its line end
  float r = 0;
  std::int32_t n = 0;
  auto real = [&](std::size_t first, std::size_t width, int decimals) {
    const std::string field = columns(lines[1].text, first, width) + std::string(width, ' ');
    return recio::read_real(std::string_view(field).substr(0, width), decimals, r).code == recio::kStored;
  };
  auto real_field = [&](const table::FieldColumns& f) { return real(f.first, f.width, f.decimals); };
  const table::FieldColumns& c = table::kLayerCountField;
  const std::string count =
      columns(lines[table::kCountLine - 1].text, c.first, c.width) + std::string(c.width, ' ');
  return real_field(table::kHalfspaceVs) && real_field(table::kHalfspaceDensity) &&
         real_field(table::kThirdValue) &&
         recio::read_integer(std::string_view(count).substr(0, c.width), n).code == recio::kStored && n >= 0;
}

}  // namespace

long long sublayers_for(double thickness, double vs_m_s, double hz, double fraction) {
  if (!(thickness > 0) || !(vs_m_s > 0) || !std::isfinite(thickness) || !std::isfinite(vs_m_s)) return 0;
  // The layer carries F x Vs / h (Hz) with F of a wavelength in it; n sub-layers carry n times that.
  // Compared as --check --fmax compares (to 2 decimals), so that its table and this split agree.
  const double carried = fraction * vs_m_s / thickness, target = sitecalc::rounded(hz, 2);
  const double q = std::ceil(target / carried);
  if (!(q <= 1e12)) return -1;  // beyond any count of layers
  auto n = std::max<long long>(1, static_cast<long long>(q));
  if (n > 1 && sitecalc::rounded(static_cast<double>(n - 1) * carried, 2) >= target) --n;
  if (sitecalc::rounded(static_cast<double>(n) * carried, 2) < target) ++n;
  return n;
}

int split_layers_command(const SplitSettings& settings, const recio::Console& console, recio::System& sys) {
  const double* hz = &settings.hz;
  const double f = settings.fraction;
  const std::string& model = settings.model;
  const std::string& target = settings.target;
  // 1. The model's bytes, read once: the check reads them held in memory under a name of the
  // command's own (so that no name is too long for a control file), and its lines say the model's.
  std::string bytes;
  {
    recio::Handle h = recio::kNoHandle;
    int err = sys.open(model.c_str(), recio::Access::ReadOnly, h);
    for (char buf[65536]; err == 0;) {
      std::size_t got = 0;
      err = recio::read_some(sys, h, buf, sizeof buf, got);
      if (got == 0) break;
      bytes.append(buf, got);
    }
    if (h != recio::kNoHandle) sys.close(h);
    if (err != 0) {
      say(sys, console, model + ": cannot be read (" + std::string(std::strerror(err)) + ")");
      return kFailed;
    }
  }
  HeldFiles held(sys);
  held.files[std::string(kModelName)] = bytes;

  // 2. The model checks clean, as --check would check it.
  Checked before = check_model(held, std::string(kModelName), console);
  if (before.status != 0) {
    std::string text = model +
                       ": the model does not check clean, so no layer is split (stackgen --check "
                       "shows the whole report):";
    for (const std::string& l : before.lines) text += "\n  " + renamed(l, kModelName, model);
    say(sys, console, text);
    return before.status >= kFailed ? kFailed : kRefused;
  }
  const std::vector<Line> lines = lines_of(bytes);
  const std::vector<check::Layer>& layers = before.result.model.layers;

  // 3. The sub-layers of each layer; the count they come to.
  std::vector<long long> parts;
  long long total = 0;
  for (const check::Layer& l : layers) {
    long long n = sublayers_for(l.thickness, static_cast<double>(l.vs) * 1000, *hz, f);
    if (n < 0) n = kMaxLayers + 1;
    parts.push_back(std::max<long long>(n, 1));
    total += parts.back();
  }
  if (total > kMaxLayers) {
    say(sys, console,
        model + ": the split would need " + std::to_string(total) + " layers, more than the " +
            std::to_string(kMaxLayers) + " a model file holds: nothing written");
    return kRefused;
  }

  // A depth column: every layer line has, in columns 58-66, a number that is the layer's top (to the
  // 0.01 m the check shows).
  bool depths = !layers.empty();
  bool numbered = !layers.empty();
  double top = 0;
  for (const check::Layer& l : layers) {
    const std::string_view text = lines[static_cast<std::size_t>(l.line - 1)].text;
    const std::optional<double> d = number(trimmed(columns(text, kDepth.first, kDepth.width)));
    if (!d || std::fabs(*d - top) > 0.005 + 1e-6 * top) depths = false;
    const std::optional<double> k = number(trimmed(columns(text, kNumber.first, kNumber.width)));
    if (!k || *k != l.number) numbered = false;
    top += l.thickness;
  }

  // 4. The new text: the lines up to the first layer line (the count in line 5 rewritten), each
  // layer's line as its sub-layers, the lines after it.
  std::string out;
  std::size_t next = 0;  // the next line of the model to copy
  auto copy_to = [&](std::size_t line) {
    for (; next < line && next < lines.size(); ++next) {
      std::string text(lines[next].text);
      if (next == table::kCountLine - 1)
        text = with_columns(text, kCount.first, kCount.width, right(std::to_string(total), kCount.width));
      out += text + std::string(lines[next].end);
    }
  };
  long long number = 0;
  top = 0;
  for (std::size_t i = 0; i < layers.size(); ++i) {
    const check::Layer& l = layers[i];
    const std::size_t at = static_cast<std::size_t>(l.line - 1);
    copy_to(at);
    const Line& line = lines[at];
    const long long n = parts[i];
    const double h = static_cast<double>(l.thickness) / static_cast<double>(n);
    // The thickness to the digits its single-precision value needs, never rounded away
    // (table::field_text), read back as the program reads it.
    std::optional<std::string> thickness = table::field_text(h, 0, kThickness.width, kThickness.decimals);
    // A float that needs more digits than the 10 columns hold (0.0075428095 m of 42 sub-layers): the
    // nearest text that fits, within a millionth of it (the sub-layers then add up to the layer to
    // far less than the 0.01 m the figures are compared to below). None, and nothing is written.
    if (!thickness && n > 1)
      thickness = table::field_text(h, 1e-6 * h, kThickness.width, kThickness.decimals);
    if (!thickness && n > 1) {
      say(sys, console,
          model + ":" + std::to_string(l.line) + ": layer " + std::to_string(l.number) + " split into " +
              std::to_string(n) + " would be " + stackgen::text::shortest(h) + " m each, which columns " +
              table::columns(kThickness) + " cannot hold: nothing written");
      return kRefused;
    }
    for (long long k = 1; k <= n; ++k) {
      ++number;
      std::string text(line.text);
      if (n > 1) {
        text = with_columns(text, kThickness.first, kThickness.width, *thickness);
        const std::string suffix = " (" + std::to_string(k) + "/" + std::to_string(n) + ")";
        const std::size_t room = kName.width;
        std::string name = l.name.substr(0, room - std::min(room, suffix.size()));
        while (!name.empty() && (static_cast<unsigned char>(name.back()) & 0xC0) == 0x80) name.pop_back();
        if (!name.empty() && static_cast<unsigned char>(name.back()) >= 0xC0) name.pop_back();
        text = with_columns(text, kName.first, kName.width, name + suffix + std::string(room, ' '));
      }
      if (numbered)
        text = with_columns(text, kNumber.first, kNumber.width, right(std::to_string(number), kNumber.width));
      if (depths) {
        const double depth = top + static_cast<double>(k - 1) * h;
        std::string d = table::field_text(sitecalc::rounded(depth, 3), 0.0005, kDepth.width, kDepth.decimals)
                            .value_or("");
        d.erase(0, d.find_first_not_of(' '));
        text = with_columns(text, kDepth.first, kDepth.width, d + std::string(kDepth.width, ' '));
      }
      while (!text.empty() && text.back() == ' ' && text.size() > line.text.size()) text.pop_back();
      // A last line without its line end keeps that; the sub-layers before it get the file's own.
      const std::string_view end = !line.end.empty() || k == n ? line.end : lines.front().end;
      out += text + std::string(end.empty() ? "\n" : end);
    }
    next = at + 1;
    top += l.thickness;
  }
  copy_to(layers.empty() ? 5 : lines.size());
  copy_to(lines.size());

  // 5. The written model checks clean too, and gives the same H, Vs30 and T0 (as printed) and the
  // same f0: else nothing is written (a fault of this command, said as such).
  held.files[std::string(kSplitName)] = out;
  const Checked after = check_model(held, std::string(kSplitName), console);
  const sitecalc::SiteFigures &a = before.result.site.figures, &b = after.result.site.figures;
  const bool same = a.depth.known == b.depth.known &&
                    sitecalc::format_metres(a.depth.value) == sitecalc::format_metres(b.depth.value) &&
                    sitecalc::format_speed(a.vs30.vs.value) == sitecalc::format_speed(b.vs30.vs.value) &&
                    sitecalc::format_seconds(a.period.value) == sitecalc::format_seconds(b.period.value) &&
                    sitecalc::format_hertz(a.f0.value) == sitecalc::format_hertz(b.f0.value);
  if (after.result.read.stop || !after.lines.empty() || !same) {
    std::string text = target +
                       ": the split model would not check clean or keep the model's figures, so "
                       "it is not written (please report this):";
    for (const std::string& l : after.lines) text += "\n  " + renamed(l, kSplitName, target);
    say(sys, console, text);
    return kFailed;
  }

  // 6. Written whole, never over the model file or a file that is not a model file.
  static constexpr check::CheckedKind kSplit{"the split model", "a model file", looks_like_model_head};
  const check::WriteResult written =
      check::write_checked_file(target, out, kSplit, {{model, "the model file"}}, sys);
  if (written.status != 0) {
    say(sys, console, written.message);
    return written.status;
  }
  std::string what;
  for (std::size_t i = 0; i < layers.size(); ++i)
    if (parts[i] > 1)
      what +=
          std::string(what.empty() ? "" : ", ") + std::to_string(i + 1) + " into " + std::to_string(parts[i]);
  const std::string report = "stackgen: " + target + ": " + std::to_string(total) + " layers from the " +
                             std::to_string(layers.size()) + " of " + model + " (layers thicker than " +
                             shown(f) + " x Vs / " + shown(*hz) +
                             " Hz split: " + (what.empty() ? std::string("none") : what) + ")\n";
  if (int err = recio::write_all(sys, console.out, recio::console_text(report)); err != 0) {
    say_lost(sys, console, "the report", err);
    return kLostOutput;
  }
  return 0;
}

}  // namespace stackgen
