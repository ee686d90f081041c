// Runs one command with `sh -c`, its standard output on /dev/null, and prints its wall time and the
// CPU time of the process and everything it waited for (user + system, from wait4), in microseconds:
// "wall user system". bench/whole_run compiles it into its work directory; the exit status is the
// command's.
//
//   run_timed 'tr -d x < model.txt 1<> copy.txt'   -> 5210.4 1620 1980
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: run_timed COMMAND\n");
    return 2;
  }
  const auto t0 = std::chrono::steady_clock::now();
  const pid_t pid = fork();
  if (pid < 0) return 126;
  if (pid == 0) {
    const int null = open("/dev/null", O_WRONLY);
    if (null < 0 || dup2(null, 1) < 0) _exit(126);
    execl("/bin/sh", "sh", "-c", argv[1], static_cast<char*>(nullptr));
    _exit(127);
  }
  int status = 0;
  rusage ru{};
  if (wait4(pid, &status, 0, &ru) != pid) return 126;
  const auto t1 = std::chrono::steady_clock::now();
  auto us = [](const timeval& t) { return static_cast<long long>(t.tv_sec) * 1000000 + t.tv_usec; };
  std::printf("%.1f %lld %lld\n", std::chrono::duration<double, std::micro>(t1 - t0).count(), us(ru.ru_utime),
              us(ru.ru_stime));
  return WIFEXITED(status) ? WEXITSTATUS(status) : 125;
}
