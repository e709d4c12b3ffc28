#pragma once
// Runs the real gatehold binary in a temporary folder and reads back what it wrote.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <vector>

#include "ProcessRun.h"

namespace gh::test {

inline RunResult RunGame(const std::vector<std::string>& args, const RunOptions& options = {}) {
  return RunProcess(GATEHOLD_EXE, args, options);
}

// A game left running, its trace written to the pipe the test reads.
class LiveGame : public LiveProcess {
 public:
  // args without --trace: the trace goes to the game's stdout.
  bool Start(std::vector<std::string> args) {
    args.insert(args.end(), {"--trace", "/dev/stdout"});
    return LiveProcess::Start(GATEHOLD_EXE, std::move(args));
  }
};

inline std::vector<nlohmann::json> ReadTrace(const std::filesystem::path& file) {
  std::vector<nlohmann::json> events;
  std::ifstream in(file);
  std::string line;
  while (std::getline(in, line))
    if (!line.empty()) events.push_back(nlohmann::json::parse(line));
  return events;
}

// The trace's events of one name, in the order they happened.
inline std::vector<nlohmann::json> Events(const std::vector<nlohmann::json>& all, const std::string& name) {
  std::vector<nlohmann::json> out;
  for (const auto& e : all)
    if (e["event"] == name) out.push_back(e);
  return out;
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
  // The usual headless flags, with saves and prefs kept in the temporary folder; the game scene
  // without its build phase (the gates open at the start) unless the test sets buildPhase.
  std::vector<std::string> Headless(std::vector<std::string> extra) const {
    std::vector<std::string> a = {"--headless", "--data-dir", (dir / "data").string(), "--config-dir",
                                  (dir / "config").string()};
    if (!buildPhase) a.push_back("--skip-build");
    a.insert(a.end(), extra.begin(), extra.end());
    return a;
  }
  void WriteFile(const std::string& name, const std::string& text) const { std::ofstream(dir / name) << text; }
#ifdef GATEHOLD_SAVE_EXE
  // gatehold-save on the test's data folder; `input`, when given, is its standard input.
  RunResult SaveTool(const std::vector<std::string>& args, const std::string& input = "") {
    std::vector<std::string> all = {"--data-dir", (dir / "data").string()};
    all.insert(all.end(), args.begin(), args.end());
    RunOptions options;
    if (!input.empty()) {
      WriteFile("stdin.txt", input);
      options.stdinFile = (dir / "stdin.txt").string();
    }
    return RunProcess(GATEHOLD_SAVE_EXE, all, options);
  }
#endif
  std::filesystem::path dir;
  bool buildPhase = false;
};

}  // namespace gh::test
