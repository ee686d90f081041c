// A platform held in memory, for the fuzz targets: files are byte strings by name, descriptors 0, 1
// and 2 are the console (standard input from a string, standard output and error into strings). No
// call reaches the operating system, so a run costs only the program's own work.
//
//   MemorySystem sys;
//   sys.files["stackgen.ctl"] = "...";  sys.input = "\n";
//   stackgen::run(recio::Console{}, sys);
//   sys.files["stackgen.out"], sys.output, sys.error, sys.open_handles() -> 0 after a whole run
//
// Every file is a regular file; a name is any string (no directories), and a missing one is ENOENT.
#pragma once

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <functional>
#include <map>
#include <string>
#include <string_view>

#include "recio/system.h"

namespace fuzz_support {

class MemorySystem final : public recio::System {
 public:
  std::map<std::string, std::string> files;
  std::string input;                              // descriptor 0
  std::string output;                             // descriptor 1
  std::string error;                              // descriptor 2
  std::map<std::string, int> opens;               // how often each file was opened
  std::map<std::string, std::size_t> bytes_read;  // and how many of its bytes were read

  std::size_t open_handles() const { return open_.size(); }

  int create(const char* name) override {
    files.try_emplace(name);
    return 0;
  }
  int create_new(const char* name, recio::Handle& h) override {
    if (!files.try_emplace(name).second) return EEXIST;
    h = next_++;
    open_[h] = Open{name, 0, recio::Access::ReadWrite};
    return 0;
  }
  int resolve(const char* name, std::string& path) override {
    if (!files.contains(name)) return ENOENT;
    path = name;  // no links
    return 0;
  }
  int set_owner(recio::Handle h, const recio::FileInfo&) override { return find(h) != nullptr ? 0 : EBADF; }
  int set_mode(recio::Handle h, const recio::FileInfo&) override { return find(h) != nullptr ? 0 : EBADF; }
  int rename(const char* from, const char* to) override {
    auto it = files.find(from);
    if (it == files.end()) return ENOENT;
    std::string bytes = std::move(it->second);
    files.erase(it);
    files[to] = std::move(bytes);
    for (auto& [h, o] : open_)
      if (o.name == from) o.name = to;
    return 0;
  }
  int remove(const char* name) override { return files.erase(name) == 1 ? 0 : ENOENT; }
  int sync(recio::Handle h) override { return find(h) != nullptr ? 0 : EBADF; }
  int open(const char* name, recio::Access access, recio::Handle& h) override {
    if (!files.contains(name)) return ENOENT;
    h = next_++;
    open_[h] = Open{name, 0, access};
    ++opens[name];
    return 0;
  }
  int read(recio::Handle h, char* buf, std::size_t n, std::size_t& got) override {
    got = 0;
    if (h == 0) {
      got = std::min(n, input.size() - input_pos_);
      std::memcpy(buf, input.data() + input_pos_, got);
      input_pos_ += got;
      return 0;
    }
    Open* o = find(h);
    if (o == nullptr || o->access == recio::Access::WriteOnly) return EBADF;
    const std::string& f = files[o->name];
    if (o->offset < f.size()) got = std::min(n, f.size() - o->offset);
    std::memcpy(buf, f.data() + o->offset, got);
    o->offset += got;
    bytes_read[o->name] += got;
    return 0;
  }
  int write(recio::Handle h, const char* buf, std::size_t n, std::size_t& put) override {
    put = 0;
    if (h == 1 || h == 2) {
      (h == 1 ? output : error).append(buf, n);
      put = n;
      return 0;
    }
    Open* o = find(h);
    if (o == nullptr || o->access == recio::Access::ReadOnly) return EBADF;
    std::string& f = files[o->name];
    if (f.size() < o->offset + n) f.resize(o->offset + n, '\0');
    std::memcpy(f.data() + o->offset, buf, n);
    o->offset += n;
    put = n;
    return 0;
  }
  int seek(recio::Handle h, std::int64_t offset) override {
    Open* o = find(h);
    if (o == nullptr) return h >= 0 && h <= 2 ? ESPIPE : EBADF;
    if (offset < 0) return EINVAL;
    o->offset = static_cast<std::size_t>(offset);
    return 0;
  }
  int truncate(recio::Handle h, std::int64_t size) override {
    Open* o = find(h);
    if (o == nullptr || o->access == recio::Access::ReadOnly) return EBADF;
    files[o->name].resize(static_cast<std::size_t>(size), '\0');
    return 0;
  }
  int close(recio::Handle h) override { return open_.erase(h) == 1 ? 0 : EBADF; }
  int stat(const char* name, recio::FileInfo& info) override {
    if (std::string_view(name) == ".") {  // the one directory: every file lies in it
      info = recio::FileInfo{};
      info.directory = true;
      return 0;
    }
    auto it = files.find(name);
    if (it == files.end()) return ENOENT;
    info = info_of(it);
    return 0;
  }
  int fstat(recio::Handle h, recio::FileInfo& info) override {
    if (h >= 0 && h <= 2) {  // the console's streams: open, no file (a terminal or a pipe)
      info = recio::FileInfo{};
      return 0;
    }
    Open* o = find(h);
    if (o == nullptr) return EBADF;
    info = info_of(files.find(o->name));
    return 0;
  }
  bool is_terminal(recio::Handle) override { return false; }
  int fill_standard_streams() override { return 0; }

 private:
  struct Open {
    std::string name;
    std::size_t offset;
    recio::Access access;
  };

  Open* find(recio::Handle h) {
    auto it = open_.find(h);
    return it == open_.end() ? nullptr : &it->second;
  }
  // The identity of a file is its name (there are no links), here its hash.
  recio::FileInfo info_of(std::map<std::string, std::string>::const_iterator it) const {
    recio::FileInfo info;
    info.regular = true;
    info.seekable = true;
    info.size = static_cast<std::int64_t>(it->second.size());
    info.id = recio::FileId{1, static_cast<std::uint64_t>(std::hash<std::string>{}(it->first))};
    return info;
  }

  std::map<recio::Handle, Open> open_;
  recio::Handle next_ = 3;
  std::size_t input_pos_ = 0;
};

}  // namespace fuzz_support
