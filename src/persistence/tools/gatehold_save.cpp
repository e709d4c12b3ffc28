/*
 * Hands the command line and standard streams to the save tool.
 */
#include <iostream>

#include "persistence/tools/SaveTool.h"

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  return gh::RunSaveTool(args, std::cin, std::cout, std::cerr);
}
