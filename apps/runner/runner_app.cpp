#include "apps/runner/runner_app.h"

#include <filesystem>
#include <new>
#include <ostream>

#include "apps/runner/commands.h"
#include "apps/runner/options.h"

namespace runner {

int RunnerMain(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
  Options o;
  std::string error;
  if (!ParseArgs(args, o, error)) {
    err << "runner: " << error << "\n\n" << kHelp;
    return 2;
  }
  if (o.command == "help") {
    out << kHelp;
    return 0;
  }
  // The last line of defence: a path the checks above did not foresee (a folder the system
  // refuses, a name too long for it) is an error with its reason, not an abort.
  try {
    if (o.command == "play") return RunPlay(o, out, err);
    if (o.command == "sim") return RunSim(o, out, err);
    if (o.command == "screenshot") return RunScreenshot(o, out, err);
    if (o.command == "check") return RunCheck(o, out, err);
    return RunEdit(o, out, err);
  } catch (const std::filesystem::filesystem_error& e) {
    err << "runner: ";
    if (!e.path1().empty()) err << Shown(e.path1().string()) << ": ";
    err << e.code().message() << " (" << Shown(e.what()) << ")\n";
    return 1;
  } catch (const std::bad_alloc&) {
    err << "runner: out of memory\n";
    return 1;
  }
}

}  // namespace runner
