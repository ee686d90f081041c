// A platform for tests: every call goes to another System (the native one unless given), counted by
// kind, and the Nth call of a kind can be made to fail in one of several ways.
//
//   FaultySystem sys;
//   sys.inject(Call::Write, 2, Fault::Error, ENOSPC);  // the 2nd write fails with ENOSPC, unmade
//   sys.inject(Call::Read, 1, Fault::Short);           // the 1st read asks for half the bytes
//   sys.inject(Call::Write, 1, Fault::Zero, 0, kAlways);// every write from the 1st on puts nothing
//   sys.count(Call::Write)   -> the writes made so far;  sys.name_of(h) -> the file a handle is on
//
// Error makes the call fail with the given error number without making it (a close is made all the
// same, as the platform closes a descriptor whose close fails); Interrupt fails it with EINTR;
// Short hands the call half the bytes (at least one); Zero transfers nothing and reports success.
#pragma once

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstddef>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "recio/system.h"

namespace testing_support {

enum class Call {
  Create,
  Open,
  Read,
  Write,
  Seek,
  Truncate,
  Close,
  Stat,
  Fstat,
  Streams,
  CreateNew,
  Rename,
  Remove,
  Sync,
  Resolve,
  SetOwner,
  SetMode,
  CreateUnnamed,
  GiveName,
  SyncVolume,
  SyncFolder
};
inline constexpr std::size_t kCalls = 21;
inline constexpr const char* kCallNames[kCalls] = {
    "create",   "open",   "read",    "write",      "lseek",  "ftruncate", "close",
    "stat",     "fstat",  "streams", "create_new", "rename", "remove",    "fsync",
    "realpath", "fchown", "fchmod",  "O_TMPFILE",  "linkat", "syncfs",    "fsync of a folder"};

enum class Fault { Error, Interrupt, Short, Zero };
inline constexpr int kAlways = 1 << 30;  // a repeat that lasts for the rest of the run

class FaultySystem final : public recio::System {
 public:
  explicit FaultySystem(recio::System& inner = recio::native_system()) : inner_(inner) {}

  // The nth call of the kind (counted from 1) and the `repeat` - 1 calls of that kind after it.
  void inject(Call call, int nth, Fault fault, int err = EIO, int repeat = 1) {
    faults_.push_back({call, nth, fault, err, repeat});
  }
  int count(Call call) const { return counts_[static_cast<std::size_t>(call)]; }
  int fired() const { return fired_; }
  std::string name_of(recio::Handle h) const {
    auto it = names_.find(h);
    return it == names_.end() ? std::string() : it->second;
  }

  int create(const char* name) override {
    if (const Planned* f = next(Call::Create)) return fail(*f);
    return inner_.create(name);
  }
  int create_new(const char* name, recio::Handle& h) override {
    if (const Planned* f = next(Call::CreateNew)) return fail(*f);
    const int err = inner_.create_new(name, h);
    if (err == 0) names_[h] = name;
    if (err == 0 && created_) created_(name);
    return err;
  }
  // Called with the name of each file create_new makes, before anything else is done to it.
  void on_create_new(std::function<void(const std::string&)> f) { created_ = std::move(f); }
  int rename(const char* from, const char* to) override {
    if (const Planned* f = next(Call::Rename)) return fail(*f);
    return inner_.rename(from, to);
  }
  int remove(const char* name) override {
    if (const Planned* f = next(Call::Remove)) return fail(*f);
    return inner_.remove(name);
  }
  int sync(recio::Handle h) override {
    if (const Planned* f = next(Call::Sync)) return fail(*f);
    return inner_.sync(h);
  }
  int resolve(const char* name, std::string& path) override {
    if (const Planned* f = next(Call::Resolve)) return fail(*f);
    return inner_.resolve(name, path);
  }
  int set_owner(recio::Handle h, const recio::FileInfo& like) override {
    if (const Planned* f = next(Call::SetOwner)) return fail(*f);
    return inner_.set_owner(h, like);
  }
  int set_mode(recio::Handle h, const recio::FileInfo& like) override {
    if (const Planned* f = next(Call::SetMode)) return fail(*f);
    return inner_.set_mode(h, like);
  }
  int open(const char* name, recio::Access access, recio::Handle& h) override {
    if (const Planned* f = next(Call::Open)) return fail(*f);
    const int err = inner_.open(name, access, h);
    if (err == 0) names_[h] = name;
    return err;
  }
  int read(recio::Handle h, char* buf, std::size_t n, std::size_t& got) override {
    got = 0;
    if (const Planned* f = next(Call::Read)) {
      if (f->fault == Fault::Short) return inner_.read(h, buf, std::max<std::size_t>(1, n / 2), got);
      if (f->fault == Fault::Zero) return 0;
      return fail(*f);
    }
    return inner_.read(h, buf, n, got);
  }
  int write(recio::Handle h, const char* buf, std::size_t n, std::size_t& put) override {
    put = 0;
    if (const Planned* f = next(Call::Write)) {
      if (f->fault == Fault::Short) return inner_.write(h, buf, std::max<std::size_t>(1, n / 2), put);
      if (f->fault == Fault::Zero) return 0;
      return fail(*f);
    }
    return inner_.write(h, buf, n, put);
  }
  int seek(recio::Handle h, std::int64_t offset) override {
    if (const Planned* f = next(Call::Seek)) return fail(*f);
    return inner_.seek(h, offset);
  }
  int truncate(recio::Handle h, std::int64_t size) override {
    if (const Planned* f = next(Call::Truncate)) return fail(*f);
    return inner_.truncate(h, size);
  }
  int close(recio::Handle h) override {
    names_.erase(h);
    if (const Planned* f = next(Call::Close)) {
      inner_.close(h);
      return fail(*f);
    }
    return inner_.close(h);
  }
  int stat(const char* name, recio::FileInfo& info) override {
    if (const Planned* f = next(Call::Stat)) return fail(*f);
    return inner_.stat(name, info);
  }
  int fstat(recio::Handle h, recio::FileInfo& info) override {
    if (const Planned* f = next(Call::Fstat)) return fail(*f);
    return inner_.fstat(h, info);
  }
  int create_unnamed(const char* folder, recio::Handle& h) override {
    if (const Planned* f = next(Call::CreateUnnamed)) return fail(*f);
    const int err = inner_.create_unnamed(folder, h);
    if (err == 0) names_[h] = folder;
    return err;
  }
  int give_name(recio::Handle h, const char* name) override {
    if (const Planned* f = next(Call::GiveName)) return fail(*f);
    return inner_.give_name(h, name);
  }
  std::uint32_t new_file_mode() override { return inner_.new_file_mode(); }
  int sync_volume(recio::Handle h) override {
    if (const Planned* f = next(Call::SyncVolume)) return fail(*f);
    return inner_.sync_volume(h);
  }
  int sync_folder(const char* folder) override {
    if (const Planned* f = next(Call::SyncFolder)) return fail(*f);
    return inner_.sync_folder(folder);
  }
  bool is_terminal(recio::Handle h) override { return inner_.is_terminal(h); }
  int fill_standard_streams() override {
    if (const Planned* f = next(Call::Streams)) return fail(*f);
    return inner_.fill_standard_streams();
  }

 private:
  struct Planned {
    Call call;
    int nth;
    Fault fault;
    int err;
    int repeat;
  };

  // The fault planned for this call of the kind, if any (the call is counted either way).
  const Planned* next(Call call) {
    const int n = ++counts_[static_cast<std::size_t>(call)];
    for (const Planned& f : faults_) {
      if (f.call == call && n >= f.nth && n - f.nth < f.repeat) {
        ++fired_;
        return &f;
      }
    }
    return nullptr;
  }
  static int fail(const Planned& f) { return f.fault == Fault::Interrupt ? EINTR : f.err; }

  recio::System& inner_;
  std::vector<Planned> faults_;
  std::array<int, kCalls> counts_{};
  int fired_ = 0;
  std::map<recio::Handle, std::string> names_;
  std::function<void(const std::string&)> created_;
};

}  // namespace testing_support
