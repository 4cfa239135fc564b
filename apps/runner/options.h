#pragma once
// The `runner` command line, shared by every command: the command and its options as given,
// then what its numbers, sizes and paths say, checked before anything runs.
#include <iosfwd>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace runner {

// What `runner --help` prints, and what follows a bad command line.
extern const char* const kHelp;

struct Options {
  std::string command;  // "play", "sim", "screenshot", "edit" or "help"
  std::map<std::string, std::string> values;
  std::set<std::string> flags;
  bool Flag(const char* f) const { return flags.count(f) != 0; }
  bool Has(const char* option) const { return values.count(option) != 0; }
  const std::string& Value(const char* option) const { return values.at(option); }
};

// Which options each command takes, each given once, with their values; false with the reason.
bool ParseArgs(const std::vector<std::string>& args, Options& o, std::string& error);

// The numbers and the size of a run.
struct RunNumbers {
  double seconds = -1;  // --seconds; -1: none given
  double dt = 1.0 / 60.0;
  double maxSeconds = 600;
  double at = 0;
  long long frames = 0;       // a fixed-step run's (sim, screenshot)
  int width = 0, height = 0;  // --size; 0: none given
  unsigned long long seed = 1;
};

// Reads and checks the numbers, the size and every path of the command line. 0, else the exit
// code with the reason on `err`: 2 a bad number, size or path, 1 an output that cannot be
// written.
int ReadNumbersAndPaths(const Options& o, RunNumbers& n, std::ostream& err);

// Whether a picture of w x h pixels is more than one may have, said on `err` naming `what`.
bool TooLarge(long long w, long long h, const std::string& what, std::ostream& err);

// A path for messages: a runaway one (thousands of characters) is cut in its middle, at a
// character's edge.
std::string Shown(const std::string& path);

}  // namespace runner
