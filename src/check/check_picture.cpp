#include "check/check_picture.h"

namespace stackgen::check {

Profile profile_of(const Model& model, const std::vector<Warning>& found,
                   const std::optional<Warning>& stop) {
  Profile p;
  p.title1 = model.title1;
  p.title2 = model.title2;
  // A layer's name is the material its line names in the columns the conversion passes over; where
  // those hold no letter (a depth, a number, a rule of dashes) they name none.
  auto material = [](const std::string& name) {
    for (char c : name) {
      const unsigned char u = static_cast<unsigned char>(c);
      if ((u >= 'A' && u <= 'Z') || (u >= 'a' && u <= 'z') || u >= 0x80) return name;
    }
    return std::string();
  };
  for (const Layer& l : model.layers)
    p.layers.push_back({l.number, l.thickness, l.vs, l.density, l.damping, material(l.name)});
  p.halfspace_vs = model.halfspace_vs;
  p.halfspace_density = model.halfspace_density;
  // A mark is placed by the layer's position in the picture, which is its number: the layers are
  // read as 1, 2, ... N. The picture names the layer itself, so the warning's own "layer N: " goes.
  auto mark = [&](const Warning& w, const std::string& before) {
    std::string text = w.text;
    const std::string own = "layer " + std::to_string(w.layer) + ": ";
    if (w.layer > 0 && text.starts_with(own)) text.erase(0, own.size());
    p.marks.push_back({w.layer == kNoLayer ? -1 : w.layer, before + text});
  };
  for (const Warning& w : found) mark(w, "");
  // A conversion that would stop has read only part of the model: the picture says where.
  if (stop) {
    mark(*stop, "the conversion would stop here: ");
    p.marks.back().stop = true;
    p.marked_depth = 0;  // no Vs30 of a model read in part: no 30 m mark
    if (stop->layer > 0 && static_cast<std::size_t>(stop->layer) > model.layers.size()) {
      p.stopped_at = stop->layer;
    } else if (model.layers.empty()) {  // before the layers: line 2, the count, the control file
      p.stopped_at = 1;
      p.stopped_before = stop->file + " line " + std::to_string(stop->line);
    }
  }
  return p;
}

bool looks_like_svg(std::string_view head) {
  constexpr std::string_view kBom = "\xEF\xBB\xBF";
  if (head.starts_with(kBom)) head.remove_prefix(kBom.size());
  const std::size_t a = head.find_first_not_of(" \t\r\n");
  if (a == std::string_view::npos) return false;
  head.remove_prefix(a);
  return head.starts_with("<?xml") || head.starts_with("<svg");
}

PictureResult write_picture(const std::string& path, const std::string& svg,
                            const std::vector<KeptFile>& kept, recio::System& sys) {
  static constexpr CheckedKind kPicture{"the picture", "an SVG picture", looks_like_svg};
  return write_checked_file(path, svg, kPicture, kept, sys);
}

}  // namespace stackgen::check
