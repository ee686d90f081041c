#include "recio/replace_file.h"

namespace recio {

std::string folder_of(const std::string& name) {
#ifdef _WIN32
  const std::size_t sep = name.find_last_of("/\\");
#else
  const std::size_t sep = name.find_last_of('/');
#endif
  if (sep == std::string::npos) return ".";
  if (sep == 0) return name.substr(0, 1);
  return name.substr(0, sep);
}

namespace {

// The name of the n-th new file beside `target`: NAME.stackgen-N.tmp, or in the short form
// FOLDER/.stackgen-N.tmp for a name whose last part leaves no room for the suffix.
std::string temp_name(const std::string& target, int n, bool short_form) {
  const std::string suffix = ".stackgen-" + std::to_string(n) + ".tmp";
  if (!short_form) return target + suffix;
  const std::string folder = folder_of(target);
  const bool bare = folder == "." && target.find('/') == std::string::npos;
  return bare ? suffix : (folder.back() == '/' ? folder : folder + "/") + suffix;
}

}  // namespace

// ---- Which names may be written --------------------------------------------------------------------

int identify(System& sys, const std::string& name, Identity& who, bool by_handle) {
  who = Identity{};
  FileInfo info;
  const int err = sys.stat(name.c_str(), info);
  if (err != 0) {
    if (!names_nothing(err)) return err;
    who.missing = err;
    // A name that reaches nothing is known by its folder and last part, where the folder exists.
    who.keyed = name_key(sys, name.c_str(), who.key) == 0;
    return 0;
  }
  who.exists = true;
  who.id = who.opened = info.id;
  Handle h = kNoHandle;
  if (by_handle && info.regular && sys.open(name.c_str(), Access::ReadOnly, h) == 0) {
    FileInfo opened;
    if (sys.fstat(h, opened) == 0) who.opened = opened.id;
    sys.close(h);
  }
  return 0;
}

bool same_file(const Identity& a, const Identity& b) {
  if (a.exists && b.exists)
    return a.id == b.id || a.opened == b.opened || a.id == b.opened || a.opened == b.id;
  if (!a.exists && !b.exists) return a.keyed && b.keyed && a.key == b.key;
  return false;
}

int may_write(System& sys, const std::string& name) {
  FileInfo info;
  if (const int err = sys.stat(name.c_str(), info); err != 0) return names_nothing(err) ? 0 : err;
  if (info.directory || !info.seekable) return 0;  // not replaced: the callers refuse or write it
  Handle h = kNoHandle;
  if (const int err = sys.open(name.c_str(), Access::WriteOnly, h); err != 0) return err;
  return sys.close(h);
}

// ---- How a file is replaced --------------------------------------------------------------------

int create_beside(System& sys, const std::string& target, std::string& temp, Handle& h) {
  int err = EEXIST;
  for (const bool short_form : {false, true}) {
    for (int n = 1; n <= kReplacementNames; ++n) {
      temp = temp_name(target, n, short_form);
      err = sys.create_new(temp.c_str(), h);
      if (err != EEXIST) break;
    }
    if (err != ENAMETOOLONG) break;  // the short form only for a name too long for the suffix
  }
  if (err != 0) {
    h = kNoHandle;
    temp.clear();
  }
  return err;
}

CallError begin_replacement(System& sys, const std::string& name, const FileInfo* existing, Replacement& r) {
  r = Replacement{};
  if (existing != nullptr && existing->links != 1) return {"link", EMLINK};
  // 1. The target: the file a link reaches (replaced there, the link stays a link; a dangling link
  //    names the file it would reach), or the name itself.
  if (const int e = sys.resolve(name.c_str(), r.target); e != 0) {
    if (existing != nullptr || e != ENOENT) return {"realpath", e};
    r.target = name;
  }
  // 2. The new file in the target's folder: unnamed where the platform can, else named beside it.
  int err = sys.create_unnamed(folder_of(r.target).c_str(), r.h);
  r.unnamed = err == 0;
  if (!r.unnamed) {
    r.h = kNoHandle;
    if (const int e = create_beside(sys, r.target, r.temp, r.h); e != 0) return {"create_new", e};
  }
  // 3. Owner and group first (a change of owner may clear the set-user-ID and set-group-ID bits),
  //    then the permission bits: created 0600, the file is never readable by more than the older
  //    one. A file whose owner the process may not keep is not replaced (written in place instead).
  FileInfo like;
  if (existing != nullptr) {
    r.old = existing->id;
    r.replaces = true;
    like = *existing;
    if (const int e = sys.set_owner(r.h, like); e != 0) {
      abandon_replacement(sys, r);
      return {"fchown", e};
    }
  } else {
    like.mode = sys.new_file_mode();
  }
  if (const int e = sys.set_mode(r.h, like); e != 0) {
    abandon_replacement(sys, r);
    return {"fchmod", e};
  }
  return {};
}

CallError put_in_place(System& sys, Replacement& r) {
  CallError failed;
  if (r.unnamed) {
    // Named only now that it is whole: a run killed before this left nothing.
    std::string temp;
    int err = EEXIST;
    for (const bool short_form : {false, true}) {
      for (int n = 1; n <= kReplacementNames; ++n) {
        temp = temp_name(r.target, n, short_form);
        err = sys.give_name(r.h, temp.c_str());
        if (err != EEXIST) break;
      }
      if (err != ENAMETOOLONG) break;  // the short form only for a name too long for the suffix
    }
    if (err != 0)
      failed = {"linkat", err};
    else
      r.temp = std::move(temp);
    r.unnamed = false;
  }
  if (r.h != kNoHandle) {
    if (const int e = sys.close(r.h); e != 0 && !failed) failed = {"close", e};
    r.h = kNoHandle;
  }
  if (!failed) {
    if (const int e = sys.rename(r.temp.c_str(), r.target.c_str()); e != 0)
      failed = {"rename", e};
    else
      r.temp.clear();
  }
  if (failed) abandon_replacement(sys, r);
  return failed;
}

CallError end_replacement(System& sys, Replacement& r) {
  // The bytes on the disk before the rename can show them.
  if (const int e = sys.sync(r.h); e != 0) {
    abandon_replacement(sys, r);
    return {"fsync", e};
  }
  return put_in_place(sys, r);
}

void abandon_replacement(System& sys, Replacement& r) {
  if (r.h != kNoHandle) (void)sys.close(r.h);
  r.h = kNoHandle;
  if (!r.temp.empty()) (void)sys.remove(r.temp.c_str());
  r.temp.clear();
  r.unnamed = false;
}

// ---- A whole file ------------------------------------------------------------------------------

namespace {

// Where no replacement can be made: the bytes written into the file itself, cut after them and
// synced, as the conversion writes such a file.
CallError write_in_place(System& sys, const std::string& name, std::string_view bytes, bool exists) {
  if (!exists) {
    if (const int e = sys.create(name.c_str()); e != 0) return {"open", e};
  }
  Handle h = kNoHandle;
  if (const int e = sys.open(name.c_str(), Access::WriteOnly, h); e != 0) return {"open", e};
  CallError failed;
  if (const int e = write_all(sys, h, bytes); e != 0) failed = {"write", e};
  if (!failed) {
    if (const int e = sys.truncate(h, static_cast<std::int64_t>(bytes.size())); e != 0)
      failed = {"ftruncate", e};
  }
  if (!failed) {
    if (const int e = sys.sync(h); e != 0) failed = {"fsync", e};
  }
  if (const int e = sys.close(h); e != 0 && !failed) failed = {"close", e};
  return failed;
}

}  // namespace

CallError stage_file(System& sys, const std::string& name, std::string_view bytes, StagedFile& staged) {
  discard_file(sys, staged);
  staged = StagedFile{};
  FileInfo info;
  const int err = sys.stat(name.c_str(), info);
  if (err != 0 && err != ENOENT) return {"stat", err};
  const bool exists = err == 0;
  if (begin_replacement(sys, name, exists ? &info : nullptr, staged.r)) {
    staged.in_place = true;
    return write_in_place(sys, name, bytes, exists);
  }
  CallError failed;
  if (const int e = write_all(sys, staged.r.h, bytes); e != 0) failed = {"write", e};
  if (!failed) {
    if (const int e = sys.sync(staged.r.h); e != 0) failed = {"fsync", e};
  }
  // A named new file is closed now; an unnamed one stays open until it is given its name.
  if (!failed && !staged.r.unnamed) {
    const int e = sys.close(staged.r.h);
    staged.r.h = kNoHandle;
    if (e != 0) failed = {"close", e};
  }
  if (failed) discard_file(sys, staged);
  return failed;
}

CallError commit_file(System& sys, StagedFile& staged) {
  if (staged.in_place) return {};
  return put_in_place(sys, staged.r);
}

void discard_file(System& sys, StagedFile& staged) { abandon_replacement(sys, staged.r); }

CallError replace_file(System& sys, const std::string& name, std::string_view bytes) {
  StagedFile staged;
  if (CallError e = stage_file(sys, name, bytes, staged)) return e;
  return commit_file(sys, staged);
}

}  // namespace recio
