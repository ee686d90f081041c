// The check's report as JSON: check/json_report.h.
#include "check/json_report.h"

#include <algorithm>
#include <string>
#include <vector>

#include "check/site_figures.h"
#include "recio/names.h"
#include "site/json.h"
#include "site/site_json.h"

namespace stackgen::check {
namespace {

using sitecalc::JsonWriter;

// A value as read: its shortest single-precision form ("0.18"), computed once, which is the
// shortest form of the double it reads back as, so that the document says 0.18 and not
// 0.18000000715255737; null where it is no number.
void value(JsonWriter& w, float v) { w.real(v); }

// A text as a JSON string, escaped once for the values in a row that repeat it (a file's name, a
// statement's place, an item's name: the same for every layer line).
class Escaped {
 public:
  // The view returned points into json_ and holds until the next call with another text, so it
  // must be written out before then.
  std::string_view operator()(std::string_view s) {
    if (!done_ || s != text_) {
      text_.assign(s);
      json_.clear();
      sitecalc::append_json_string(json_, s);
      done_ = true;
    }
    return json_;
  }

 private:
  // Without it an empty first text would equal the initial text_ and return nothing instead of a
  // quoted empty string.
  bool done_ = false;
  std::string text_, json_;
};

// Adds its four keys to an object the caller has already opened and closes nothing; first and last
// are written as given, so a caller with offsets from 0 adds 1 itself.
void place(JsonWriter& w, std::string_view file, std::int64_t line, std::size_t first, std::size_t last) {
  w.key("file").string(file).key("line").integer(line);
  w.key("first")
      .integer(static_cast<std::int64_t>(first))
      .key("last")
      .integer(static_cast<std::int64_t>(last));
}

// Each READ of the program's own gives its fields as they were seen, then the items that got no
// value. A field seen but not stored still appears, so the report shows where a run stopped.
void entries(JsonWriter& w, const Collected& c) {
  w.key("entries").begin_array();
  Escaped file, where;
  // One cache an item, since the names change from field to field within a line but repeat from
  // one layer line to the next; a single cache would be refilled at each field.
  std::vector<Escaped> item;  // by the item's place in its statement
  for (const Read& r : c.reads) {
    if (r.entry == nullptr || !r.own() || !r.entry->reads()) continue;
    for (const Field& f : r.fields) {
      // A free-form entry can span several records, so each field takes its line from its own
      // record.
      const Record& rec = r.records[f.record];
      if (item.size() <= f.item) item.resize(f.item + 1);
      w.begin_object();
      w.key("file").json(file(rec.file)).key("line").integer(rec.line);
      w.key("first").integer(static_cast<std::int64_t>(f.start + 1));
      // Columns count from 1 with both ends included: start 4 and width 3 give 5 to 7. A width of
      // 0 is taken as 1, so that last never falls before first.
      w.key("last").integer(static_cast<std::int64_t>(f.start + std::max<std::size_t>(f.width, 1)));
      w.key("statement").integer(r.statement).key("where").json(where(r.entry->where));
      w.key("field").json(item[f.item](r.item_name(f.item)));
      w.key("text").string(f.text).key("stored").boolean(f.stored);
      w.key("value");
      // The kind and value are set when the field is stored; before that there is nothing to
      // report but its text.
      if (!f.stored) {
        w.null();
      } else if (f.kind == ValueKind::Text) {
        w.string(recio::trim_blanks(f.t));
      } else if (f.kind == ValueKind::Real) {
        value(w, f.r);
      } else {
        w.integer(f.i);
      }
      w.end_object();
      w.part();
    }
    // A free-form value not given: it keeps 0, which the run writes.
    for (std::size_t i = 0; i < r.entry->field_count(); ++i) {
      if (!r.unset(i)) continue;
      // The item has no text of its own, so the place and text are those of what was written in
      // the entry's last record.
      const auto [a, b] = r.written_span();
      const Record& rec = r.records.back();
      w.begin_object();
      place(w, rec.file, rec.line, a + 1, b + 1);
      w.key("statement").integer(r.statement).key("where").string(r.entry->where);
      w.key("field")
          .string(r.item_name(i))
          .key("text")
          .string(std::string_view(rec.text).substr(a, rec.text.empty() ? 0 : b + 1 - a));
      // The key "given" is written for these objects alone, which tells a missing value from a
      // field whose reading failed.
      w.key("stored").boolean(false).key("given").boolean(false).key("value").integer(0);
      w.end_object();
    }
  }
  w.end_array();
}

// Damping appears twice, as read and as the model has it for the output, so that a reader can
// compare the two.
void layers(JsonWriter& w, const Model& m) {
  w.key("layers").begin_array();
  Escaped file;
  for (const Layer& l : m.layers) {
    w.begin_object()
        .key("layer")
        .integer(l.number)
        .key("file")
        .json(file(l.file))
        .key("line")
        .integer(l.line);
    w.key("thickness");
    value(w, l.thickness);
    w.key("vs");
    value(w, l.vs);
    w.key("density");
    value(w, l.density);
    w.key("damping");
    value(w, l.damping_read);
    w.key("damping_written");
    value(w, l.damping);
    w.key("columns").begin_object();
    for (const Layer::Columns& col : l.columns) {
      // The column's name becomes a key, so an unnamed slot is left out.
      if (col.name.empty()) continue;
      w.key_text(col.name).begin_array();
      w.integer(static_cast<std::int64_t>(col.first)).integer(static_cast<std::int64_t>(col.last));
      w.end_array();
    }
    w.end_object().end_object();
    w.part();
  }
  w.end_array();
}

// A layer of kNoLayer becomes null, so that the marker is not taken for a layer's number. The line
// goes out as it is, even at 0 or below, where line_text leaves it out.
void warning(JsonWriter& w, const Warning& x) {
  w.begin_object().key("file").string(x.file).key("line").integer(x.line);
  w.key("column").integer(static_cast<std::int64_t>(x.column)).key("code").string(x.code);
  w.key("layer");
  if (x.layer == kNoLayer) {
    w.null();
  } else {
    w.integer(x.layer);
  }
  w.key("text").string(x.text).end_object();
}

}  // namespace

// The sink may be called many times with pieces that are no JSON by themselves; joined in order
// they make one document with a newline at its end.
void write_report_json(const Result& result, const JsonSink& sink) {
  const Collected& c = result.read;
  const std::vector<Warning>& found = result.findings;
  const std::optional<Warning>& stop = result.stop;
  // Handed on in parts of text::kOutPart: a report of 9999 layers (some 12 MB) is never held whole.
  JsonWriter w(sink);
  w.begin_object().key("version").integer(kJsonReportVersion).key("control").string(c.control);
  entries(w, c);
  const Model& m = result.model;
  layers(w, m);
  bool halfspace = false;
  // The model's halfspace values are reported if the run wrote a number of the halfspace line; a
  // run that stopped before it gives null.
  for (const Written& x : c.written)
    halfspace = halfspace || (x.entry != nullptr && x.entry->id == Stmt::HalfspaceOut);
  w.key("halfspace");
  if (halfspace) {
    w.begin_object().key("vs");
    value(w, m.halfspace_vs);
    w.key("density");
    value(w, m.halfspace_density);
    w.end_object();
  } else {
    w.null();
  }
  w.key("output");
  // A run that stopped before its first output record gives null even if the name is known; one
  // that ended without a stop is reported with 0 lines too.
  if (!c.output.empty() && (c.output_lines > 0 || !stop)) {
    const bool created = std::find(c.created.begin(), c.created.end(), c.output) != c.created.end();
    w.begin_object().key("file").string(c.output).key("lines").integer(c.output_lines);
    w.key("created").boolean(created).end_object();
  } else {
    w.null();
  }
  w.key("warnings").begin_array();
  for (const Warning& x : found) {
    warning(w, x);
    w.part();
  }
  w.end_array();
  w.key("stop");
  // Both are needed: the finding has the place and text, the collected stop has the diagnostic's
  // number and exit status.
  if (stop && c.stop) {
    w.begin_object().key("file").string(stop->file).key("line").integer(stop->line);
    w.key("column").integer(static_cast<std::int64_t>(stop->column)).key("text").string(stop->text);
    w.key("diagnostic")
        .integer(c.stop->ended.diagnostic.number())
        .key("status")
        .integer(c.stop->ended.status);
    w.key("detail").begin_array();
    for (const std::string& l : stop->detail) w.string(l);
    w.end_array().end_object();
  } else {
    w.null();
  }
  w.key("status").integer(result.status);
  const SiteOf& s = result.site;
  w.key("site");
  if (s.computed) {
    // The callback writes exactly one value on either path, an object or null. The place's columns
    // go through without the + 1 that entries() adds.
    sitecalc::write_site_json(w, s.figures, s.units, [&](JsonWriter& j, sitecalc::Place p) {
      const std::optional<ValuePlace> at = s.place(p);
      if (!at) {
        j.null();
        return;
      }
      j.begin_object();
      place(j, at->file, at->line, at->first, at->last);
      j.end_object();
    });
  } else {
    w.null();
  }
  w.end_object();
  // The writer may still hold the last part, so it is flushed before the newline goes straight to
  // the sink.
  w.flush();
  sink("\n");
}

// Holds the whole report in memory, unlike write_report_json, whose pieces it joins; the text is
// the same, final newline included.
std::string report_json(const Result& result) {
  std::string out;
  write_report_json(result, [&](std::string_view part) { out += part; });
  return out;
}

}  // namespace stackgen::check
