#include "recio/replace_file.h"

namespace recio {

int create_beside(System& sys, const std::string& target, std::string& temp, Handle& h) {
  int err = EEXIST;
  for (int n = 1; n <= kReplacementNames && err == EEXIST; ++n) {
    temp = target + ".stackgen-" + std::to_string(n) + ".tmp";
    err = sys.create_new(temp.c_str(), h);
  }
  if (err != 0) {
    h = kNoHandle;
    temp.clear();
  }
  return err;
}

CallError stage_file(System& sys, const std::string& name, std::string_view bytes, StagedFile& staged) {
  staged = StagedFile{};
  // 1. The target: the file a link reaches (replaced there, the link stays a link), with what the
  //    new file keeps of it; a name that reaches nothing yet is the target itself.
  FileInfo info;
  bool exists = false;
  if (const int err = sys.stat(name.c_str(), info); err == 0) {
    exists = true;
    if (const int e = sys.resolve(name.c_str(), staged.target); e != 0) return {"realpath", e};
  } else if (err == ENOENT) {
    staged.target = name;
  } else {
    return {"stat", err};
  }
  // 2. The new file beside it.
  Handle h = kNoHandle;
  if (const int err = create_beside(sys, staged.target, staged.temp, h); err != 0) return {"create_new", err};
  CallError failed;
  // 3. Owner and group first (a change of owner may clear the set-user-ID and set-group-ID bits), where
  //    the process may give them: a file it may not give away becomes its own, as an editor's would.
  //    The permission bits always: a file that was private never becomes readable by others.
  if (exists) {
    (void)sys.set_owner(h, info);
    if (const int e = sys.set_mode(h, info); e != 0) failed = {"fchmod", e};
  }
  // 4. The bytes, on the disk before the rename can show them.
  if (!failed) {
    if (const int e = write_all(sys, h, bytes); e != 0) failed = {"write", e};
  }
  if (!failed) {
    if (const int e = sys.sync(h); e != 0) failed = {"fsync", e};
  }
  if (const int e = sys.close(h); e != 0 && !failed) failed = {"close", e};
  if (failed) discard_file(sys, staged);
  return failed;
}

CallError commit_file(System& sys, StagedFile& staged) {
  if (const int err = sys.rename(staged.temp.c_str(), staged.target.c_str()); err != 0) {
    discard_file(sys, staged);
    return {"rename", err};
  }
  staged.temp.clear();
  return {};
}

void discard_file(System& sys, StagedFile& staged) {
  if (!staged.temp.empty()) (void)sys.remove(staged.temp.c_str());
  staged.temp.clear();
}

CallError replace_file(System& sys, const std::string& name, std::string_view bytes) {
  StagedFile staged;
  if (CallError e = stage_file(sys, name, bytes, staged)) return e;
  return commit_file(sys, staged);
}

}  // namespace recio
