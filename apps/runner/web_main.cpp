// The game in a browser page: the page's address stands in for the command line (?scene=NAME,
// ?level=NAME, ?autoplay=1, ?seed=N, ?edit=1), the settings and analytics live in the browser's
// storage (IDBFS, written back after every save), and the browser's animation frames run the
// game's frames. What stops the game from starting is said on the page, never a blank canvas.
#include <emscripten/emscripten.h>
#include <sys/stat.h>

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <memory>
#include <sstream>
#include <streambuf>
#include <string>
#include <vector>

#include "apps/runner/backends.h"
#include "apps/runner/commands.h"
#include "apps/runner/edit_session.h"
#include "apps/runner/game_run.h"
#include "apps/runner/options.h"
#include "apps/runner/window_app.h"
#include "game/editor/level_file.h"
#include "game/flow/level_counter.h"
#include "game/runner/player_move.h"
#include "platform/scene/content_path.h"
#include "platform/settings/settings_store.h"

// The page's side (site/index.html shows the message and the loading bar).
// clang-format off
EM_JS(char*, runner_page_query, (), {
  const params = new URLSearchParams(location.search);
  const tab = String.fromCharCode(9), newline = String.fromCharCode(10);
  const clean = function(s) {
    return Array.from(s).filter(function(ch) { return ch.charCodeAt(0) >= 32; }).join("");
  };
  let text = "";
  params.forEach(function(value, key) { text += clean(key) + tab + clean(value) + newline; });
  const bytes = lengthBytesUTF8(text) + 1;
  const out = _malloc(bytes);
  stringToUTF8(text, out, bytes);
  return out;
});

EM_JS(void, runner_page_message, (const char* text), {
  const message = UTF8ToString(text);
  console.warn(message);
  if (globalThis.runnerPage) globalThis.runnerPage.message(message);
});

EM_JS(void, runner_page_note, (const char* text), {
  const note = UTF8ToString(text);
  console.warn(note);
  if (globalThis.runnerPage) globalThis.runnerPage.note(note);
});

EM_JS(void, runner_page_first_frame, (), {
  if (globalThis.runnerPage) globalThis.runnerPage.firstFrame();
});

EM_JS(void, runner_page_download, (const char* path, const char* name), {
  const data = FS.readFile(UTF8ToString(path));
  const link = document.createElement("a");
  link.href = URL.createObjectURL(new Blob([data], {type : "application/json"}));
  link.download = UTF8ToString(name);
  document.body.appendChild(link);
  link.click();
  link.remove();
  setTimeout(function() { URL.revokeObjectURL(link.href); }, 10000);
});

EM_JS(void, runner_page_editing, (), {
  if (globalThis.runnerPage) globalThis.runnerPage.editing();
});

EM_JS(void, runner_page_echo, (const char* text), { console.log(UTF8ToString(text)); });

EM_JS(void, runner_storage_open, (const char* folder), {
  const path = UTF8ToString(folder);
  FS.mkdir(path);
  try {
    if (!globalThis.indexedDB) throw new Error("no IndexedDB");
    FS.mount(IDBFS, {}, path);
  } catch (e) {
    Module._runner_web_start(0);
    return;
  }
  FS.syncfs(
      true, function(error) { Module._runner_web_start(error ? 0 : 1); });
});

EM_JS(void, runner_storage_flush, (), {
  const s = Module.runnerStorage || (Module.runnerStorage = {busy : false, again : false});
  // clang-format on
  if (s.busy) {
    s.again = true;
    return;
  }
  const flush = function() {
    s.busy = true;
    s.again = false;
    FS.syncfs(
        false, function(error) {
          s.busy = false;
          if (error) Module._runner_web_storage_failed();
          if (s.again) flush();
        });
  };
  flush();
});

namespace runner {
namespace {

constexpr const char* kContent = "/content";
constexpr const char* kStorage = "/storage";
// A level file dropped on the page (or picked) and accepted by the reader waits here for the
// reload that plays or continues it; the editor saves here, and the page downloads each save.
constexpr const char* kDropped = "/storage/dropped-level.json";
constexpr const char* kEdited = "/storage/edited-level.json";

// Errors go to the console as they come and are kept, so what stopped the start is on the page.
class KeptErrors : public std::streambuf {
 public:
  const std::string& Text() const { return text_; }

 protected:
  int overflow(int c) override {
    if (c == EOF) return 0;
    text_.push_back(static_cast<char>(c));
    std::cerr.put(static_cast<char>(c));
    return c;
  }

 private:
  std::string text_;
};

// A file in the storage folder, looked at after every frame: a new file (the store replaces it
// whole) or one grown since the last look.
struct Watched {
  std::string path;
  ino_t inode = 0;
  off_t size = 0;
  // True when it changed; `grownFrom` is the size it had.
  bool Changed(off_t& grownFrom) {
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) return false;
    grownFrom = size;
    const bool changed = st.st_ino != inode || st.st_size != size;
    inode = st.st_ino;
    size = st.st_size;
    return changed;
  }
};

struct Page {
  std::map<std::string, std::string> query;
  bool storageOk = false;
  bool storageFailSaid = false;
  KeptErrors errors;
  std::ostream err{&errors};
  Options options;
  RunNumbers numbers;
  std::unique_ptr<GameRun> run;
  WindowBackends backends;
  WindowPlayOptions playOptions;
  std::unique_ptr<WindowPlay> play;
  Watched settings, analytics, edited;
  bool editing = false;
  double last = 0;
  bool firstFrame = true;
  // The work of the last frames, in milliseconds (the benchmark reads them), oldest overwritten.
  static constexpr int kFrameTimes = 4096;
  double frameMs[kFrameTimes] = {};
  long long frames = 0;
  std::string state;
};

Page& ThePage() {
  static Page* page = new Page;  // the page's life: never destroyed
  return *page;
}

void Say(const std::string& text) {
  runner_page_message(text.c_str());
}

// The address's parameters as the command line; "" when it is fine, else what is wrong.
std::string ArgsFromQuery(const Page& p, std::vector<std::string>& args) {
  static const char* const kKnown[] = {"scene", "level", "autoplay", "seed", "edit", "dropped"};
  for (const auto& [key, value] : p.query) {
    if (std::find(std::begin(kKnown), std::end(kKnown), key) == std::end(kKnown))
      return "unknown parameter '" + key +
             "' in the address (the game takes scene, level, autoplay, seed, edit and dropped)";
  }
  auto flag = [&p](const char* key, bool& on) -> std::string {
    auto it = p.query.find(key);
    if (it == p.query.end()) return {};
    if (it->second != "1" && it->second != "0")
      return std::string("the parameter ") + key + " is 1 or 0, not '" + it->second + "'";
    on = it->second == "1";
    return {};
  };
  bool edit = false, autoplay = false, dropped = false;
  if (std::string e = flag("edit", edit); !e.empty()) return e;
  if (std::string e = flag("autoplay", autoplay); !e.empty()) return e;
  if (std::string e = flag("dropped", dropped); !e.empty()) return e;
  args = {edit ? "edit" : "play", "--content", kContent, "--settings",
          std::string(kStorage) + "/settings.json"};
  if (edit)
    args.insert(args.end(), {"--out", kEdited});
  else
    args.insert(args.end(), {"--analytics", std::string(kStorage) + "/analytics.jsonl"});
  if (autoplay) {
    if (edit) return "the editor has no demo mode: give edit or autoplay, not both";
    args.push_back("--autoplay");
  }
  if (auto it = p.query.find("scene"); it != p.query.end()) {
    if (edit) return "the editor starts in its own scene: give edit or scene, not both";
    args.insert(args.end(), {"--scene", it->second});
  }
  if (auto it = p.query.find("level"); it != p.query.end()) {
    const std::string& name = it->second;
    const bool plain = !name.empty() && name.find_first_of("/\\.") == std::string::npos;
    const std::string file = std::string(kContent) + "/levels/" + name + ".json";
    if (!plain || !std::filesystem::is_regular_file(file))
      return "no level named '" + name + "' ships with the game (try Level4 to Level39)";
    if (dropped) return "give level or dropped, not both";
    args.insert(args.end(), {"--level", file});
  }
  if (dropped) {
    if (!std::filesystem::is_regular_file(kDropped))
      return "no dropped level file is kept in this browser: drop one on the page again";
    args.insert(args.end(), {"--level", kDropped});
  }
  return {};
}

std::string SeedFromQuery(const Page& p, unsigned long long& seed) {
  auto it = p.query.find("seed");
  if (it == p.query.end()) return {};
  const std::string& text = it->second;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), seed);
  if (text.empty() || ec != std::errc() || end != text.data() + text.size())
    return "the parameter seed is a whole number, not '" + text + "'";
  return {};
}

void StorageChanged(Page& p) {
  off_t from = 0;
  bool flush = p.settings.Changed(from);
  if (p.analytics.Changed(from)) {
    flush = true;
    // The reports written since the last look, on the console too.
    std::ifstream in(p.analytics.path, std::ios::binary);
    in.seekg(from);
    std::string line;
    while (std::getline(in, line))
      if (!line.empty()) runner_page_echo(line.c_str());
  }
  if (p.editing && p.edited.Changed(from) && p.edited.size > 0) {
    flush = true;
    runner_page_download(kEdited, "level.json");
  }
  if (flush && p.storageOk) runner_storage_flush();
}

void Step() {
  Page& p = ThePage();
  const double now = emscripten_get_now() / 1000.0;
  // As on the desktop: a stall (a page in the background) fires no seconds of game time at once.
  const double dt = std::clamp(now - p.last, 1e-4, 0.1);
  p.last = now;
  const bool going = p.play->Frame(dt);
  p.frameMs[p.frames++ % Page::kFrameTimes] = emscripten_get_now() - now * 1000.0;
  if (p.firstFrame) {
    p.firstFrame = false;
    runner_page_first_frame();
  }
  StorageChanged(p);
  if (!going) {
    emscripten_cancel_main_loop();
    p.play->Close();
    p.run->Finish(0);
    Say("The game has ended: reload the page to play again.");
  }
}

void Start(Page& p) {
  std::vector<std::string> args;
  if (std::string problem = ArgsFromQuery(p, args); !problem.empty()) return Say(problem);
  std::string error;
  if (!ParseArgs(args, p.options, error)) return Say("runner: " + error);
  if (ReadNumbersAndPaths(p.options, p.numbers, p.err) != 0) return Say(p.errors.Text());
  if (std::string problem = SeedFromQuery(p, p.numbers.seed); !problem.empty()) return Say(problem);
  p.run = std::make_unique<GameRun>(p.options, p.numbers, std::cout, p.err);
  if (p.run->Start() != 0) return Say(p.errors.Text());
  platform::Host& h = p.run->GetHost();
  p.backends = ShippedBackends(h.GetInput(), h.GetTrace());
  p.playOptions.contentDir = kContent;
  p.playOptions.sizeName = "the page's canvas";
  p.playOptions.noWindowHint = "the game needs WebGL2";
  p.playOptions.beforeFrame = [&p] { p.run->BeforeFrame(); };
  p.editing = p.run->IsEditing();
  if (p.editing) {
    p.playOptions.stopRequested = [&p] {
      return p.run->Session() && p.run->Session()->QuitRequested();
    };
    runner_page_editing();
  }
  p.play = std::make_unique<WindowPlay>(h, p.backends, p.playOptions, p.err);
  if (p.play->Open() != 0) return Say(p.errors.Text());
  p.settings.path = std::string(kStorage) + "/settings.json";
  p.analytics.path = std::string(kStorage) + "/analytics.jsonl";
  p.edited.path = kEdited;
  off_t from = 0;
  p.settings.Changed(from);
  p.analytics.Changed(from);
  p.edited.Changed(from);
  p.last = emscripten_get_now() / 1000.0;
  emscripten_set_main_loop(Step, 0, 0);
}

}  // namespace
}  // namespace runner

extern "C" {

EMSCRIPTEN_KEEPALIVE void runner_web_start(int storageOk) {
  runner::Page& p = runner::ThePage();
  p.storageOk = storageOk != 0;
  if (!p.storageOk)
    runner_page_note(
        "This browser keeps no storage for the page: settings last until it is closed.");
  try {
    runner::Start(p);
  } catch (const std::exception& e) {
    runner::Say(std::string("runner: ") + e.what());
  }
}

EMSCRIPTEN_KEEPALIVE void runner_web_storage_failed() {
  runner::Page& p = runner::ThePage();
  if (p.storageFailSaid) return;
  p.storageFailSaid = true;
  runner_page_note(
      "The browser's storage is full or blocked: settings are kept until the page closes.");
}

// A level file the page was given (dropped or picked), already in `path`: 1 when the level reader
// takes it (it then waits at kDropped for the reload that plays it), else 0 with the reader's
// message said on the page.
EMSCRIPTEN_KEEPALIVE int runner_web_take_level(const char* path, const char* name) {
  game::LevelLayout layout;
  std::string error;
  const platform::ContentRoot content(runner::kContent);
  std::error_code ec;
  if (!game::ReadLevelFile(path, layout, error, &content)) {
    std::filesystem::remove(path, ec);
    // The reader names the file by where the page put it; the player knows it by its own name.
    for (size_t at = error.find(path); at != std::string::npos; at = error.find(path))
      error.replace(at, std::strlen(path), name);
    runner::Say(error);
    return 0;
  }
  std::filesystem::rename(path, runner::kDropped, ec);
  if (ec) {
    runner::Say(std::string("the level file cannot be kept: ") + ec.message());
    return 0;
  }
  return 1;
}

// The largest file the level reader takes: the page refuses larger ones before reading them.
EMSCRIPTEN_KEEPALIVE double runner_web_level_limit() {
  return static_cast<double>(game::LevelLimits::kMaxFileBytes);
}

// For the benchmark: frames run so far, and the work of one of the last kFrameTimes of them.
EMSCRIPTEN_KEEPALIVE double runner_web_frames() {
  return static_cast<double>(runner::ThePage().frames);
}
EMSCRIPTEN_KEEPALIVE double runner_web_frame_ms(int back) {
  const runner::Page& p = runner::ThePage();
  if (back < 0 || back >= runner::Page::kFrameTimes || back >= p.frames) return -1;
  return p.frameMs[(p.frames - 1 - back) % runner::Page::kFrameTimes];
}

// For tests: what the page shows, as JSON.
EMSCRIPTEN_KEEPALIVE const char* runner_web_state() {
  runner::Page& p = runner::ThePage();
  std::ostringstream s;
  s << "{";
  if (p.run) {
    platform::Host& h = p.run->GetHost();
    s << "\"scene\":\"" << h.ActiveScene().Name()
      << "\",\"paused\":" << (h.GetPauseControl().Paused() ? "true" : "false")
      << ",\"level\":" << h.Settings().GetInt(game::kPlayerLevelKey, 1)
      << ",\"uptime\":" << h.Uptime();
    if (const game::PlayerMove* m = game::PlayerMove::player.Get())
      s << ",\"balance\":" << m->balance << ",\"offset\":" << m->GetNode().LocalPosition().x;
  }
  s << "}";
  p.state = s.str();
  return p.state.c_str();
}

}  // extern "C"

int main() {
  runner::Page& p = runner::ThePage();
  char* query = runner_page_query();
  std::istringstream lines(query);
  std::free(query);
  std::string line;
  while (std::getline(lines, line)) {
    const size_t tab = line.find('\t');
    p.query[line.substr(0, tab)] = tab == std::string::npos ? "" : line.substr(tab + 1);
  }
  runner_storage_open(runner::kStorage);
  return 0;
}
