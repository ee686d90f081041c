#include "recio/batch.h"

#include <algorithm>
#include <map>
#include <new>

namespace recio {

Batch::~Batch() {
  // Not committed (the command ended another way): each new file removed, nothing replaced.
  for (Held& h : held_) abandon_replacement(*sys_, h.r);
}

void Batch::hold(System& sys, Replacement r, int unit, const Site& site) {
  sys_ = &sys;
  Held h{std::move(r), run_, unit, {}, {}};
  try {
    for (const Site* s = &site; s != nullptr; s = s->caller) {
      h.procs.push_back(s->proc);
      h.lines.push_back(s->line);
    }
    held_.push_back(std::move(h));
  } catch (...) {  // memory ran out: the file never takes its place
    abandon_replacement(sys, h.r);
    throw;
  }
}

bool Batch::holds(const FileId& id) const {
  return std::any_of(held_.begin(), held_.end(),
                     [&](const Held& h) { return h.r.replaces && h.r.old == id; });
}

void Batch::fail(Held& h, std::string_view call, int err) {
  h.failed = true;
  std::vector<Site> chain(h.procs.size());
  for (std::size_t i = 0; i < chain.size(); ++i)
    chain[i] = Site{h.procs[i], h.lines[i], i + 1 < chain.size() ? &chain[i + 1] : nullptr};
  const Diagnostic d = Diagnostic::io_error(call, err, h.unit);
  const Ended e = ended_at(d, chain[0]);
  failures_.push_back({h.run, e.lines, e.status});
}

bool Batch::commit(System& sys) {
  try {
    commit_held(sys);
    return true;
  } catch (const std::bad_alloc&) {
    for (Held& h : held_) abandon_replacement(sys, h.r);
    held_.clear();
    return false;
  }
}

void Batch::commit_held(System& sys) {
  if (held_.empty()) return;
  // 1. One sync of each file system the new files lie on (the folders' volumes: a new file lies in
  //    its target's folder); where the platform has no such sync, a sync of each file, one after
  //    another.
  std::map<std::uint64_t, std::vector<Held*>> volumes;
  for (Held& h : held_) volumes[h.r.old.volume].push_back(&h);
  for (auto& [volume, files] : volumes) {
    int err = sys.sync_volume(files.front()->r.h);
    if (err == ENOSYS) {
      for (Held* h : files)
        if (const int e = sys.sync(h->r.h); e != 0) fail(*h, "fsync", e);
    } else if (err != 0) {
      for (Held* h : files) fail(*h, "syncfs", err);
    }
  }
  // 2. Each file in its place (named where it was unnamed, closed, renamed), in the order the runs
  //    closed them, so that of two outputs of one name the later one stays.
  std::map<std::string, std::vector<Held*>> folders;
  for (Held& h : held_) {
    if (h.failed) {
      abandon_replacement(sys, h.r);
      continue;
    }
    if (CallError e = put_in_place(sys, h.r)) {
      fail(h, e.call, e.err);
      continue;
    }
    folders[folder_of(h.r.target)].push_back(&h);
  }
  // 3. One sync of each folder, so that the names reach the disk too.
  for (auto& [folder, files] : folders) {
    const int err = sys.sync_folder(folder.c_str());
    if (err != 0 && err != ENOSYS)
      for (Held* h : files) fail(*h, "fsync", err);
  }
  held_.clear();
}

}  // namespace recio
