#pragma once
// A run of the game as every command makes it: the host from the command line (the content, the
// scene or level, the settings, the scripted input, the trace, the demo mode), started; and, at
// the end, the outputs the command line asked for.
#include <filesystem>
#include <iosfwd>
#include <memory>
#include <string>

#include "apps/runner/options.h"
#include "game/editor/level_file.h"
#include "platform/frame/host.h"
#include "platform/input/timeline.h"

namespace runner {

class Autoplay;
class EditSession;
struct Editing;
class StreamedOutput;

// Ctrl-C and SIGTERM end a run that plays until stopped (play, edit) between frames.
void StopOnInterrupt();
bool Interrupted();

class GameRun {
 public:
  GameRun(const Options& o, const RunNumbers& n, std::ostream& out, std::ostream& err);
  ~GameRun();
  GameRun(const GameRun&) = delete;
  GameRun& operator=(const GameRun&) = delete;

  // Makes and starts the host; 0, else the exit code with the reason said.
  int Start();

  platform::Host& GetHost() { return *host_; }
  const platform::HostConfig& Config() const { return config_; }
  // Where the screen's size came from, for messages ("--size 64x64", "the default size 540x960").
  const std::string& SizeName() const { return sizeName_; }
  bool IsEditing() const { return editing_ != nullptr; }
  // The editing session once the host has started; null outside edit and sim --edit.
  EditSession* Session() const { return editSession_.get(); }
  // The scripted input of --input; none without it.
  const platform::InputTimeline* Timeline() const { return haveTimeline_ ? &timeline_ : nullptr; }
  // Before every frame: the demo mode steers, when on.
  void BeforeFrame();
  // Writes what the command line asked for at the end (the state dump, the hash, the trace) and
  // says what an editing session saved. The exit code: `code`, else 1 where a write failed; a
  // run refused before it ran (2) writes nothing, so earlier runs' outputs stay.
  int Finish(int code);

 private:
  // The steps of Start, in order; each 0, else the exit code with the reason said.
  int Configure();  // the content, scene or level, seed, screen, analytics; editing's part
  int ReadLevel(std::filesystem::path& levelFile);
  int ChooseSettingsFile();  // --settings, else a fixed-step run's own
  int ReadInput();           // the scripted input, whose screen the run takes
  int OpenTrace();
  int StartHost();

  const Options& o_;
  const RunNumbers& n_;
  std::ostream& out_;
  std::ostream& err_;
  platform::HostConfig config_;
  std::string sizeName_;
  // Gone in the reverse order: the demo mode and the editing session before the host, the host
  // before what it wrote into (the trace, the run's own settings folder).
  std::filesystem::path tempSettings_;
  platform::InputTimeline timeline_;
  bool haveTimeline_ = false;
  std::unique_ptr<StreamedOutput> trace_;
  std::unique_ptr<Editing> editing_;
  // Before the host, so it outlives the scene's behaviours that save through it.
  game::LevelSession levelSession_;
  std::unique_ptr<platform::Host> host_;
  std::unique_ptr<EditSession> editSession_;
  std::unique_ptr<Autoplay> autoplay_;
};

}  // namespace runner
