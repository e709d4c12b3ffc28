#pragma once
// Runs a program the way a user would (through the shell, arguments quoted) and returns its exit
// code and everything it printed; or leaves it running and reads its output as it comes. Shared by
// the tests that run the real binaries.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cstdio>
#include <string>
#include <vector>

namespace gh::test {

struct RunResult {
  int exitCode = -1;   // -1 when it could not start or did not exit normally
  std::string output;  // stdout and stderr together
};

struct RunOptions {
  std::vector<std::string> setEnv;    // "NAME=value"
  std::vector<std::string> unsetEnv;  // names removed from the environment
  std::string stdinFile;              // empty: /dev/null
};

// One shell word, whatever it holds.
inline std::string Quote(const std::string& s) {
  std::string q = "'";
  for (char c : s) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return q + "'";
}

inline RunResult RunProcess(const std::string& exe, const std::vector<std::string>& args,
                            const RunOptions& options = {}) {
  std::string cmd;
  if (!options.setEnv.empty() || !options.unsetEnv.empty()) {
    cmd = "env";
    for (const auto& name : options.unsetEnv) cmd += " -u " + Quote(name);
    for (const auto& kv : options.setEnv) cmd += " " + Quote(kv);
    cmd += " ";
  }
  cmd += Quote(exe);
  for (const auto& a : args) cmd += " " + Quote(a);
  cmd += " 2>&1 <" + (options.stdinFile.empty() ? std::string("/dev/null") : Quote(options.stdinFile));
  RunResult r;
  FILE* p = popen(cmd.c_str(), "r");
  if (!p) return r;
  std::array<char, 4096> buf;
  std::size_t n;
  while ((n = fread(buf.data(), 1, buf.size(), p)) > 0) r.output.append(buf.data(), n);
  const int status = pclose(p);
  r.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return r;
}

// A program left running in the background, its stdout a pipe the test reads as it comes (stdin
// and stderr are /dev/null). The run ends when the test kills it or the object goes.
class LiveProcess {
 public:
  LiveProcess() = default;
  LiveProcess(const LiveProcess&) = delete;
  LiveProcess& operator=(const LiveProcess&) = delete;
  ~LiveProcess() { Kill(); }

  bool Start(std::string exe, std::vector<std::string> args) {
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC) != 0) return false;
    std::vector<char*> argv;
    argv.push_back(exe.data());
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    pid_ = ::fork();
    if (pid_ == 0) {
      ::dup2(fds[1], 1);
      const int null = ::open("/dev/null", O_RDWR);
      ::dup2(null, 0);
      ::dup2(null, 2);
      ::execv(argv[0], argv.data());
      ::_exit(127);
    }
    ::close(fds[1]);
    fd_ = fds[0];
    return pid_ > 0;
  }
  // The next whole line; empty when none comes within the timeout (only a fault waits that long).
  std::string ReadLine(int timeoutMs = 60000) {
    std::string line;
    char c;
    for (;;) {
      pollfd p{fd_, POLLIN, 0};
      if (::poll(&p, 1, timeoutMs) <= 0) return {};
      if (::read(fd_, &c, 1) != 1) return {};
      if (c == '\n') return line;
      line += c;
    }
  }
  bool Running() {
    if (pid_ > 0 && ::waitpid(pid_, nullptr, WNOHANG) == 0) return true;
    pid_ = -1;  // reaped, or never started
    return false;
  }
  // As a crash would: no clean-up in the program runs.
  void Kill() {
    if (pid_ > 0) {
      ::kill(pid_, SIGKILL);
      ::waitpid(pid_, nullptr, 0);
    }
    if (fd_ >= 0) ::close(fd_);
    pid_ = -1;
    fd_ = -1;
  }

 private:
  pid_t pid_ = -1;
  int fd_ = -1;
};

}  // namespace gh::test
