// Starting the real OpenAL device where there is no sound card to be had: the game goes on
// silently and says so in one line of its own, with none of the sound library's complaints.
// Each case runs in a child process, since OpenAL reads its settings once per process.
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <ostream>
#include <sstream>
#include <string>

#include "platform/audio/Audio.h"
#include "platform/window/OpenAlDevice.h"

namespace gh::test {
namespace {

namespace fs = std::filesystem;

struct NoCard {
  const char* name;
  const char* drivers;  // OpenAL's backends to try
  const char* config;   // its settings file
};

// ALSA asked for a device that does not exist (it and OpenAL both print errors), and OpenAL's own
// null output, which opens but plays nothing.
const NoCard kNoCards[] = {
    {"AlsaWithoutTheDevice", "alsa", "[alsa]\ndevice = gatehold-no-such-device\n"},
    {"OpenAlNullOutput", "null", ""},
};

void PrintTo(const NoCard& c, std::ostream* os) { *os << c.name; }

class WithoutASoundCard : public ::testing::TestWithParam<NoCard> {};

TEST_P(WithoutASoundCard, OneLineOfOursOnStderrAndTheNullDevice) {
  const NoCard& c = GetParam();
  const fs::path dir = fs::temp_directory_path() / ("gh_openal_" + std::string(c.name) + "_" + std::to_string(getpid()));
  fs::create_directories(dir);
  const fs::path conf = dir / "alsoft.conf", err = dir / "stderr.txt";
  std::ofstream(conf) << c.config;

  const pid_t pid = fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    setenv("ALSOFT_DRIVERS", c.drivers, 1);
    setenv("ALSOFT_CONF", conf.c_str(), 1);
    unsetenv("ALSOFT_LOGLEVEL");
    if (!std::freopen(err.c_str(), "w", stderr)) _exit(3);
    const bool sound = InstallOpenAlDevice();
    const bool null = std::string(Engine::services().audio().device().name()) == "null";
    std::fflush(stderr);
    _exit(!sound && null ? 0 : 1);
  }
  int status = 0;
  ASSERT_EQ(waitpid(pid, &status, 0), pid);
  std::stringstream text;
  text << std::ifstream(err).rdbuf();
  fs::remove_all(dir);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0) << "a sound device was installed";
  EXPECT_EQ(text.str(), "gatehold: no sound device; playing silently\n");
}

INSTANTIATE_TEST_SUITE_P(Cases, WithoutASoundCard, ::testing::ValuesIn(kNoCards),
                         [](const auto& testParam) { return std::string(testParam.param.name); });

}  // namespace
}  // namespace gh::test
