// The built program on a real terminal, as a user sees it: the prompt opens with a carriage return,
// the typed answer is echoed, the line for a missing file continues the prompt's record, and the
// prompt comes again after a line end. The terminal keeps its usual settings (echo on, LF shown as
// CR LF), so the bytes are those a terminal emulator receives.
#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "support/scratch_dir.h"

namespace {

namespace fs = std::filesystem;

constexpr std::string_view kPrompt = "Enter name of control file (cr=stackgen.ctl; ctl-brk to quit): ";

std::size_t count(const std::string& s, std::string_view what) {
  std::size_t n = 0;
  for (std::size_t at = s.find(what); at != std::string::npos; at = s.find(what, at + 1)) ++n;
  return n;
}

TEST(Terminal, MissingFileThenEnter) {
  testing_support::ScratchDir dir;
  const fs::path examples = fs::path(STACKGEN_SOURCE_DIR) / "examples";
  fs::copy_file(examples / "stackgen.ctl", dir.path() / "stackgen.ctl");
  fs::copy_file(examples / "model.txt", dir.path() / "model.txt");

  int master = -1;
  pid_t pid = ::forkpty(&master, nullptr, nullptr, nullptr);
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    if (::chdir(dir.path().c_str()) != 0) ::_exit(127);
    ::execl(STACKGEN_BINARY, STACKGEN_BINARY, static_cast<char*>(nullptr));
    ::_exit(127);
  }
  // Each answer is typed once its prompt is on the screen, as a user would.
  const char* answers[] = {"nosuch.ctl\n", "\n"};
  std::size_t typed = 0;
  std::string screen;
  char buf[4096];
  for (;;) {
    pollfd p{master, POLLIN, 0};
    if (::poll(&p, 1, 10000) <= 0) break;
    ssize_t n = ::read(master, buf, sizeof buf);
    if (n <= 0) break;  // EIO once the program has ended
    screen.append(buf, static_cast<std::size_t>(n));
    if (typed < 2 && count(screen, kPrompt) > typed) {
      std::string a = answers[typed++];
      ASSERT_EQ(::write(master, a.data(), a.size()), static_cast<ssize_t>(a.size()));
    }
  }
  int status = 0;
  ::waitpid(pid, &status, 0);
  ::close(master);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
  EXPECT_EQ(screen, "\r" + std::string(kPrompt) + "nosuch.ctl\r\n" + " ******* FILE DOES NOT EXIST ******* " +
                        "\r\n" + std::string(kPrompt) + "\r\n");
  EXPECT_TRUE(fs::exists(dir.path() / "stackgen.out"));
}

}  // namespace
