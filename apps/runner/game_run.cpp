/*
 * Builds a host from the parsed command line, starts it, and at the end writes the outputs that
 * were asked for. Start fills one HostConfig step by step and stops at the first step that returns
 * a nonzero exit code; the caller then runs the frames, calling BeforeFrame ahead of each, and
 * ends with Finish. The trace goes through StreamedOutput, fed by a sink in the host, and reaches
 * its real name only in Finish. Code 2 means refused input and 1 a failed run or output, and a
 * later failure does not replace an earlier code.
 */
#include "apps/runner/game_run.h"

#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <iomanip>
#include <optional>
#include <ostream>
#include <sstream>
#include <string_view>
#include <system_error>
#include <utility>

#include "apps/runner/autoplay.h"
#include "apps/runner/commands.h"
#include "apps/runner/edit_session.h"
#include "game/editor/level_file.h"
#include "game/editor/level_scene.h"
#include "game/flow/level_counter.h"
#include "game/register.h"
#include "platform/io/atomic_file.h"
#include "platform/io/json_util.h"

#ifndef RUNNER_CONTENT_DIR
// Relative, so without the build's own definition the content is looked for under the working
// directory.
#define RUNNER_CONTENT_DIR "content"
#endif

namespace runner {

namespace {

// Atomic because a signal handler sets it while the frame loop reads it. It is not cleared again:
// once set, it holds for the rest of the process.
std::atomic<bool> interrupted{false};
extern "C" void OnInterrupt(int) {
  interrupted = true;
}

}  // namespace

// The handler replaces the default action, which would end the process at once. A loop that does
// not poll Interrupted therefore no longer stops on Ctrl-C.
void StopOnInterrupt() {
  std::signal(SIGINT, OnInterrupt);
  std::signal(SIGTERM, OnInterrupt);
}

bool Interrupted() {
  return interrupted.load();
}

// An output written as the run goes (the trace) that replaces its file only once complete: the
// lines go to a temporary file beside it, renamed over it at the end. A run whose writes fail
// keeps the old file and says why.
class StreamedOutput {
 public:
  // Without a successful Commit the temporary file is removed here and the target stays untouched.
  // After one, temp_ is empty and nothing is unlinked.
  ~StreamedOutput() {
    if (fd_ >= 0) ::close(fd_);
    if (!temp_.empty()) ::unlink(temp_.c_str());
  }

  bool Open(const std::filesystem::path& target, std::string& error) {
    target_ = target;
    // For trace.jsonl and process 4242 this gives trace.jsonl.tmp-4242-run. It stays in the
    // target's folder because rename cannot cross file systems.
    temp_ = target;
    temp_ += ".tmp-" + std::to_string(::getpid()) + "-run";
    fd_ = ::open(temp_.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (fd_ < 0) {
      error = "cannot be written: opening temporary file " + temp_.string() +
              " failed: " + std::generic_category().message(errno);
      // Nothing was opened, so the destructor must not unlink that name.
      temp_.clear();
      return false;
    }
    return true;
  }
  bool IsOpen() const { return fd_ >= 0; }

  // After the first failure further text is dropped, and the reason waits in failed_ until Commit
  // reports it. The caller needs no check per line.
  void Write(std::string_view text) {
    if (fd_ < 0) return;
    if (failed_.empty()) buffer_.append(text);
    if (buffer_.size() >= kFlushBytes) Flush();
  }

  // Writes what is left, syncs and renames; false with the first failure since Open.
  bool Commit(std::string& error) {
    Flush();
    // Synced before the rename, so that a crash cannot leave the target's name on data that never
    // reached the disk.
    if (failed_.empty() && ::fsync(fd_) != 0)
      failed_ = "syncing temporary file " + temp_.string() + " failed: " + Errno();
    // fd_ is given up before the close, whatever its result: closing the same number again in the
    // destructor could hit a descriptor opened since.
    const int fd = fd_;
    fd_ = -1;
    if (::close(fd) != 0 && failed_.empty())
      failed_ = "closing temporary file " + temp_.string() + " failed: " + Errno();
    if (failed_.empty() && ::rename(temp_.c_str(), target_.c_str()) != 0)
      failed_ = "renaming " + temp_.string() + " over it failed: " + Errno();
    // The temporary name no longer exists after the rename. On failure it is kept, for the
    // destructor to remove.
    if (failed_.empty()) temp_.clear();
    error = failed_;
    return failed_.empty();
  }

 private:
  static constexpr size_t kFlushBytes = 64 * 1024;
  static std::string Errno() { return std::generic_category().message(errno); }

  // write may take less than it was offered: of 100 bytes it may accept 60, and the next turn
  // offers the remaining 40. An interrupted call is repeated, and a return of 0 counts as a
  // failure so the loop cannot spin.
  void Flush() {
    size_t done = 0;
    while (failed_.empty() && done < buffer_.size()) {
      const ssize_t n = ::write(fd_, buffer_.data() + done, buffer_.size() - done);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0)
        failed_ = "writing temporary file " + temp_.string() +
                  " failed: " + (n < 0 ? Errno() : std::string("nothing was written"));
      else
        done += static_cast<size_t>(n);
    }
    // Emptied after a failure too, so the buffer does not grow for the rest of the run.
    buffer_.clear();
  }

  std::filesystem::path target_, temp_;
  int fd_ = -1;
  std::string buffer_;
  std::string failed_;
};

// Keeps references only, so the options, the numbers and both streams must outlive the run.
GameRun::GameRun(const Options& o, const RunNumbers& n, std::ostream& out, std::ostream& err)
    : o_(o), n_(n), out_(out), err_(err) {}

// The users of the host go first, then the host, whose trace sink points at trace_. The settings
// folder goes last, once nothing can write into it. The error_code overload is needed because an
// exception leaving a destructor would end the program.
GameRun::~GameRun() {
  autoplay_.reset();
  editSession_.reset();
  host_.reset();
  editing_.reset();
  trace_.reset();
  std::error_code ec;
  if (!tempSettings_.empty()) std::filesystem::remove_all(tempSettings_, ec);
}

// Leaves `levelFile` empty without --level. Otherwise the parsed layout becomes the level to
// continue when editing, or the file becomes the start scene. It needs editing_ and the content
// folder to be set already.
int GameRun::ReadLevel(std::filesystem::path& levelFile) {
  // A level file to play, or (editing) to continue; refused here, before anything starts, if it
  // is not one.
  if (o_.Has("--level")) {
    levelFile = o_.Value("--level");
    const std::string shown = Shown(levelFile.string());
    // Read as every level file is: without blocking on a FIFO, and up to a level's size.
    const platform::ReadResult read =
        platform::ReadWholeFile(levelFile, static_cast<size_t>(game::LevelLimits::kMaxFileBytes));
    platform::Json doc;
    std::string error;
    if (!read.ok) {
      err_ << "runner: --level " << shown << ": " << (read.missing ? "no such file" : read.reason)
           << "\n";
      return 2;
    }
    if (!platform::ParseJson(read.bytes, doc, error)) {
      err_ << "runner: --level " << shown << ": " << error << "\n";
      return 2;
    }
    if (!game::IsLevelDocument(doc)) {
      err_ << "runner: --level " << shown
           << ": not a level file (its \"kind\" is not \"level\"; a scene goes with --scene)\n";
      return 2;
    }
    game::LevelLayout layout;
    const platform::ContentRoot content(config_.contentDir);
    if (!game::ParseLevel(doc, levelFile.string(), layout, error, &content)) {
      err_ << "runner: " << error << "\n";
      return 2;
    }
    if (editing_) {
      editing_->continued = std::move(layout);
    } else {
      std::error_code ec;
      const std::filesystem::path absolute = std::filesystem::absolute(levelFile, ec);
      if (ec) {
        err_ << "runner: --level " << shown << ": " << ec.message() << "\n";
        return 2;
      }
      config_.startScene = absolute.string();
    }
  }
  return 0;
}

// The trace is opened after every check of the settings and the input, so a run refused there
// creates no temporary file. When a step fails there may be no host, and the caller returns the
// code without calling Finish.
int GameRun::Start() {
  if (const int code = Configure(); code != 0) return code;
  if (const int code = ChooseSettingsFile(); code != 0) return code;
  if (const int code = ReadInput(); code != 0) return code;
  if (const int code = OpenTrace(); code != 0) return code;
  return StartHost();
}

int GameRun::Configure() {
  // Made before ReadLevel, which decides by it whether a level is continued or played.
  if (o_.command == "edit" || (o_.command == "sim" && o_.Flag("--edit")))
    editing_ = std::make_unique<Editing>();
  config_.contentDir = o_.Has("--content") ? o_.Value("--content") : RUNNER_CONTENT_DIR;
  // Reading every scene of the build list costs more than the first frame: `runner check` and
  // the tests do it; a run reads a scene when it loads it, and refuses a broken one then.
  config_.checkAllScenes = o_.command == "check";
  if (o_.Has("--scene")) config_.startScene = o_.Value("--scene");
  config_.seed = n_.seed;
  if (n_.width > 0) {
    config_.screenWidth = n_.width;
    config_.screenHeight = n_.height;
  }
  std::filesystem::path levelFile;
  if (const int code = ReadLevel(levelFile); code != 0) return code;
  // Comes after the size and the level are known, since it takes the configuration as filled so
  // far and may change it.
  if (editing_) {
    if (const int code = PrepareEditing(o_, n_, levelFile, config_, *editing_, err_); code != 0)
      return code;
  }
  if (o_.Has("--analytics")) config_.analyticsFile = o_.Value("--analytics");
  return 0;
}

// For play and edit without --settings, the host's default stays. The fixed-step commands and
// check get a folder of their own, so a player's settings neither influence them nor are changed.
int GameRun::ChooseSettingsFile() {
  if (o_.Has("--settings")) {
    config_.settingsFile = o_.Value("--settings");
  } else if (o_.command == "sim" || o_.command == "screenshot" || o_.command == "check") {
    std::error_code ec;
    const std::filesystem::path tmp = std::filesystem::temp_directory_path(ec);
    if (ec) {
      const char* tmpdir = std::getenv("TMPDIR");
      err_ << "runner: no folder for the run's own settings file (TMPDIR "
           << Shown(tmpdir ? tmpdir : "") << ": " << ec.message() << "); give --settings FILE\n";
      return 2;
    }
    // The process number and a clock reading keep runs side by side apart. Setting tempSettings_
    // also marks the folder for removal in the destructor; a file given with --settings is never
    // put there.
    tempSettings_ =
        tmp / ("runner-sim-" + std::to_string(::getpid()) + "-" +
               std::to_string(std::chrono::steady_clock::now().time_since_epoch().count()));
    config_.settingsFile = tempSettings_ / "settings.json";
  }
  return 0;
}

// The input file's screen wins over the default. A --size that differs is refused, not scaled:
// 540x960 with an input recorded at 1280x720 returns 2.
int GameRun::ReadInput() {
  if (o_.Has("--input")) {
    std::string error;
    if (!platform::InputTimeline::Load(o_.Value("--input"), timeline_, error)) {
      err_ << "runner: " << error << "\n";
      return 2;
    }
    if (n_.width > 0 &&
        (n_.width != timeline_.ScreenWidth() || n_.height != timeline_.ScreenHeight())) {
      err_ << "runner: --size " << o_.Value("--size") << " differs from the screen of "
           << Shown(o_.Value("--input")) << " (" << timeline_.ScreenWidth() << "x"
           << timeline_.ScreenHeight() << "), whose pointer positions are in its pixels\n";
      return 2;
    }
    config_.screenWidth = timeline_.ScreenWidth();
    config_.screenHeight = timeline_.ScreenHeight();
    haveTimeline_ = true;
  }
  sizeName_ = o_.Has("--size") ? "--size " + o_.Value("--size")
              : haveTimeline_  ? "the screen of --input " + Shown(o_.Value("--input"))
                               : "the default size " + std::to_string(config_.screenWidth) + "x" +
                                    std::to_string(config_.screenHeight);
  // A picture's size is refused before anything starts, as a window's is with the numbers.
  if (o_.command == "screenshot" &&
      TooLarge(config_.screenWidth, config_.screenHeight, sizeName_, err_))
    return 2;
  return 0;
}

// Returns 1 and not 2, as a file that cannot be written is a failed output, not a bad command
// line.
int GameRun::OpenTrace() {
  if (o_.Has("--trace")) {
    trace_ = std::make_unique<StreamedOutput>();
    std::string error;
    if (!trace_->Open(o_.Value("--trace"), error)) {
      err_ << "runner: --trace " << Shown(o_.Value("--trace")) << ": " << error << "\n";
      return 1;
    }
  }
  return 0;
}

int GameRun::StartHost() {
  // Must precede the host, which is constructed from this configuration.
  config_.documentKinds = {game::LevelDocumentKind()};
  host_ = std::make_unique<platform::Host>(config_);
  platform::Host& h = *host_;
  // The types, the level session, the log and the trace are in place before Start, so that loading
  // the first scene already finds them.
  game::RegisterBehaviours(h.Types());
  h.GetServices().Provide(&levelSession_);
  if (editing_) HandOver(*editing_, h);
  // std::endl flushes each line, so the log can be followed while the game runs.
  h.GetLog().SetDebugOut([this](const std::string& line) { out_ << line << std::endl; });
  h.GetLog().SetWarningOut(
      [this](const std::string& line) { err_ << "warning: " << line << std::endl; });
  if (trace_)
    h.GetTrace().SetSink([this](const std::string& line) {
      trace_->Write(line);
      trace_->Write("\n");
    });
  // The host gets a pointer to the member, which is declared before host_ and so outlives it.
  if (haveTimeline_) h.SetTimeline(&timeline_);

  std::string error;
  if (!h.Start(error)) {
    err_ << "runner: " << error << "\n";
    return 2;
  }
  // Checked on the started host, whose scene manager supplies the list.
  if (!game::CheckBuildList(h.GetSceneManager().List(), error)) {
    err_ << "runner: content/" << config_.buildList << ": " << error << "\n";
    return 2;
  }
  if (editing_) editSession_ = BeginEditing(h, config_, *editing_, out_, err_);
  if (o_.Flag("--autoplay")) autoplay_ = std::make_unique<Autoplay>(h);
  return 0;
}

void GameRun::BeforeFrame() {
  if (autoplay_) autoplay_->BeforeFrame();
}

// Call only after Start has returned 0, since host_ is used without a check. With code 2 the trace
// is not committed either, and its temporary file goes with the run.
int GameRun::Finish(int code) {
  // Refused before it ran (a shader, the font, a size): the outputs of earlier runs stay.
  if (code == 2) return code;
  platform::Host& h = *host_;
  if (o_.Has("--dump-state")) {
    // One object a line: readable, and a diff shows which objects changed.
    platform::Json state = h.DumpState();
    // Put together by hand to get one object a line; each piece comes from the JSON library's own
    // dump, so the whole stays valid JSON, with no objects as well.
    std::string dump = "{\"scene\": " + state["scene"].dump() +
                       ", \"index\": " + state["index"].dump() +
                       ", \"time\": " + state["time"].dump() + ", \"objects\": [";
    const platform::Json& objects = state["objects"];
    for (size_t i = 0; i < objects.size(); ++i) {
      dump += i ? ",\n  " : "\n  ";
      dump += objects[i].dump();
    }
    dump += "\n]}\n";
    const platform::WriteResult written =
        platform::WriteFileAtomically(o_.Value("--dump-state"), dump);
    if (!written.ok) {
      err_ << "runner: --dump-state: " << written.error
           << " (a file already there is kept as it was)\n";
      // An earlier failure keeps its code; only a run that was fine so far becomes 1.
      code = code ? code : 1;
    }
  }
  if (editing_) code = EndEditing(h, code, out_, err_);
  if (o_.Flag("--hash")) {
    std::ostringstream s;
    // Padded to 16 digits so that hashes line up and compare as text: 0x1f prints as
    // 000000000000001f.
    s << std::hex << std::setw(16) << std::setfill('0') << h.StateHash();
    out_ << "hash " << s.str() << "\n";
  }
  if (trace_) {
    // Detached before the commit, so that lines traced later, as while the host is torn down, do
    // not go to a finished file.
    h.GetTrace().SetSink(nullptr);
    std::string error;
    if (!trace_->Commit(error)) {
      err_ << "runner: --trace " << Shown(o_.Value("--trace")) << ": cannot be written: " << error
           << " (a file already there is kept as it was)\n";
      code = code ? code : 1;
    }
  }
  return code;
}

}  // namespace runner
