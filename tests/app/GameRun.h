#pragma once
// Runs the real gatehold binary in a temporary folder and reads back what it wrote.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <unistd.h>

#include <array>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <vector>

namespace gh::test {

struct RunResult {
  int exitCode = -1;
  std::string output;  // stdout and stderr together
};

inline std::string Quote(const std::string& s) {
  std::string q = "'";
  for (char c : s) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return q + "'";
}

// env: words put before the command (for example "env -u DISPLAY").
inline RunResult RunGame(const std::vector<std::string>& args, const std::string& env = "") {
  std::string cmd = env.empty() ? Quote(GATEHOLD_EXE) : env + " " + Quote(GATEHOLD_EXE);
  for (const auto& a : args) cmd += " " + Quote(a);
  cmd += " 2>&1 </dev/null";
  RunResult r;
  FILE* p = popen(cmd.c_str(), "r");
  if (!p) return r;
  std::array<char, 4096> buf;
  std::size_t n;
  while ((n = fread(buf.data(), 1, buf.size(), p)) > 0) r.output.append(buf.data(), n);
  int status = pclose(p);
  r.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return r;
}

// A game left running in the background, with its trace written to a pipe the test reads as it
// comes. The run ends when the test kills it (or the object goes).
class LiveGame {
 public:
  LiveGame() = default;
  LiveGame(const LiveGame&) = delete;
  LiveGame& operator=(const LiveGame&) = delete;
  ~LiveGame() { Kill(); }

  // args without --trace: the trace goes to the game's stdout, the pipe.
  bool Start(std::vector<std::string> args) {
    args.insert(args.end(), {"--trace", "/dev/stdout"});
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC) != 0) return false;
    std::vector<char*> argv;
    std::string exe = GATEHOLD_EXE;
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
  // As a crash would: no clean-up in the game runs.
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

inline std::vector<nlohmann::json> ReadTrace(const std::filesystem::path& file) {
  std::vector<nlohmann::json> events;
  std::ifstream in(file);
  std::string line;
  while (std::getline(in, line))
    if (!line.empty()) events.push_back(nlohmann::json::parse(line));
  return events;
}

inline std::string ReadText(const std::filesystem::path& file) {
  std::ifstream in(file);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

class GameRunTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir = std::filesystem::temp_directory_path() /
          (std::string("gh_run_") + ::testing::UnitTest::GetInstance()->current_test_info()->name() + "_" +
           std::to_string(::getpid()));
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
  }
  void TearDown() override { std::filesystem::remove_all(dir); }
  // The usual headless flags, with saves and prefs kept in the temporary folder.
  std::vector<std::string> Headless(std::vector<std::string> extra) const {
    std::vector<std::string> a = {"--headless", "--data-dir", (dir / "data").string(), "--config-dir",
                                  (dir / "config").string()};
    a.insert(a.end(), extra.begin(), extra.end());
    return a;
  }
  void WriteFile(const std::string& name, const std::string& text) const { std::ofstream(dir / name) << text; }
  std::filesystem::path dir;
};

}  // namespace gh::test
