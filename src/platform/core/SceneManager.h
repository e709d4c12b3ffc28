#pragma once
// Scene builders by build index and by name. Loading replaces every object of the current scene;
// static state survives. LoadScene swaps at the end of the current frame; LoadSceneAsync swaps at
// the end of a later frame and sets isDone, which a sequence can poll once per frame.
#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace gh {

class Scene;

struct AsyncOperation {
  bool isDone = false;
  float progress = 0;
};

class SceneManager {
 public:
  using Builder = std::function<void(Scene&)>;
  static void Register(int buildIndex, std::string name, Builder build);
  static bool Exists(int buildIndex);
  static bool Exists(std::string_view name);
  static int IndexOf(std::string_view name);  // -1 when unknown
  // Every registered scene as (build index, name), by index.
  static std::vector<std::pair<int, std::string>> List();
  static void ClearRegistry();

  // False (and one error line) for an unknown scene.
  static bool LoadScene(int buildIndex);
  static bool LoadScene(std::string_view name);
  static AsyncOperation* LoadSceneAsync(int buildIndex);
  static AsyncOperation* LoadSceneAsync(std::string_view name);

  // Builds the scene now (start of a run, tests).
  static Scene& LoadNow(int buildIndex);
  static Scene* current();
  // The frame loop: carries out a load requested this frame.
  static void ProcessPendingLoads();
  static void Unload();
};

}  // namespace gh
