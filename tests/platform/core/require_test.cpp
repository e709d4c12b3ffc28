// Require: a builder-wired field left unset is one error line naming the object and the field.
#include <vector>

#include "SceneTest.h"
#include "platform/core/Log.h"
#include "platform/core/SceneInternal.h"

namespace gh::test {
namespace {

// Keeps what Require returned for a pointer and for a vector, so the test can check the return
// value apart from the log line. An empty vector counts as unset, like a null pointer.
class Wired : public Component {
 public:
  SceneObject* target = nullptr;
  std::vector<int> list;
  bool targetSet = false, listSet = false;
  void OnCreate() override {
    targetSet = Require(target, "target");
    listSet = Require(list, "list");
  }
};

using RequireTest = SceneTest;

TEST_F(RequireTest, AMissingFieldIsOneErrorWithTheObjectsPath) {
  struct Row {
    bool setTarget, fillList;
    std::vector<std::string> errors;
  };
  // With both fields missing, the errors come in the order of the Require calls in OnCreate: the
  // first failure does not stop the second check.
  const Row rows[] = {
      {true, true, {}},
      {false, true, {"Canvas/HUD/Panel: target is not wired"}},
      {true, false, {"Canvas/HUD/Panel: list is not wired"}},
      {false, false, {"Canvas/HUD/Panel: target is not wired", "Canvas/HUD/Panel: list is not wired"}},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(testing::Message() << "target " << r.setTarget << ", list " << r.fillList);
    // The framework calls these once around the whole test body, so each row renews the scene by
    // hand.
    TearDown();
    SetUp();
    Log::Capture log;
    // Built the way scene builders build: fields first, OnCreate when the scene awakes.
    detail::SceneAccess::BeginBuild(*scene);
    SceneObject* panel = scene->CreateObject("Panel", scene->CreateObject("HUD", scene->CreateObject("Canvas")));
    auto* c = panel->AddComponent<Wired>();
    if (r.setTarget) c->target = panel;
    if (r.fillList) c->list = {1};
    detail::SceneAccess::Awaken(*scene);
    // Must be an ASSERT: the loop below indexes the captured lines by the expected count.
    ASSERT_EQ(log.lines().size(), r.errors.size());
    for (std::size_t i = 0; i < r.errors.size(); ++i) {
      EXPECT_EQ(log.lines()[i].level, LogLevel::Error);
      EXPECT_EQ(log.lines()[i].text, r.errors[i]);
    }
    EXPECT_EQ(c->targetSet, r.setTarget);
    EXPECT_EQ(c->listSet, r.fillList);
  }
}

}  // namespace
}  // namespace gh::test
