// One fuzz input through a whole conversion, in-process: the bytes become the control file (after two
// fixed sections that name the model file and the output file) and the model file, and the program
// runs on them as a user would, pressing Enter at the prompt. The run must end with status 0, 4, 8 or
// 12, with nothing on standard error exactly when it is 0, and leave both input files unchanged.
// Then the check of the same files (stackgen --check) must stop exactly when the run stopped, with
// its status, and create nothing.
//
// The fixed names keep the input away from paths outside the scratch directory. Shared by the
// libFuzzer target (fuzz/conversion_fuzz.cpp) and the replay of the kept inputs in the tests.
#pragma once

#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "driver/check.h"
#include "driver/stackgen.h"

namespace conversion_fuzz {

// The bytes before the first "\n=\n" are the control file's sections 3 to 8 and whatever follows;
// the bytes after it are the model file.
inline constexpr std::string_view kSplit = "\n=\n";
inline constexpr std::string_view kNames = "! model file\nmodel.txt\n! output file\nstackgen.out\n";

inline bool put(const std::string& path, std::string_view bytes) {
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  if (fd < 0) return false;
  while (!bytes.empty()) {
    const ssize_t n = ::write(fd, bytes.data(), bytes.size());
    if (n <= 0) break;
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
  ::close(fd);
  return bytes.empty();
}

inline std::string get(const std::string& path) {
  std::string out;
  const int fd = ::open(path.c_str(), O_RDONLY);
  if (fd < 0) return out;
  char buf[65536];
  for (ssize_t n; (n = ::read(fd, buf, sizeof buf)) > 0;) out.append(buf, static_cast<std::size_t>(n));
  ::close(fd);
  return out;
}

// A directory of this process's own, removed with its files when the process ends.
inline const std::string& scratch_dir() {
  struct Scratch {
    std::string path;
    Scratch() {
      const char* tmp = std::getenv("TMPDIR");
      path = std::string(tmp != nullptr && *tmp != '\0' ? tmp : "/tmp") + "/stackgen-conversion-XXXXXX";
      if (::mkdtemp(path.data()) == nullptr) std::abort();
    }
    ~Scratch() {
      for (const char* f : {"stackgen.ctl", "model.txt", "stackgen.out", "stdin", "stdout", "stderr"})
        ::unlink((path + "/" + f).c_str());
      ::rmdir(path.c_str());
    }
  };
  static const Scratch scratch;
  return scratch.path;
}

// Returns "" or a description of what went wrong.
inline std::string run_one(const std::uint8_t* data, std::size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  const std::size_t split = bytes.find(kSplit);
  const std::string control = std::string(kNames) + std::string(bytes.substr(0, split));
  const std::string_view model = split == std::string_view::npos ? "" : bytes.substr(split + kSplit.size());

  const std::string& dir = scratch_dir();
  const std::string ctl = dir + "/stackgen.ctl", mdl = dir + "/model.txt";
  ::unlink((dir + "/stackgen.out").c_str());
  if (!put(ctl, control) || !put(mdl, model) || !put(dir + "/stdin", "\n")) return "cannot write the inputs";

  char here[4096];
  if (::getcwd(here, sizeof here) == nullptr || ::chdir(dir.c_str()) != 0)
    return "cannot enter the directory";
  recio::Console console;
  console.in = ::open("stdin", O_RDONLY);
  console.out = ::open("stdout", O_WRONLY | O_CREAT | O_TRUNC, 0600);
  console.err = ::open("stderr", O_WRONLY | O_CREAT | O_TRUNC, 0600);
  const int status = stackgen::run(console);
  ::close(console.in);
  ::close(console.out);
  ::close(console.err);
  const std::string err = get("stderr");
  if (::chdir(here) != 0) return "cannot return to the working directory";

  if (status != 0 && status != 4 && status != 8 && status != 12)
    return "exit status " + std::to_string(status);
  if ((status == 0) != err.empty()) return "standard error does not match status " + std::to_string(status);
  if (status != 0 && err.find(" Error occurs at or near line ") == std::string::npos) return "no traceback";
  if (get(ctl) != control) return "the control file changed";
  if (get(mdl) != model) return "the model file changed";

  ::unlink((dir + "/stackgen.out").c_str());
  if (::chdir(dir.c_str()) != 0) return "cannot enter the directory";
  console.in = ::open("/dev/null", O_RDONLY);
  console.out = ::open("/dev/null", O_WRONLY);
  console.err = console.out;
  const stackgen::check::Collected c =
      stackgen::check::collect("stackgen.ctl", console, recio::native_system());
  const std::string report =
      stackgen::check::report(c, stackgen::check::warnings(c), stackgen::check::stop_of(c));
  ::close(console.in);
  ::close(console.out);
  const bool created = ::access("stackgen.out", F_OK) == 0;
  if (::chdir(here) != 0) return "cannot return to the working directory";
  const int checked = c.stop ? c.stop->ended.status : 0;
  if (checked != status)
    return "the check gives " + std::to_string(checked) + ", the run " + std::to_string(status);
  if (created) return "the check created the output file";
  if (report.empty()) return "no report";
  if (get(ctl) != control || get(mdl) != model) return "the check changed an input file";
  return "";
}

}  // namespace conversion_fuzz
