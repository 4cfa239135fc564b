/*
 * Passes the arguments after the program's name to RunnerMain and returns its exit code.
 */
#include <iostream>
#include <string>
#include <vector>

#include "apps/runner/runner_app.h"

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  return runner::RunnerMain(args, std::cout, std::cerr);
}
