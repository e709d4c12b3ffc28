#include <string>
#include <vector>

#include "platform/app/App.h"
#include "scenes/GameTables.h"
#include "scenes/Scenes.h"

int main(int argc, char** argv) {
  gh::RegisterGameScenes();
  gh::SetStartCheck([](std::string* error) {
    if (gh::LoadGameTables(error)) return true;
    *error = "cannot read the game's tables: " + *error;
    return false;
  });
  return gh::RunApp(std::vector<std::string>(argv + 1, argv + argc));
}
