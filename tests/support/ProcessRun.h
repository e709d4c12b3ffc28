#pragma once
// Runs a program the way a user would (through the shell, arguments quoted) and returns its exit
// code and everything it printed. Shared by the tests that run the real binaries.
#include <sys/wait.h>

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

}  // namespace gh::test
