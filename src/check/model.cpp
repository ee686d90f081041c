// The model as the output file would have it: titles, layers (the damping section 8 gives them), the
// halfspace; the one model the report and the picture share.
#include <cstring>

#include "check/finder.h"
#include "recio/names.h"

namespace stackgen::check {

using finding::complete;
using finding::field_of;

namespace {
constexpr std::size_t kNameFirst = 7, kNameWidth = 49;  // columns 8-56, counted from 0

// `s` without its leading and trailing blanks (recio::trim_blanks), its trailing blanks passed over
// eight at a time: a material's name is mostly followed by some 40 blanks, on every layer line.
std::string_view without_blanks(std::string_view s) {
  constexpr char kBlanks[8] = {' ', ' ', ' ', ' ', ' ', ' ', ' ', ' '};
  std::size_t a = 0, b = s.size();
  while (a < b && s[a] == ' ') ++a;
  while (b - a >= sizeof kBlanks && std::memcmp(s.data() + b - sizeof kBlanks, kBlanks, sizeof kBlanks) == 0)
    b -= sizeof kBlanks;
  while (b > a && s[b - 1] == ' ') --b;
  return s.substr(a, b - a);
}
}  // namespace

Model model_of(const Collected& c) {
  Model m;
  std::size_t layer_reads = 0;
  for (const Read& r : c.reads) layer_reads += r.is(Stmt::Layer) ? 1 : 0;
  m.layers.reserve(layer_reads);
  for (const Read& r : c.reads) {
    if (!complete(r)) continue;
    auto real = [&](stackgen::Field field) {
      for (std::size_t i = 0; i < fields_in(*r.entry); ++i)
        if (r.entry->fields[i] == field) {
          const Field* f = field_of(r, i);
          return f != nullptr ? f->r : 0.0f;
        }
      return 0.0f;
    };
    switch (r.entry->id) {
      case Stmt::FirstTitle:
        m.title1 = std::string(recio::trim_blanks(r.fields[0].t));
        break;
      case Stmt::SecondTitle:
        m.title2 = std::string(recio::trim_blanks(r.fields[0].t));
        break;
      case Stmt::ModelHead:
        m.halfspace_vs = real(stackgen::Field::HalfspaceVs);
        m.halfspace_density = real(stackgen::Field::HalfspaceDensity);
        break;
      case Stmt::Layer: {
        Layer l;
        l.number = static_cast<int>(m.layers.size()) + 1;
        l.line = r.records[0].line;
        l.thickness = real(stackgen::Field::Thickness);
        l.vs = real(stackgen::Field::Vs);
        l.density = real(stackgen::Field::Density);
        l.damping = real(stackgen::Field::Damping);
        l.damping_read = l.damping;
        l.file = r.records[0].file;
        // The layout of the shipped example and of --from-table: number, material, top depth.
        if (const std::string_view t = r.records[0].text; t.size() > kNameFirst)
          l.name = std::string(without_blanks(std::string_view(t).substr(kNameFirst, kNameWidth)));
        for (std::size_t i = 0; i < r.fields.size() && i < l.columns.size(); ++i) {
          const Field& f = r.fields[i];
          l.columns[i] = {r.item_name(f.item), f.start + 1, f.start + f.width};
        }
        m.layers.push_back(std::move(l));
        break;
      }
      default:
        break;
    }
  }
  // The damping as the output file has it (section 8 may replace the model's).
  for (const Written& w : c.written) {
    if (w.entry == nullptr || w.item >= fields_in(*w.entry)) continue;
    const stackgen::Field written = w.entry->fields[w.item];
    const std::size_t layer = static_cast<std::size_t>(w.layer);
    if (written == stackgen::Field::DampingWritten && layer >= 1 && layer <= m.layers.size())
      m.layers[layer - 1].damping = w.r;
  }
  return m;
}

}  // namespace stackgen::check
