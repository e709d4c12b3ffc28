// App pause: delivered to engine services and components once per change, from the console in
// headless runs, and traced.
#include <string>
#include <vector>

#include "SceneTest.h"
#include "platform/core/Console.h"
#include "platform/core/Log.h"
#include "platform/core/Trace.h"

namespace gh::test {
namespace {

class PauseListener : public Component {
 public:
  std::vector<bool> seen;
  void OnAppPause(bool paused) override { seen.push_back(paused); }
};

class PauseService : public EngineService {
 public:
  std::vector<bool> seen;
  void OnAppPause(bool paused) override { seen.push_back(paused); }
};

class AppPauseTest : public SceneTest {
 protected:
  void SetUp() override {
    SceneTest::SetUp();
    // The built-in commands are registered after the clear and before any test body runs, because
    // the test drives the pause only through Execute and needs app_pause to be known by then.
    Console::Clear();
    Console::RegisterBuiltins();
  }
};

TEST_F(AppPauseTest, ConsoleDeliversPauseOncePerChangeToServicesAndActiveComponents) {
  // The service lives on the stack while the engine is handed its address, so it has to be removed
  // again before the test returns.
  PauseService service;
  Engine::AddService(&service);
  auto* on = scene->CreateObject("On")->AddComponent<PauseListener>();
  SceneObject* offObject = scene->CreateObject("Off");
  auto* off = offObject->AddComponent<PauseListener>();
  offObject->SetActive(false);
  std::vector<std::string> trace;
  Trace::CaptureTo(&trace);

  struct Case {
    const char* line;
    bool ok;
    bool pausedAfter;
  };
  // The rows run in order and share one pause state, so each pausedAfter builds on the row before.
  // The first "on" changes it to true, the repeat and the three rejected lines leave it there,
  // "off" makes it false, the second "off" changes nothing, and the last "on" makes it true. Eight
  // lines thus give three changes: true, false, true.
  const Case cases[] = {
      {"app_pause on", true, true},   {"app_pause on", true, true},     {"app_pause", false, true},
      {"app_pause yes", false, true}, {"app_pause on off", false, true}, {"app_pause off", true, false},
      {"app_pause off", true, false}, {"app_pause on", true, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    // A new capture for each row keeps the error count to that row alone: one for a rejected line,
    // none for an accepted one.
    Log::Capture cap;
    EXPECT_EQ(Console::Execute(c.line), c.ok);
    EXPECT_EQ(Engine::appPaused(), c.pausedAfter);
    EXPECT_EQ(cap.Count(LogLevel::Error), c.ok ? 0u : 1u);
  }
  // Capturing ends before the lines are read, and before the local vector it writes to goes away.
  Trace::CaptureTo(nullptr);
  const std::vector<bool> changes = {true, false, true};
  EXPECT_EQ(service.seen, changes) << "a repeated state is not sent again";
  EXPECT_EQ(on->seen, changes);
  EXPECT_TRUE(off->seen.empty()) << "inactive components hear nothing";
  std::vector<std::string> pauses;
  // Each matching line is cut so that it starts at its event key, which leaves whatever stands
  // before that key out of the comparison.
  for (const std::string& l : trace)
    if (l.find("\"event\":\"app_pause\"") != std::string::npos) pauses.push_back(l.substr(l.find("\"event\"")));
  EXPECT_EQ(pauses, (std::vector<std::string>{"\"event\":\"app_pause\",\"paused\":true}",
                                              "\"event\":\"app_pause\",\"paused\":false}",
                                              "\"event\":\"app_pause\",\"paused\":true}"}));
  Engine::RemoveService(&service);
  // The last row left the app paused, and that state belongs to the engine rather than the scene,
  // so it is set back for the tests that follow.
  Engine::SendAppPause(false);
}

}  // namespace
}  // namespace gh::test
