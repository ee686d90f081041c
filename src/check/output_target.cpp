#include "check/output_target.h"

#include <cerrno>
#include <cstring>

#include "recio/diagnostic.h"
#include "recio/dry_run.h"
#include "recio/names.h"
#include "recio/replace_file.h"

namespace stackgen::check {

std::vector<KeptFile> kept_files(const std::vector<std::string>& controls, const Collected& c) {
  std::vector<KeptFile> kept;
  auto keep = [&](const std::string& name, const std::string& role) {
    if (name.empty()) return;
    for (const KeptFile& k : kept)
      if (k.name == name) return;
    kept.push_back({name, role});
  };
  for (const std::string& f : controls) keep(f, "the control file");
  for (const Read& r : c.reads)
    if ((r.is(Stmt::ModelName) || r.is(Stmt::OutputName)) && r.own() && !r.fields.empty() &&
        r.fields[0].stored)
      keep(std::string(recio::trim_blanks(r.fields[0].t)),
           r.is(Stmt::ModelName) ? "the model file" : "the output file");
  keep(c.output, "the output file");
  for (const Named& n : c.named) {
    const FileKind kind = n.entry != nullptr ? n.entry->file : FileKind::Control;
    keep(n.name, kind == FileKind::Output  ? "the output file"
                 : kind == FileKind::Model ? "the model file"
                                           : "the control file");
  }
  for (const std::string& t : c.touched) keep(t, "a file the run reads or writes");
  return kept;
}

namespace {

// The first bytes of a file, enough to see an XML declaration, an <svg element or a table's header
// after a byte-order mark and some white space.
constexpr std::size_t kHeadBytes = 512;

}  // namespace

WriteResult write_checked_file(const std::string& path, std::string_view bytes, const CheckedKind& kind,
                               const std::vector<KeptFile>& kept, recio::System& sys) {
  const std::string what(kind.what);
  auto failed = [&](int err) {
    return WriteResult{12, path + ": cannot write " + what + " (" + recio::error_text(err) + ")"};
  };
  const WriteResult not_own{
      8, path + ": " + what + " would replace a file that is not " + std::string(kind.own)};
  // 1. The target: absent (then known by its folder and last part), or a regular file whose
  //    identity is taken from the opened handle too and whose first bytes are of the kind written.
  recio::FileInfo info;
  bool own = false;
  if (int err = sys.stat(path.c_str(), info); err == ENOENT) {
    recio::NameKey key;
    if (int e = recio::name_key(sys, path.c_str(), key); e != 0) return failed(e);
  } else if (err != 0) {
    return failed(err);
  } else if (info.directory) {
    return {12, path + ": cannot write " + what + " (it is a directory)"};
  } else if (!info.regular) {
    return not_own;
  } else {
    std::string head(kHeadBytes, '\0');  // (before the open: running out of memory leaks no handle)
    recio::Handle h = recio::kNoHandle;
    if (int e = sys.open(path.c_str(), recio::Access::ReadOnly, h); e != 0) return failed(e);
    std::size_t got = 0;
    int e = sys.fstat(h, info);
    if (e == 0) e = recio::read_some(sys, h, head.data(), head.size(), got);
    sys.close(h);
    if (e != 0) return failed(e);
    head.resize(got);
    own = kind.is_own(head);
  }
  recio::Identity target;
  if (int e = recio::identify(sys, path, target, true); e != 0) return failed(e);

  // 2. Never a file of the checked run, whether or not it exists yet (recio/replace_file.h).
  for (const KeptFile& k : kept) {
    if (k.name.empty()) continue;
    recio::Identity other;
    if (int err = recio::identify(sys, k.name, other, true);
        err != 0 || (!other.exists && other.missing != ENOENT))
      return {12, path + ": cannot write " + what + ": " + k.role + " " + k.name + " cannot be examined (" +
                      recio::error_text(err != 0 ? err : other.missing) + ")"};
    if (recio::same_file(target, other))
      return {8, path + ": " + what + " would overwrite " + k.role + " " + k.name};
  }
  // 3. An older file of the kind is replaced; any other file is the user's and stays.
  if (target.exists && !own) return not_own;
  // 4. Never a file the user may not write (another user's 0644 file, the user's own 0444 one), as
  //    the conversion opens its output for writing first.
  if (int e = recio::may_write(sys, path); e != 0) return failed(e);

  // 5. Written beside the target (the file a link reaches) and renamed over it when whole.
  if (recio::CallError e = recio::replace_file(sys, path, bytes)) return failed(e.err);
  return {};
}

}  // namespace stackgen::check
