#pragma once
// The `runner` command line: play, sim, screenshot, edit and help, a file each (command_*.cpp). A
// library so the tests can run it in-process.
#include <iosfwd>
#include <string>
#include <vector>

namespace runner {

// Returns the process exit code: 0 done, 1 the game failed while running, 2 bad command line or
// input file.
int RunnerMain(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);

}  // namespace runner
