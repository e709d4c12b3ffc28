#include <string>
#include <vector>

#include "persistence/SaveStore.h"
#include "platform/app/App.h"
#include "platform/app/CommandLine.h"
#include "scenes/GameTables.h"
#include "scenes/Scenes.h"

int main(int argc, char** argv) {
  gh::RegisterGameScenes();
  gh::SetStartCheck([](std::string* error) {
    if (gh::LoadGameTables(error)) return true;
    *error = "cannot read the game's tables: " + *error;
    return false;
  });
  const std::vector<std::string> args(argv + 1, argv + argc);
  // Saves are written off the frame thread; the store flushes at quit and again here. Headless
  // runs replay to the same trace, so their saves are reported at a fixed point of the frame.
  gh::AppOptions options;
  gh::ParseCommandLine(args, options, nullptr);  // RunApp reports what is wrong with it
  gh::SaveStore::Start(options.headless ? gh::SaveStore::Reports::EachFrame : gh::SaveStore::Reports::WhenWritten);
  const int code = gh::RunApp(args);
  gh::SaveStore::Stop();
  return code;
}
