#include "recio/units.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <stdexcept>

namespace recio {
namespace {

constexpr std::size_t kReadChunk = 64 * 1024;  // bytes asked of read() at a time
constexpr std::size_t kPromptAnswer = 255;     // characters of a file-name answer read at most

Diagnostic diagnostic(int number, int unit) {
  Diagnostic d;
  d.number = number;
  d.unit = unit;
  return d;
}

[[noreturn]] void fail(int number, int unit, const Site& site) { report(diagnostic(number, unit), site); }

// Diagnostic 22 for a system call, with its errno.
[[noreturn]] void fail_call(std::string_view call, int err, int unit, const Site& site) {
  Diagnostic d = diagnostic(kIoError, unit);
  d.call = call;
  d.err = err;
  report(d, site);
}

// Diagnostic 22 for a standard stream, in the form of a C library call.
[[noreturn]] void fail_stream(std::string_view call, int unit, const Site& site) {
  Diagnostic d = diagnostic(kIoError, unit);
  d.call = call;
  d.stream = true;
  report(d, site);
}

// Writes all of `bytes`; false with errno set when the descriptor refuses.
bool write_all(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    ssize_t n = ::write(fd, bytes.data(), bytes.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
  return true;
}

ssize_t read_some(int fd, char* buf, std::size_t n) {
  for (;;) {
    ssize_t got = ::read(fd, buf, n);
    if (got >= 0 || errno != EINTR) return got;
  }
}

// File-name rules: leading and trailing blanks go; nothing else changes.
std::string_view trim_blanks(std::string_view s) {
  while (!s.empty() && s.front() == ' ') s.remove_prefix(1);
  while (!s.empty() && s.back() == ' ') s.remove_suffix(1);
  return s;
}

// A name is invalid when a slash or backslash ends it, is followed by a slash, or follows a blank.
// A NUL byte, which would silently cut the name short at the system call, is refused too.
bool valid_name(std::string_view name) {
  for (std::size_t i = 0; i < name.size(); ++i) {
    char c = name[i];
    if (c == '\0') return false;
    if (c != '/' && c != '\\') continue;
    if (i + 1 == name.size() || name[i + 1] == '/') return false;
    if (i > 0 && name[i - 1] == ' ') return false;
  }
  return true;
}

bool same_status(std::string_view status, std::string_view want) {
  status = trim_blanks(status);
  if (status.size() != want.size()) return false;
  for (std::size_t i = 0; i < want.size(); ++i)
    if (std::tolower(static_cast<unsigned char>(status[i])) != want[i]) return false;
  return true;
}

}  // namespace

struct Io::Unit {
  enum class Kind { File, Stdin, Stdout, Stderr };
  enum class Last { None, Read, Write, Backspace };

  Unit(int n, Kind k) : number(n), kind(k) {}

  int number;
  Kind kind;
  bool connected = true;
  std::string name;
  int fd = -1;            // open for transfer when not -1
  off_t fd_off = 0;       // the descriptor's own file offset
  off_t pos = 0;          // start of the next record read, or where the next record is written
  off_t last_start = -1;  // start of the record last read or written
  off_t write_end = 0;    // end of the last record written
  Last last = Last::None;
  // Read buffer: the file's bytes [rbuf_off, rbuf_off + rbuf_len).
  std::vector<char> rbuf;
  off_t rbuf_off = 0;
  std::size_t rbuf_len = 0;
  std::string record;  // a record that did not lie in the buffer whole
  std::string wbuf;    // the bytes of the record being written

  void reset() {
    fd = -1;
    fd_off = pos = write_end = 0;
    last_start = -1;
    last = Last::None;
    rbuf_off = 0;
    rbuf_len = 0;
    record.clear();
  }
};

Io::Io(const Console& console) : console_(console), stdout_console_(::isatty(console.out) == 1) {
  units_.push_back(std::make_unique<Unit>(kStdin, Unit::Kind::Stdin));
  units_.push_back(std::make_unique<Unit>(kStdout, Unit::Kind::Stdout));
  units_.push_back(std::make_unique<Unit>(kStderr, Unit::Kind::Stderr));
}

Io::~Io() {
  for (auto& u : units_)
    if (u->fd >= 0) ::close(u->fd);
}

Io::Unit* Io::find(int unit) const {
  for (const auto& u : units_)
    if (u->number == unit) return u.get();
  return nullptr;
}

bool Io::opened(int unit) const {
  const Unit* u = find(unit);
  return u != nullptr && u->connected;
}

// ---- OPEN, CLOSE, INQUIRE ------------------------------------------------------------------------

void Io::open(int unit, std::string_view file, std::string_view status, const Site& site,
              std::initializer_list<std::string_view> not_these) {
  if (!same_status(status, "unknown")) throw std::logic_error("only status \"unknown\" is supported");
  Unit* u = find(unit);
  if (u != nullptr && u->kind != Unit::Kind::File) throw std::logic_error("a standard unit cannot be opened");
  if (u != nullptr && u->connected) close_unit(*u, &site);

  std::string name(trim_blanks(file));
  if (name.empty()) name = prompt_for_name(unit, site);
  if (!valid_name(name)) fail(kOpenName, unit, site);

  struct stat st;
  bool exists = ::stat(name.c_str(), &st) == 0;
  for (std::string_view other : not_these) {
    std::string o(trim_blanks(other));
    struct stat ost;
    if (exists && valid_name(o) && ::stat(o.c_str(), &ost) == 0 && ost.st_dev == st.st_dev &&
        ost.st_ino == st.st_ino)
      fail(kOutputIsInput, unit, site);
  }
  if (!exists) {
    // A missing file exists, empty, from this OPEN on, whatever happens later. It is not truncated:
    // a file that appeared in the meantime keeps its contents.
    int fd = ::open(name.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0666);
    if (fd < 0) fail_call("open", errno, unit, site);
    if (::close(fd) != 0) fail_call("close", errno, unit, site);
  }

  if (u == nullptr) {
    units_.push_back(std::make_unique<Unit>(unit, Unit::Kind::File));
    u = units_.back().get();
  }
  u->reset();
  u->connected = true;
  u->name = std::move(name);
}

void Io::close(int unit, const Site& site) {
  Unit* u = find(unit);
  if (u == nullptr || u->kind != Unit::Kind::File || !u->connected) return;
  close_unit(*u, &site);
}

void Io::close_unit(Unit& u, const Site* site) {
  u.connected = false;
  if (u.fd < 0) return;
  if (u.last == Unit::Last::Write) {
    // An older, longer file keeps nothing beyond the last record written. Only regular files can be
    // cut: a device such as /dev/null takes records but has no length.
    struct stat st;
    if (::fstat(u.fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_size > u.write_end &&
        ::ftruncate(u.fd, u.write_end) != 0 && site != nullptr) {
      int err = errno;
      ::close(u.fd);
      u.reset();
      fail_call("ftruncate", err, u.number, *site);
    }
  }
  int rc = ::close(u.fd);
  int err = errno;
  u.reset();
  if (rc != 0 && site != nullptr) fail_call("close", err, u.number, *site);
}

bool Io::exists(std::string_view file, const Site& site) {
  std::string name(trim_blanks(file));
  if (!valid_name(name)) fail(kInquireName, 0, site);
  struct stat st;
  return ::stat(name.c_str(), &st) == 0;
}

// ---- Transfers on files ---------------------------------------------------------------------------

Io::Unit& Io::transfer_unit(int unit, const Site& site) {
  Unit* u = find(unit);
  if (u == nullptr || !u->connected) throw std::logic_error("transfer on a unit that is not connected");
  if (u->kind == Unit::Kind::File) begin_transfer(*u, site);
  return *u;
}

// The first READ, WRITE or BACKSPACE opens the file: read-write, else read-only, else write-only.
void Io::begin_transfer(Unit& u, const Site& site) {
  if (u.fd >= 0) return;
  struct stat st;
  if (::stat(u.name.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) fail(kDirectory, u.number, site);
  int fd = -1;
  for (int mode : {O_RDWR, O_RDONLY, O_WRONLY}) {
    fd = ::open(u.name.c_str(), mode | O_CLOEXEC);
    if (fd >= 0) break;
  }
  if (fd < 0) fail_call("open", errno, u.number, site);
  u.fd = fd;
  u.fd_off = 0;
  u.rbuf.resize(kReadChunk);
}

std::string_view Io::read_record(int unit, const Site& site) {
  Unit& u = transfer_unit(unit, site);
  switch (u.kind) {
    case Unit::Kind::File:
      return read_file_record(u, site);
    case Unit::Kind::Stdin:
      return read_stdin_record(site);
    default:
      throw std::logic_error("READ on an output unit");
  }
}

std::string_view Io::read_file_record(Unit& u, const Site& site) {
  // The bytes available at `off` in the buffer, refilling it from there when `off` lies outside.
  auto available = [&](off_t off) -> std::size_t {
    if (off >= u.rbuf_off && off < u.rbuf_off + static_cast<off_t>(u.rbuf_len))
      return static_cast<std::size_t>(u.rbuf_off + static_cast<off_t>(u.rbuf_len) - off);
    if (u.fd_off != off && ::lseek(u.fd, off, SEEK_SET) < 0) fail_call("lseek", errno, u.number, site);
    u.fd_off = off;
    u.rbuf_off = off;
    u.rbuf_len = 0;
    ssize_t n = read_some(u.fd, u.rbuf.data(), u.rbuf.size());
    if (n < 0) {
      u.fd_off = -1;
      fail_call("read", errno, u.number, site);
    }
    u.rbuf_len = static_cast<std::size_t>(n);
    u.fd_off += n;
    return u.rbuf_len;
  };
  auto at = [&](off_t off) { return u.rbuf.data() + (off - u.rbuf_off); };

  off_t off = u.pos;
  std::size_t n = available(off);
  if (n == 0) fail(kEndOfFile, u.number, site);

  // Step 1: the data, up to the first CR or LF or the end of the file. While it lies in the buffer
  // whole, the record is a view of the buffer; otherwise it is gathered in u.record.
  std::string_view data;
  bool gathered = false;
  char end = 0;
  for (;;) {
    const char* p = at(off);
    const char* q = std::find_if(p, p + n, [](char c) { return c == '\r' || c == '\n'; });
    std::size_t k = static_cast<std::size_t>(q - p);
    if (gathered) {
      u.record.append(p, k);
    } else if (q != p + n) {
      data = std::string_view(p, k);
    } else {
      u.record.assign(p, k);
      gathered = true;
    }
    off += static_cast<off_t>(k);
    if (q != p + n) {
      end = *q;
      break;
    }
    n = available(off);
    if (n == 0) break;  // a last line without a line end
  }
  if (gathered) data = u.record;

  // Step 2: the record extends through the next LF; bytes after a lone CR belong to no record.
  if (end == '\n') {
    ++off;
  } else if (end == '\r') {
    n = available(off);
    for (;;) {
      const char* p = at(off);
      const char* q = static_cast<const char*>(std::memchr(p, '\n', n));
      if (q != nullptr) {
        off += static_cast<off_t>(q - p) + 1;
        break;
      }
      off += static_cast<off_t>(n);
      if (!gathered) {  // the refill moves the buffer under the view
        u.record.assign(data);
        data = u.record;
        gathered = true;
      }
      n = available(off);
      if (n == 0) break;
    }
  }
  u.last_start = u.pos;
  u.pos = off;
  u.last = Unit::Last::Read;
  return data;
}

void Io::write_record(int unit, std::string_view record, bool left_open, const Site& site) {
  Unit& u = transfer_unit(unit, site);
  switch (u.kind) {
    case Unit::Kind::Stdout: {
      // Carriage control: the first character of a new record chooses what precedes the rest of it.
      // The continuation of a record left open by $ is all text.
      std::string bytes;
      if (stdout_open_) {
        bytes.assign(record);
      } else {
        char cc = record.empty() ? ' ' : record.front();
        switch (cc) {
          case '0':
            bytes = stdout_owed_ ? "\n\n" : "\n";
            break;
          case '1':
            bytes = stdout_owed_ ? "\n\f" : "\f";
            break;
          case '+':
            bytes = stdout_owed_ || stdout_console_ ? "\r" : "";
            break;
          default:
            bytes = stdout_owed_ ? "\n" : stdout_console_ ? "\r" : "";
            break;
        }
        if (!record.empty()) bytes.append(record.substr(1));
      }
      stdout_open_ = left_open;
      stdout_owed_ = !left_open;
      write_stdout(bytes, &site);
      return;
    }
    case Unit::Kind::Stderr:
      write_stderr_line(record);
      return;
    case Unit::Kind::Stdin:
      throw std::logic_error("WRITE on standard input");
    case Unit::Kind::File:
      break;
  }
  // Each record goes to the file in one write() during its own statement, so that a failure is
  // reported there and every record written before it is in the file.
  u.rbuf_len = 0;  // what was read ahead may be overwritten
  u.wbuf.assign(record);
  if (!left_open) u.wbuf.append("\r\n");
  if (u.fd_off != u.pos && ::lseek(u.fd, u.pos, SEEK_SET) < 0) fail_call("lseek", errno, u.number, site);
  u.fd_off = u.pos;
  if (!write_all(u.fd, u.wbuf)) {
    u.fd_off = -1;               // unknown after a partial write
    u.last = Unit::Last::Write;  // CLOSE cuts what part of the record did reach the file
    fail_call("write", errno, u.number, site);
  }
  u.last_start = u.pos;
  u.pos += static_cast<off_t>(u.wbuf.size());
  u.fd_off = u.pos;
  u.write_end = u.pos;
  u.last = Unit::Last::Write;
}

void Io::backspace(int unit, const Site& site) {
  Unit& u = transfer_unit(unit, site);
  if (u.kind != Unit::Kind::File) return;
  if (u.last == Unit::Last::Read || u.last == Unit::Last::Write) {
    u.pos = u.last_start;
  } else if (u.pos > 0) {
    // No record to return to is known: the record before pos starts after the last LF that lies
    // before pos - 1 (the byte at pos - 1 is that record's own LF, or its last byte at the end).
    off_t start = 0;
    char buf[4096];
    for (off_t hi = u.pos - 1; hi > 0 && start == 0;) {
      off_t lo = std::max<off_t>(0, hi - static_cast<off_t>(sizeof buf));
      if (::lseek(u.fd, lo, SEEK_SET) < 0) fail_call("lseek", errno, u.number, site);
      ssize_t n = read_some(u.fd, buf, static_cast<std::size_t>(hi - lo));
      u.fd_off = -1;
      if (n < 0) fail_call("read", errno, u.number, site);
      for (ssize_t i = n - 1; i >= 0; --i) {
        if (buf[i] == '\n') {
          start = lo + i + 1;
          break;
        }
      }
      hi = lo;
    }
    u.pos = start;
  }
  u.last_start = -1;
  u.last = Unit::Last::Backspace;
}

// ---- The console ----------------------------------------------------------------------------------

void Io::write_stdout(std::string_view bytes, const Site* site) {
  if (!write_all(console_.out, bytes) && site != nullptr) fail_stream("fwrite", kStdout, *site);
}

void Io::owe_nothing_on_console() {
  if (stdout_console_ && stdout_owed_) {
    write_all(console_.out, "\n");
    stdout_owed_ = false;
  }
}

// What standard error cannot take is lost: there is no further place to report it.
void Io::write_stderr_line(std::string_view line) {
  owe_nothing_on_console();
  std::string bytes(line);
  bytes += '\n';
  (void)write_all(console_.err, bytes);
}

// The next character of standard input read as text: CRs removed, byte 26 the end of the input.
// -1 at the end.
int Io::stdin_get(const Site& site, bool consume) {
  for (;;) {
    if (in_ended_) return -1;
    if (in_pos_ == in_len_) {
      if (in_buf_.empty()) in_buf_.resize(kReadChunk);
      ssize_t n = read_some(console_.in, in_buf_.data(), in_buf_.size());
      if (n < 0) fail_stream("fgets", kStdin, site);
      if (n == 0) {
        in_ended_ = true;
        return -1;
      }
      in_pos_ = 0;
      in_len_ = static_cast<std::size_t>(n);
    }
    unsigned char c = static_cast<unsigned char>(in_buf_[in_pos_]);
    if (consume || c == '\r') ++in_pos_;
    if (c == '\r') continue;
    if (c == 26) {
      in_ended_ = true;
      return -1;
    }
    return c;
  }
}

std::string_view Io::read_stdin_record(const Site& site) {
  in_record_.clear();
  bool any = false;
  bool cut = false;  // a NUL ends the record's data; the rest of the line is dropped
  for (;;) {
    int c = stdin_get(site);
    if (c < 0) {
      if (!any) fail(kEndOfFile, kStdin, site);
      break;
    }
    any = true;
    if (c == '\n') break;
    if (c == 0) cut = true;
    if (!cut) in_record_ += static_cast<char>(c);
  }
  return in_record_;
}

// The file-name prompt of an OPEN with a blank name: written directly to standard output, not as a
// record, and asked again until the answer is a valid name. The end of standard input here ends the
// run as end of file on unit 5.
std::string Io::prompt_for_name(int unit, const Site& site) {
  for (;;) {
    write_stdout("Please enter file name\n UNIT " + std::to_string(unit) + ":", &site);
    std::string line;
    bool any = false;
    bool ended = false;
    while (line.size() < kPromptAnswer) {
      int c = stdin_get(site);
      if (c < 0) {
        if (!any) fail(kEndOfFile, kStdin, site);
        ended = true;
        break;
      }
      any = true;
      if (c == '\n') {
        ended = true;
        break;
      }
      line += static_cast<char>(c);
    }
    // An answer of exactly 255 characters takes its line end with it; a longer one leaves the rest
    // for the next read of standard input.
    if (!ended && stdin_get(site, false) == '\n') stdin_get(site);
    line.resize(std::min(line.size(), line.find('\0')));
    std::string name(trim_blanks(line));
    if (!name.empty() && valid_name(name)) return name;
  }
}

// ---- End of run -----------------------------------------------------------------------------------

void Io::end_run() {
  for (auto& u : units_)
    if (u->kind == Unit::Kind::File && u->connected) close_unit(*u, nullptr);
  if (stdout_owed_) {
    write_all(console_.out, "\n");
    stdout_owed_ = false;
  }
}

}  // namespace recio
