#include <string>
#include <vector>

#include "platform/app/App.h"
#include "scenes/Scenes.h"

int main(int argc, char** argv) {
  gh::RegisterGameScenes();
  return gh::RunApp(std::vector<std::string>(argv + 1, argv + argc));
}
