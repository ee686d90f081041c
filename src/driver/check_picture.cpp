#include "driver/check_picture.h"

#include <cstring>

#include "recio/file_unit.h"

namespace stackgen::check {

Profile profile_of(const Model& model, const std::vector<Warning>& found,
                   const std::optional<Warning>& stop) {
  Profile p;
  p.title1 = model.title1;
  p.title2 = model.title2;
  for (const Layer& l : model.layers) p.layers.push_back({l.number, l.thickness, l.vs, l.density, l.damping});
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
  if (stop) mark(*stop, "the conversion would stop here: ");
  return p;
}

PictureResult write_picture(const std::string& path, const std::string& svg,
                            const std::vector<KeptFile>& kept, recio::System& sys) {
  auto failed = [&](int err) {
    return PictureResult{12, path + ": cannot write the picture (" + std::string(std::strerror(err)) + ")"};
  };
  recio::FileInfo target;
  if (sys.stat(path.c_str(), target) == 0) {
    for (const KeptFile& k : kept) {
      recio::FileInfo info;
      if (!k.name.empty() && sys.stat(k.name.c_str(), info) == 0 && info.id == target.id)
        return {8, path + ": the picture would overwrite " + k.role + " " + k.name};
    }
    if (target.directory) return {12, path + ": cannot write the picture (it is a directory)"};
  } else if (int err = sys.create(path.c_str()); err != 0) {
    return failed(err);
  }
  recio::Handle h = recio::kNoHandle;
  if (int err = sys.open(path.c_str(), recio::Access::WriteOnly, h); err != 0) return failed(err);
  int err = recio::write_all(sys, h, svg);
  // An older, longer file keeps nothing beyond the picture.
  recio::FileInfo info;
  if (err == 0) err = sys.fstat(h, info);
  if (err == 0 && info.regular && info.size > static_cast<std::int64_t>(svg.size()))
    err = sys.truncate(h, static_cast<std::int64_t>(svg.size()));
  const int closed = sys.close(h);
  if (err == 0) err = closed;
  return err == 0 ? PictureResult{} : failed(err);
}

}  // namespace stackgen::check
