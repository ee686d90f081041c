// A platform for a run that reads its files and changes none: every call goes to the system it
// wraps except those that would create, write or cut a file.
//
//   create("new.out")         -> nothing created; from now on "new.out" stats as an empty regular file
//   open("model.txt", ReadWrite) -> opened read-only (a regular file), or not opened at all (anything
//                                 else: it then reads as empty)
//   open("new.out", any)      -> not opened: reads as empty
//   open("/dev/stdin", ...)   -> a pipe, FIFO or device that may be read: opened read-only at its first
//                                read, as the conversion opens such a file for its first transfer (a
//                                FIFO that is only written is never opened)
//   create_new("a.tmp", h)    -> a handle that takes every byte; rename, remove, set_owner and
//                                set_mode do nothing
//   seek(h, off) on a file    -> the base's lseek, so that its failure is reported as lseek
//   write(h, ...) on a file   -> every byte taken, none written;  truncate -> done, nothing cut
//   the console's handles     -> passed through unchanged (prompts and diagnostics still appear)
//
// A name that would have been created stays known by its directory's identity and its last part, so
// "./new.out" and "new.out" name one file, as they would on the disk.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

#include "recio/system.h"

namespace recio {

// The key of a name that need not exist: its folder's identity and its last part, so that "./new.out"
// and "new.out" have one key. 0, or the error number the folder's stat gives (ENOTDIR: not a folder).
using NameKey = std::tuple<std::uint64_t, std::uint64_t, std::string>;
int name_key(System& sys, const char* name, NameKey& key);

class DryRunSystem final : public System {
 public:
  explicit DryRunSystem(System& base) : base_(base) {}

  // The names a run would have created, in the order it would have created them.
  const std::vector<std::string>& created() const { return created_; }
  // Every name the run opened or created, in order (a file the run reads or would write).
  const std::vector<std::string>& named() const { return named_; }
  // A pipe, FIFO or device of this name is never opened: it reads as empty from here on (a FIFO
  // would block until some writer came, /dev/zero would be read without end). A regular file of the
  // name is read as before.
  void keep_closed(const std::string& name) { kept_closed_.push_back(name); }
  // The bytes of a regular file of this name, read once: what the run reads of it is kept as it
  // passes, and when the run closes it the rest is read to its end on the same handle (at most
  // `limit` bytes, and no more than the file held when it was opened). `whole`: the bytes are all of
  // the file. They never move: their room is taken once, at the open, so a view of them lasts as
  // long as they do (while kept here, then wherever take_kept hands them).
  struct Kept {
    std::unique_ptr<std::string> bytes;
    bool whole = false;
  };
  void keep_bytes(const std::string& name, std::size_t limit) {
    keep_.try_emplace(name, Keeping{{}, limit, false});
  }
  // The bytes kept so far of the file ("" for none).
  std::string_view kept_so_far(std::string_view name) const {
    const std::string* bytes = kept_bytes(name);
    return bytes == nullptr ? std::string_view() : *bytes;
  }
  // The same as the string that holds them, which grows as the file is read and stays where it is
  // until take_kept (nullptr before the file's first open).
  const std::string* kept_bytes(std::string_view name) const {
    auto it = keep_.find(name);
    return it == keep_.end() ? nullptr : it->second.kept.bytes.get();
  }
  // The bytes kept of every file, by name (handed over: a second call gives none).
  std::map<std::string, Kept, std::less<>> take_kept() {
    std::map<std::string, Kept, std::less<>> out;
    for (auto& [name, k] : keep_)
      if (k.kept.bytes != nullptr) out.emplace(name, std::move(k.kept));
    return out;
  }

  int create(const char* name) override;
  int create_new(const char* name, Handle& h) override;
  int rename(const char*, const char*) override { return 0; }  // nothing was written to rename
  int remove(const char*) override { return 0; }
  int sync(Handle h) override { return open_.contains(h) ? 0 : base_.sync(h); }
  int resolve(const char* name, std::string& path) override { return base_.resolve(name, path); }
  int set_owner(Handle, const FileInfo&) override { return 0; }  // nothing of a file is changed
  int set_mode(Handle, const FileInfo&) override { return 0; }
  int open(const char* name, Access access, Handle& h) override;
  int read(Handle h, char* buf, std::size_t n, std::size_t& got) override;
  int write(Handle h, const char* buf, std::size_t n, std::size_t& put) override;
  int seek(Handle h, std::int64_t offset) override;
  int truncate(Handle h, std::int64_t size) override;
  int close(Handle h) override;
  int stat(const char* name, FileInfo& info) override;
  int fstat(Handle h, FileInfo& info) override;
  bool is_terminal(Handle h) override { return base_.is_terminal(h); }
  int fill_standard_streams() override { return base_.fill_standard_streams(); }

 private:
  struct Keeping {
    Kept kept;
    std::size_t limit = 0;
    bool started = false;  // a handle of the file was opened (the first one only is kept)
  };

  // A file as this platform has it open: a read-only handle of the base, or none (reads as empty).
  struct Open {
    Handle base = kNoHandle;
    std::int64_t offset = 0;       // of this handle
    std::int64_t base_offset = 0;  // of the base handle, which a write here does not move
    std::string later;             // a pipe, FIFO or device opened at its first read ("" for none,
                                   // and never for a name kept closed)
    FileInfo info;                 // ... and what its stat said
    bool sequential = false;       // read as it comes: no position is set
    Keeping* keep = nullptr;       // its bytes are kept (keep_bytes)
  };
  // The handles of this platform lie far above any descriptor the console can be given.
  static constexpr Handle kFirstHandle = 1 << 29;

  using Key = NameKey;
  int key_of(const char* name, Key& key) { return name_key(base_, name, key); }
  // The index of a created name in created_, or -1.
  int created_index(const char* name);

  // Reads the rest of a kept file, from the end of what is kept, to its end or the limit.
  void keep_rest(Open& f);

  System& base_;
  std::map<std::string, Keeping, std::less<>> keep_;
  std::vector<std::string> created_;
  std::vector<std::string> named_;
  std::vector<std::string> kept_closed_;
  std::map<Key, int> created_keys_;
  std::map<Handle, Open> open_;
  Handle next_ = kFirstHandle;
};

}  // namespace recio
