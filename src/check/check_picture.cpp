#include "check/check_picture.h"

#include <cerrno>
#include <cstring>

#include "recio/dry_run.h"
#include "recio/system.h"

namespace stackgen::check {
namespace {

// The names tried for the new file beside the target: NAME.stackgen-new, then ...-new1 to ...-new49.
constexpr int kTempNames = 50;

}  // namespace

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

bool looks_like_svg(std::string_view head) {
  constexpr std::string_view kBom = "\xEF\xBB\xBF";
  if (head.starts_with(kBom)) head.remove_prefix(kBom.size());
  const std::size_t a = head.find_first_not_of(" \t\r\n");
  if (a == std::string_view::npos) return false;
  head.remove_prefix(a);
  return head.starts_with("<?xml") || head.starts_with("<svg");
}

namespace {

// What the picture's target is now.
struct Target {
  bool exists = false;
  recio::FileId id;    // when it exists: the identity of the file opened
  recio::NameKey key;  // when it does not: its folder and last part
  bool svg = false;    // its first bytes are an SVG's
};

// The first bytes of a file, enough to see an XML declaration or an <svg element after a byte-order
// mark and some white space.
constexpr std::size_t kHeadBytes = 512;

}  // namespace

PictureResult write_picture(const std::string& path, const std::string& svg,
                            const std::vector<KeptFile>& kept, recio::System& sys) {
  auto failed = [&](int err) {
    return PictureResult{12, path + ": cannot write the picture (" + std::string(std::strerror(err)) + ")"};
  };
  // 1. The target: absent (then known by its folder and last part), or a regular file whose
  //    identity is taken from the opened handle and whose first bytes are an SVG's.
  Target target;
  recio::FileInfo info;
  if (int err = sys.stat(path.c_str(), info); err == ENOENT) {
    if (int e = recio::name_key(sys, path.c_str(), target.key); e != 0) return failed(e);
  } else if (err != 0) {
    return failed(err);
  } else if (info.directory) {
    return {12, path + ": cannot write the picture (it is a directory)"};
  } else if (!info.regular) {
    return {8, path + ": the picture would replace a file that is not an SVG picture"};
  } else {
    target.exists = true;
    recio::Handle h = recio::kNoHandle;
    if (int e = sys.open(path.c_str(), recio::Access::ReadOnly, h); e != 0) return failed(e);
    std::string head(kHeadBytes, '\0');
    std::size_t got = 0;
    int e = sys.fstat(h, info);
    if (e == 0) e = recio::read_some(sys, h, head.data(), head.size(), got);
    sys.close(h);
    if (e != 0) return failed(e);
    target.id = info.id;
    head.resize(got);
    target.svg = looks_like_svg(head);
  }

  // 2. Never a file of the checked run, whether or not it exists yet.
  for (const KeptFile& k : kept) {
    if (k.name.empty()) continue;
    recio::FileInfo ki;
    const int err = sys.stat(k.name.c_str(), ki);
    bool same = false;
    if (err == ENOENT) {
      recio::NameKey key;
      same = !target.exists && recio::name_key(sys, k.name.c_str(), key) == 0 && key == target.key;
    } else if (err != 0) {
      return {12, path + ": cannot write the picture: " + k.role + " " + k.name + " cannot be examined (" +
                      std::string(std::strerror(err)) + ")"};
    } else if (target.exists) {
      same = ki.id == target.id;
      // The identity of the file as opened too, where a name resolves otherwise for stat.
      recio::Handle h = recio::kNoHandle;
      if (!same && ki.regular && sys.open(k.name.c_str(), recio::Access::ReadOnly, h) == 0) {
        recio::FileInfo opened;
        same = sys.fstat(h, opened) == 0 && opened.id == target.id;
        sys.close(h);
      }
    }
    if (same) return {8, path + ": the picture would overwrite " + k.role + " " + k.name};
  }
  // 3. An older picture is replaced; any other file is the user's and stays.
  if (target.exists && !target.svg)
    return {8, path + ": the picture would replace a file that is not an SVG picture"};

  // 4. Written beside the target into a new file, synced, and renamed over it when whole.
  std::string temp = path + ".stackgen-new";
  recio::Handle h = recio::kNoHandle;
  int err = sys.create_new(temp.c_str(), h);
  // A file of that name left by a run that was stopped is not ours to remove: another name is tried.
  for (int n = 1; err == EEXIST && n < kTempNames; ++n) {
    temp = path + ".stackgen-new" + std::to_string(n);
    err = sys.create_new(temp.c_str(), h);
  }
  if (err != 0) return failed(err);
  err = recio::write_all(sys, h, svg);
  if (err == 0) err = sys.sync(h);
  const int closed = sys.close(h);
  if (err == 0) err = closed;
  if (err == 0) err = sys.rename(temp.c_str(), path.c_str());
  if (err != 0) {
    sys.remove(temp.c_str());
    return failed(err);
  }
  return {};
}

}  // namespace stackgen::check
