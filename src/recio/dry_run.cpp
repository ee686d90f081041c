#include "recio/dry_run.h"

#include <algorithm>
#include <cerrno>
#include <new>
#include <string>
#include <string_view>

#include "recio/names.h"

namespace recio {
namespace {

// An empty regular file: what a created name, and a file not opened, look like.
FileInfo empty_file(std::uint64_t index) {
  FileInfo info;
  info.regular = true;
  info.seekable = true;
  info.id = FileId{~std::uint64_t{0}, index};
  return info;
}

}  // namespace

// Where a name's folder ends. Under Windows a backslash separates too, and a drive's colon ends
// "C:" ("C:new.out" is in C:'s current folder); its names are the same in either case (NTFS and FAT
// fold letters: only ASCII ones are folded here, the rest compare as written).
#ifdef _WIN32
constexpr std::string_view kSeparators = "/\\:";
constexpr bool kFoldCase = true;
// Windows refuses what a run may not do before any byte is written, and the dry run asks as the run
// would: a name it cannot create (recio/names.h) is EINVAL; a file with the read-only attribute, or
// one another program holds, refuses to open for writing (opening it writes nothing). Elsewhere the
// platform is asked whether the open would be refused (System::may_open), without opening the file.
constexpr bool kWindows = true;
#else
constexpr std::string_view kSeparators = "/";
constexpr bool kFoldCase = false;
constexpr bool kWindows = false;
#endif

// The folder of a name, and where its last part begins.
std::string folder_part(std::string_view n, std::size_t& sep) {
  sep = n.find_last_of(kSeparators);
  if (sep == std::string_view::npos) return ".";
  if (n[sep] == ':' || sep == 0 || (sep == 2 && n[1] == ':'))
    return std::string(n.substr(0, sep + 1));  // "C:", "/", "\\", "C:\\": the folder keeps its separator
  return std::string(n.substr(0, sep));
}

int name_key(System& sys, const char* name, NameKey& key) {
  const std::string_view n(name);
  std::size_t sep = 0;
  const std::string dir = folder_part(n, sep);
  FileInfo info;
  if (int err = sys.stat(dir.c_str(), info); err != 0) return err;
  if (!info.directory) return ENOTDIR;
  std::string last(sep == std::string_view::npos ? n : n.substr(sep + 1));
  if constexpr (kFoldCase)
    for (char& c : last)
      if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  key = NameKey{info.id.volume, info.id.index, std::move(last)};
  return 0;
}

int DryRunSystem::created_index(const char* name) {
  Key key;
  if (key_of(name, key) != 0) return -1;
  auto it = created_keys_.find(key);
  return it == created_keys_.end() ? -1 : it->second;
}

int DryRunSystem::create(const char* name) {
  named_.emplace_back(name);
  FileInfo info;
  if (base_.stat(name, info) == 0) return 0;  // the real call would leave it as it is
  if (kWindows && !windows_name_fault(name).empty()) return EINVAL;
  Key key;
  // Where the real call would fail for want of a directory, this one fails the same way.
  if (int err = key_of(name, key); err != 0) return err;
  if (created_keys_.contains(key)) return 0;
  // A folder the run may not create a file in (another user's): its creation fails there too.
  std::size_t sep = 0;
  if (int err = base_.may_create_in(folder_part(name, sep).c_str()); err != 0) return err;
  created_keys_.emplace(key, static_cast<int>(created_.size()));
  created_.emplace_back(name);
  return 0;
}

int DryRunSystem::create_new(const char* name, Handle& h) {
  FileInfo info;
  if (base_.stat(name, info) == 0) return EEXIST;
  if (kWindows && !windows_name_fault(name).empty()) return EINVAL;
  Key key;
  if (int err = key_of(name, key); err != 0) return err;
  h = next_++;
  open_.emplace(h, Open{});
  return 0;
}

int DryRunSystem::stat(const char* name, FileInfo& info) {
  const int err = base_.stat(name, info);
  if (err != ENOENT) return err;
  const int index = created_index(name);
  if (index < 0) return err;
  info = empty_file(static_cast<std::uint64_t>(index));
  return 0;
}

int DryRunSystem::open(const char* name, Access access, Handle& h) {
  named_.emplace_back(name);
  Open file;
  FileInfo info;
  const int err = base_.stat(name, info);
  if (err != 0 && !(err == ENOENT && created_index(name) >= 0)) return err;
  if (err == 0 && info.regular && access != Access::ReadOnly) {
    if (kWindows) {
      Handle probe = kNoHandle;
      if (int e = base_.open(name, access, probe); e != 0) return e;
      base_.close(probe);
    } else if (int e = base_.may_open(name, access); e != 0) {
      return e;  // a file the run may not write (read-only, another user's): its open fails there too
    }
  }
  // Only a regular file that may be read is opened, and only for reading: a device or a FIFO is
  // never touched, and a unit opened write-only never reads.
  if (err == 0 && info.regular && access != Access::WriteOnly) {
    if (int e = base_.open(name, Access::ReadOnly, file.base); e != 0) return e;
    try {
      if (auto it = keep_.find(std::string_view(name)); it != keep_.end() && !it->second.started) {
        Keeping& k = it->second;
        k.started = true;
        k.limit = static_cast<std::size_t>(
            std::min<std::int64_t>(std::max<std::int64_t>(info.size, 0), static_cast<std::int64_t>(k.limit)));
        k.kept.bytes = std::make_unique<std::string>();
        k.kept.bytes->reserve(k.limit);  // the bytes' one room: they never move
        file.keep = &k;
      }
    } catch (const std::bad_alloc&) {
      file.keep = nullptr;  // no room for the bytes: the file is read as the run reads it, no more
    }
  } else if (err == 0 && !info.regular && !info.directory && access != Access::WriteOnly) {
    file.later = name;
    file.info = info;
    file.sequential = !info.seekable;
  }
  h = next_++;
  try {
    open_.emplace(h, file);
  } catch (...) {  // the handle opened is not left behind
    if (file.base != kNoHandle) base_.close(file.base);
    throw;
  }
  return 0;
}

int DryRunSystem::read(Handle h, char* buf, std::size_t n, std::size_t& got) {
  auto it = open_.find(h);
  if (it == open_.end()) return base_.read(h, buf, n, got);
  got = 0;
  Open& f = it->second;
  if (f.base == kNoHandle && !f.later.empty()) {
    if (std::find(kept_closed_.begin(), kept_closed_.end(), f.later) != kept_closed_.end()) return 0;
    if (int err = base_.open(f.later.c_str(), Access::ReadOnly, f.base); err != 0) return err;
    f.later.clear();
  }
  if (f.base == kNoHandle) return 0;
  // Only after a write taken here (which a real run would have made on the file) does the base
  // handle stand elsewhere; a seek of the unit's own is made by seek(), under its own name.
  if (!f.sequential && f.base_offset != f.offset) {
    if (int err = base_.seek(f.base, f.offset); err != 0) return err;
    f.base_offset = f.offset;
  }
  const int err = base_.read(f.base, buf, n, got);
  // What is read on from the end of the kept bytes is kept (a read after a BACKSPACE reads them again).
  if (f.keep != nullptr && static_cast<std::size_t>(f.offset) == f.keep->kept.bytes->size()) {
    std::string& kept = *f.keep->kept.bytes;
    kept.append(buf, std::min(got, f.keep->limit - kept.size()));
  }
  f.offset += static_cast<std::int64_t>(got);
  f.base_offset = f.offset;
  return err;
}

void DryRunSystem::keep_rest(Open& f) {
  Keeping& k = *f.keep;
  std::string& kept = *k.kept.bytes;
  if (f.base_offset != static_cast<std::int64_t>(kept.size())) {
    if (base_.seek(f.base, static_cast<std::int64_t>(kept.size())) != 0) return;
    f.base_offset = static_cast<std::int64_t>(kept.size());
  }
  char chunk[16384];
  for (;;) {
    std::size_t got = 0;
    if (read_some(base_, f.base, chunk, sizeof chunk, got) != 0) return;
    if (got == 0) break;
    if (got > k.limit - kept.size()) return;  // more than the limit: not whole
    kept.append(chunk, got);
  }
  k.kept.whole = true;
}

int DryRunSystem::write(Handle h, const char* buf, std::size_t n, std::size_t& put) {
  auto it = open_.find(h);
  if (it == open_.end()) return base_.write(h, buf, n, put);
  put = n;
  it->second.offset += static_cast<std::int64_t>(n);
  return 0;
}

int DryRunSystem::seek(Handle h, std::int64_t offset) {
  auto it = open_.find(h);
  if (it == open_.end()) return base_.seek(h, offset);
  Open& f = it->second;
  if (f.sequential) return ESPIPE;  // as a pipe answers
  if (f.base != kNoHandle) {
    if (int err = base_.seek(f.base, offset); err != 0) return err;
    f.base_offset = offset;
  }
  f.offset = offset;
  return 0;
}

int DryRunSystem::truncate(Handle h, std::int64_t size) {
  return open_.contains(h) ? 0 : base_.truncate(h, size);
}

int DryRunSystem::close(Handle h) {
  auto it = open_.find(h);
  if (it == open_.end()) return base_.close(h);
  if (it->second.keep != nullptr && it->second.base != kNoHandle) {
    try {
      keep_rest(it->second);
    } catch (const std::bad_alloc&) {  // the bytes are not whole; the file is closed all the same
    }
  }
  const Handle b = it->second.base;
  open_.erase(it);
  return b == kNoHandle ? 0 : base_.close(b);
}

int DryRunSystem::fstat(Handle h, FileInfo& info) {
  auto it = open_.find(h);
  if (it == open_.end()) return base_.fstat(h, info);
  if (it->second.base != kNoHandle) return base_.fstat(it->second.base, info);
  if (!it->second.later.empty()) {
    info = it->second.info;
    return 0;
  }
  info = empty_file(~std::uint64_t{0});
  return 0;
}

}  // namespace recio
