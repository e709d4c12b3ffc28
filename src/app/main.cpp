#include <string>
#include <vector>

#include "persistence/SaveStore.h"
#include "platform/app/App.h"
#include "scenes/Scenes.h"

int main(int argc, char** argv) {
  gh::RegisterGameScenes();
  // Saves are written off the frame thread; the store flushes at quit and again here.
  gh::SaveStore::Start();
  const int code = gh::RunApp(std::vector<std::string>(argv + 1, argv + argc));
  gh::SaveStore::Stop();
  return code;
}
