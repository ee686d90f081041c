// The built program run as a user's shell starts it, for tests that go through the real program: in a
// directory of its own, with the bytes of its standard input from a file, its standard output and
// error into files read back, the default action of every signal a shell leaves to it, and an alarm
// so that a hang fails the test instead of stopping the run.
//
//   run_program(dir, {.input = "\n"})                       -> the prompt form, Enter answered
//   run_program(dir, {.args = {"--check", "a.ctl"}})        -> status, out, err
//   Child c = start_program(dir, {...}); ...; finish(c)     -> a run the test acts on while it runs
#pragma once

#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "support/scratch_dir.h"

namespace testing_support {

struct RunOptions {
  std::vector<std::string> args = {};  // none: the program's name alone, as a user starts it
  std::string input = "";              // standard input's bytes
  std::string stdout_path = "";        // "" for a file of the runner's own, read back into `out`
  std::string stderr_path = "";        // the same for standard error (`err`): "/dev/full" takes nothing
  bool err_to_out = false;             // standard error into the same file as standard output
  bool close_in = false, close_out = false, close_err = false;  // started with the stream closed
  uid_t uid = 0;                // a user to run as (when the test runs as root), 0 for the test's own
  rlim_t address_space = 0;     // a limit on the child's memory, 0 for none
  unsigned alarm_seconds = 20;  // a run that hangs ends by SIGALRM (status 128 + 14)
};

struct Child {
  pid_t pid = -1;
  std::string in, out, err;  // its streams' files, beside the directory it runs in
  bool own_out = true;       // standard output is a file of the runner's own
  bool own_err = true;       // ... and standard error
  bool err_to_out = false;
};

struct Outcome {
  int status = -1;  // the exit status, or 128 + the signal that ended it; -1 when not started
  std::string out, err;
};

// Starts the program in `dir` (the streams' files go beside it, so that they are never among the
// files of the run).
inline Child start_program(const std::filesystem::path& dir, const RunOptions& opt = {}) {
  static int serial = 0;
  Child c;
  const std::string tag = std::to_string(::getpid()) + "-" + std::to_string(++serial);
  const std::filesystem::path streams = dir.parent_path();
  c.in = (streams / ("stackgen-in-" + tag)).string();
  c.own_out = opt.stdout_path.empty();
  c.out = c.own_out ? (streams / ("stackgen-out-" + tag)).string() : opt.stdout_path;
  c.own_err = opt.stderr_path.empty();
  c.err = c.own_err ? (streams / ("stackgen-err-" + tag)).string() : opt.stderr_path;
  c.err_to_out = opt.err_to_out;
  write_file(c.in, opt.input);
  std::vector<char*> argv{const_cast<char*>(STACKGEN_BINARY)};
  for (const std::string& a : opt.args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  c.pid = ::fork();
  if (c.pid == 0) {
    const int fi = ::open(c.in.c_str(), O_RDONLY);
    const int fo = ::open(c.out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    const int fe = opt.err_to_out ? fo : ::open(c.err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (fi < 0 || fo < 0 || fe < 0 || ::chdir(dir.c_str()) != 0) ::_exit(127);
    ::dup2(fi, 0);
    ::dup2(fo, 1);
    ::dup2(fe, 2);
    for (const int fd : {fi, fo, fe})
      if (fd > 2) ::close(fd);
    if (opt.close_in) ::close(0);
    if (opt.close_out) ::close(1);
    if (opt.close_err) ::close(2);
    for (const int sig : {SIGHUP, SIGINT, SIGQUIT, SIGTERM, SIGPIPE})
      ::signal(sig, SIG_DFL);  // as a shell starts it, whatever this test process does
    sigset_t none;
    sigemptyset(&none);
    ::sigprocmask(SIG_SETMASK, &none, nullptr);
    if (opt.uid != 0 && (::setgid(opt.uid) != 0 || ::setuid(opt.uid) != 0)) ::_exit(126);
    const rlimit no_core{0, 0};
    ::setrlimit(RLIMIT_CORE, &no_core);  // SIGQUIT would dump one
    if (opt.address_space != 0) {
      const rlimit limit{opt.address_space, opt.address_space};
      ::setrlimit(RLIMIT_AS, &limit);
    }
    ::alarm(opt.alarm_seconds);
    ::execv(STACKGEN_BINARY, argv.data());
    ::_exit(127);
  }
  return c;
}

// Waits for the run's end and reads its streams back; their files are removed.
inline Outcome finish(const Child& c) {
  Outcome o;
  int ws = 0;
  if (c.pid < 0 || ::waitpid(c.pid, &ws, 0) != c.pid) return o;
  o.status = WIFEXITED(ws) ? WEXITSTATUS(ws) : 128 + WTERMSIG(ws);
  if (c.own_out) {
    o.out = read_file(c.out);
    ::unlink(c.out.c_str());
  }
  if (c.own_err) {
    if (!c.err_to_out) o.err = read_file(c.err);
    ::unlink(c.err.c_str());
  }
  ::unlink(c.in.c_str());
  return o;
}

inline Outcome run_program(const std::filesystem::path& dir, const RunOptions& opt = {}) {
  return finish(start_program(dir, opt));
}

}  // namespace testing_support
