// The real game binary in a real window under its own Xvfb: the render test scene and the arena,
// each with a screenshot that must show a lit, shadowed, many-coloured picture.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <set>
#include <string>
#include <thread>
#include <vector>

#define STB_IMAGE_IMPLEMENTATION
#define STBI_ONLY_PNG
#define STB_IMAGE_STATIC
#include <stb/stb_image.h>

#include "ProcessRun.h"
#include "platform/core/Engine.h"
#include "platform/core/Scene.h"
#include "platform/core/SceneManager.h"
#include "platform/render/Camera.h"
#include "platform/render/Screen.h"
#include "scenes/RenderTestScene.h"

extern char** environ;

namespace gh {
namespace {

namespace fs = std::filesystem;
using test::RunOptions;
using test::RunProcess;
using test::RunResult;

// An Xvfb of our own, stopped when this goes. Xvfb picks a free display number itself and writes
// it to a pipe (-displayfd): choosing one here races other servers started at the same moment.
class Xvfb {
 public:
  bool Start(std::string* why) {
    if (access("/usr/bin/Xvfb", X_OK) != 0) {
      *why = "Xvfb is not installed";
      return false;
    }
    int fds[2];
    if (pipe(fds) != 0) {
      *why = "no pipe for Xvfb";
      return false;
    }
    const char* argv[] = {"Xvfb", "-displayfd", "3", "-screen", "0", "1280x720x24", "-nolisten", "tcp", nullptr};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    // The read end first: it is often fd 3 itself, and closing it after the dup would close
    // the number Xvfb writes to.
    posix_spawn_file_actions_addclose(&actions, fds[0]);
    posix_spawn_file_actions_adddup2(&actions, fds[1], 3);
    pid_t pid = 0;
    const int rc = posix_spawn(&pid, "/usr/bin/Xvfb", &actions, nullptr, const_cast<char**>(argv), environ);
    posix_spawn_file_actions_destroy(&actions);
    close(fds[1]);
    if (rc != 0) {
      close(fds[0]);
      *why = "cannot start Xvfb";
      return false;
    }
    pid_ = pid;
    // The number arrives once the server listens: ten seconds at most.
    std::string number;
    pollfd p{fds[0], POLLIN, 0};
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (std::chrono::steady_clock::now() < until && poll(&p, 1, 100) >= 0) {
      if (!(p.revents & (POLLIN | POLLHUP))) continue;
      char buf[16];
      const ssize_t n = read(fds[0], buf, sizeof buf);
      if (n <= 0) break;
      number.append(buf, static_cast<std::size_t>(n));
      if (number.find('\n') != std::string::npos) break;
    }
    close(fds[0]);
    while (!number.empty() && (number.back() == '\n' || number.back() == ' ')) number.pop_back();
    if (number.empty() || number.find_first_not_of("0123456789") != std::string::npos) {
      *why = "Xvfb did not come up within 10 s";
      return false;
    }
    display_ = ":" + number;
    return true;
  }
  ~Xvfb() {
    if (pid_ > 0) {
      kill(pid_, SIGTERM);
      waitpid(pid_, nullptr, 0);
    }
  }
  const std::string& display() const { return display_; }

 private:
  pid_t pid_ = 0;
  std::string display_;
};

struct Image {
  int w = 0, h = 0;
  std::vector<uint8_t> rgb;
  bool Load(const std::string& path) {
    int n = 0;
    unsigned char* data = stbi_load(path.c_str(), &w, &h, &n, 3);
    if (!data) return false;
    rgb.assign(data, data + static_cast<std::size_t>(w) * static_cast<std::size_t>(h) * 3u);
    stbi_image_free(data);
    return true;
  }
  // Mean brightness of a 7 x 7 patch around a pixel (origin top-left).
  float Brightness(int cx, int cy) const {
    float sum = 0;
    int count = 0;
    for (int y = cy - 3; y <= cy + 3; ++y)
      for (int x = cx - 3; x <= cx + 3; ++x) {
        if (x < 0 || y < 0 || x >= w || y >= h) continue;
        const uint8_t* p = &rgb[(static_cast<std::size_t>(y) * static_cast<std::size_t>(w) + static_cast<std::size_t>(x)) * 3u];
        sum += (0.299f * p[0] + 0.587f * p[1] + 0.114f * p[2]) / 255.0f;
        ++count;
      }
    return count ? sum / static_cast<float>(count) : 0;
  }
  // Mean colour (0..1) of a box given in fractions of the picture.
  Vec3 Mean(float x0, float x1, float y0, float y1) const {
    Vec3 sum(0);
    int count = 0;
    for (int y = static_cast<int>(y0 * static_cast<float>(h)); y < static_cast<int>(y1 * static_cast<float>(h)); ++y)
      for (int x = static_cast<int>(x0 * static_cast<float>(w)); x < static_cast<int>(x1 * static_cast<float>(w)); ++x) {
        const uint8_t* p = &rgb[(static_cast<std::size_t>(y) * static_cast<std::size_t>(w) + static_cast<std::size_t>(x)) * 3u];
        sum += Vec3(p[0], p[1], p[2]) / 255.0f;
        ++count;
      }
    return count ? sum / static_cast<float>(count) : Vec3(0);
  }
  // Brightness below which the given fraction of the pixels lie.
  float Percentile(float fraction) const {
    std::vector<float> l;
    l.reserve(rgb.size() / 3);
    for (std::size_t i = 0; i + 2 < rgb.size(); i += 3)
      l.push_back((0.299f * rgb[i] + 0.587f * rgb[i + 1] + 0.114f * rgb[i + 2]) / 255.0f);
    if (l.empty()) return 0;
    const auto k = static_cast<std::size_t>(fraction * static_cast<float>(l.size() - 1));
    std::nth_element(l.begin(), l.begin() + static_cast<std::ptrdiff_t>(k), l.end());
    return l[k];
  }
  std::size_t Colours() const {
    std::set<uint32_t> colours;
    for (std::size_t i = 0; i + 2 < rgb.size(); i += 3)
      colours.insert(static_cast<uint32_t>(rgb[i]) << 16 | static_cast<uint32_t>(rgb[i + 1]) << 8 | rgb[i + 2]);
    return colours.size();
  }
};

// Where the probes of the test scene land on a 1280 x 720 screen, worked out headless with the
// same camera code the window draws with.
bool ProbePixels(Vec2& lit, Vec2& shadow) {
  Engine::Reset();
  Screen::Driver::Reset();
  SceneManager::ClearRegistry();
  RegisterRenderTestScene();
  Screen::Driver::SetSize(1280, 720);
  Scene& scene = SceneManager::LoadNow(kRenderTestSceneIndex);
  Camera* cam = Camera::main();
  SceneObject* a = scene.Find("Probes/Lit");
  SceneObject* b = scene.Find("Probes/Shadow");
  bool ok = cam && a && b;
  if (ok) {
    const Vec3 pa = cam->WorldToScreenPoint(a->transform().position());
    const Vec3 pb = cam->WorldToScreenPoint(b->transform().position());
    lit = Vec2(pa.x, static_cast<float>(Screen::height()) - pa.y);
    shadow = Vec2(pb.x, static_cast<float>(Screen::height()) - pb.y);
    ok = cam->IsInView(a->transform().position()) && cam->IsInView(b->transform().position());
  }
  SceneManager::Unload();
  SceneManager::ClearRegistry();
  Engine::Reset();
  return ok;
}

class WindowRun : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = fs::temp_directory_path() / ("gatehold-render-" + std::to_string(getpid()) + "-" +
                                        ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(dir_);
    fs::create_directories(dir_);
  }
  void TearDown() override { fs::remove_all(dir_); }
  RunOptions Env(const std::string& display) const {
    RunOptions o;
    o.setEnv = {"DISPLAY=" + display, "LIBGL_ALWAYS_SOFTWARE=1", "SDL_VIDEODRIVER=x11", "SDL_AUDIODRIVER=dummy",
                "LSAN_OPTIONS=suppressions=" + std::string(RENDER_TEST_DIR) + "/lsan.supp:print_suppressions=0"};
    return o;
  }
  std::vector<std::string> Dirs() const {
    return {"--data-dir", (dir_ / "data").string(), "--config-dir", (dir_ / "config").string()};
  }
  fs::path dir_;
};

TEST_F(WindowRun, ScreenshotOfTheTestSceneShowsLitShadowedShapes) {
  Xvfb x;
  std::string why;
  if (!x.Start(&why)) GTEST_SKIP() << "no Xvfb for the window test: " << why;

  // Multisampling asked for by preference, as a player on a software renderer would.
  fs::create_directories(dir_ / "config");
  std::FILE* prefs = std::fopen((dir_ / "config" / "prefs.json").string().c_str(), "w");
  ASSERT_NE(prefs, nullptr);
  std::fputs("{\"MSAA\": 4}\n", prefs);
  std::fclose(prefs);
  const std::string png = (dir_ / "shot.png").string();
  std::vector<std::string> args = {"--scene", "RenderTest", "--frames", "120", "--screenshot", png, "--verbose"};
  for (const auto& a : Dirs()) args.push_back(a);
  const RunResult r = RunProcess(GATEHOLD_EXE, args, Env(x.display()));
  ASSERT_EQ(r.exitCode, 0) << r.output;
  EXPECT_NE(r.output.find("4x multisampling"), std::string::npos) << r.output;

  Image img;
  ASSERT_TRUE(img.Load(png)) << "no PNG at " << png << "\n" << r.output;
  EXPECT_EQ(img.w, 1280);
  EXPECT_EQ(img.h, 720);

  EXPECT_GT(img.Colours(), 2000u) << "the picture is nearly flat";

  Vec2 lit, shadow;
  ASSERT_TRUE(ProbePixels(lit, shadow));
  const float bl = img.Brightness(static_cast<int>(lit.x), static_cast<int>(lit.y));
  const float bs = img.Brightness(static_cast<int>(shadow.x), static_cast<int>(shadow.y));
  // The same ground in the sun and in the wall's shadow.
  EXPECT_GT(bl, bs + 0.12f) << "lit " << bl << " at (" << lit.x << ", " << lit.y << "), shadowed " << bs << " at ("
                            << shadow.x << ", " << shadow.y << ")";
  EXPECT_GT(bs, 0.05f) << "shadows keep the ambient light";
}

// The arena at the player's spawn: sky above, ground below, clearly apart; a picture with deep
// shade and bright light rather than one flat wash; many colours from the textures and the grade.
TEST_F(WindowRun, ScreenshotOfTheArenaShowsSkyGroundLightAndShade) {
  Xvfb x;
  std::string why;
  if (!x.Start(&why)) GTEST_SKIP() << "no Xvfb for the window test: " << why;

  const std::string png = (dir_ / "arena.png").string();
  std::vector<std::string> args = {"--scene", "2", "--frames", "40", "--screenshot", png, "--verbose"};
  for (const auto& a : Dirs()) args.push_back(a);
  const RunResult r = RunProcess(GATEHOLD_EXE, args, Env(x.display()));
  ASSERT_EQ(r.exitCode, 0) << r.output;
  // Left to itself on Xvfb's software renderer the window goes without multisampling, and says so.
  EXPECT_NE(r.output.find("software renderer; drawing without multisampling"), std::string::npos) << r.output;

  Image img;
  ASSERT_TRUE(img.Load(png)) << "no PNG at " << png << "\n" << r.output;
  ASSERT_EQ(img.w, 1280);
  ASSERT_EQ(img.h, 720);
  EXPECT_GT(img.Colours(), 3000u) << "the picture is nearly flat";

  // Middle columns, clear of the HUD in the corners; the ground left of the held gun and its arms.
  const Vec3 sky = img.Mean(0.3f, 0.7f, 0.05f, 0.25f);
  const Vec3 ground = img.Mean(0.2f, 0.4f, 0.8f, 0.95f);
  EXPECT_GT(glm::length(sky - ground), 0.2f) << "sky (" << sky.r << ", " << sky.g << ", " << sky.b << ") ground ("
                                             << ground.r << ", " << ground.g << ", " << ground.b << ")";
  const float dark = img.Percentile(0.05f), bright = img.Percentile(0.95f);
  EXPECT_LT(dark, 0.35f);
  EXPECT_GT(bright, 0.5f);
  EXPECT_GT(bright - dark, 0.3f) << "5% of the picture below " << dark << ", 5% above " << bright;
}

// The bot plays the arena in the window as it does headless: the first wave comes, it fires and
// hits, and the last frame is kept in the build folder (bot_waves.png) for a person to look at.
TEST_F(WindowRun, TheBotPlaysInTheWindowFiresAndHits) {
  Xvfb x;
  std::string why;
  if (!x.Start(&why)) GTEST_SKIP() << "no Xvfb for the window test: " << why;

  const std::string png = std::string(RENDER_TEST_OUT_DIR) + "/bot_waves.png";
  fs::remove(png);
  const fs::path trace = dir_ / "trace.jsonl";
  std::vector<std::string> args = {"--scene", "2", "--skip-build", "--bot", "--seed", "3", "--seconds", "12",
                                   "--trace", trace.string(), "--screenshot", png};
  for (const auto& a : Dirs()) args.push_back(a);
  const RunResult r = RunProcess(GATEHOLD_EXE, args, Env(x.display()));
  ASSERT_EQ(r.exitCode, 0) << r.output;

  std::size_t shots = 0, zombieHits = 0;
  std::FILE* f = std::fopen(trace.string().c_str(), "r");
  ASSERT_NE(f, nullptr);
  char line[1024];
  while (std::fgets(line, sizeof line, f)) {
    const std::string l(line);
    shots += l.find("\"event\":\"shot\"") != std::string::npos ? 1 : 0;
    zombieHits += l.find("\"event\":\"hit\",\"tag\":\"Blood\"") != std::string::npos ? 1 : 0;
  }
  std::fclose(f);
  EXPECT_GT(shots, 10u);
  EXPECT_GT(zombieHits, 5u) << "of " << shots << " rounds";

  Image img;
  ASSERT_TRUE(img.Load(png)) << "no PNG at " << png << "\n" << r.output;
  EXPECT_EQ(img.w, 1280);
  EXPECT_EQ(img.h, 720);
  EXPECT_GT(img.Colours(), 2000u) << "the picture is nearly flat";
}

TEST_F(WindowRun, WithoutADisplayTheWindowRefusesClearly) {
  std::vector<std::string> args = {"--scene", "RenderTest", "--frames", "2"};
  for (const auto& a : Dirs()) args.push_back(a);
  RunOptions noDisplay;
  noDisplay.unsetEnv = {"DISPLAY", "WAYLAND_DISPLAY"};
  noDisplay.setEnv = {"SDL_VIDEODRIVER=x11"};
  const RunResult r = RunProcess(GATEHOLD_EXE, args, noDisplay);
  EXPECT_EQ(r.exitCode, 2) << r.output;
  EXPECT_NE(r.output.find("--headless"), std::string::npos) << r.output;
}

}  // namespace
}  // namespace gh
