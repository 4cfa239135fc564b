// Pause, progress and the sound switch in the shipped level 1, driven by scripted input through
// `runner sim` as a player's clicks, keys and window would drive them.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

#include "apps/runner/runner_app.h"
#include "game/editor/level_scene.h"
#include "game/flow/game_manager.h"
#include "game/register.h"
#include "game/runner/player_move.h"
#include "game/ui/level_progress.h"
#include "game/world/nature_controller.h"
#include "platform/audio/audio.h"
#include "platform/frame/host.h"
#include "platform/io/json_util.h"
#include "support/temp_dir.h"

namespace {

using platform::Json;

// On the 540x960 screen: the pause panel spans 54..486 x 192..768, its buttons 119..421 across.
constexpr const char* kResume = R"("x": 270, "y": 362)";
constexpr const char* kSound = R"("x": 270, "y": 575)";
constexpr const char* kMusic = R"("x": 270, "y": 682)";
constexpr const char* kPauseButton = R"("x": 433, "y": 120)";

class PauseSim : public ::testing::Test {
 protected:
  std::string File(const std::string& name) const { return (dir_.Path() / name).string(); }
  // Level 1 from a press at 0.5 s, the pointer then resting on the Resume button's spot so every
  // run's pointer ends in the same place, plus the case's own events.
  int Run(const std::string& events, double seconds, const std::string& tag,
          const std::string& settings = "settings.json") {
    dir_.Write(tag + ".input.json", std::string(R"({"screen": [540, 960], "events": [
                 {"t": 0.5, "pointer": "down", "x": 270, "y": 800}, {"t": 0.6, "pointer": "up"},
                 {"t": 0.9, "pointer": "move", )") +
                                        kResume + "}" + events + "]}");
    std::ostringstream out, err;
    std::ostringstream s;
    s << seconds;
    const int code =
        runner::RunnerMain({"sim", "--scene", "Level1", "--input", File(tag + ".input.json"),
                            "--seconds", s.str(), "--settings", File(settings), "--trace",
                            File(tag + ".trace.jsonl"), "--dump-state", File(tag + ".state.json")},
                           out, err);
    EXPECT_EQ(code, 0) << err.str();
    return code;
  }
  std::vector<Json> Trace(const std::string& tag) const {
    std::vector<Json> lines;
    std::istringstream in(dir_.Read(tag + ".trace.jsonl"));
    for (std::string line; std::getline(in, line);)
      lines.push_back(Json::parse(line));
    return lines;
  }
  Json State(const std::string& tag) const { return Json::parse(dir_.Read(tag + ".state.json")); }
  static const Json& ObjectAt(const Json& state, const std::string& path) {
    for (const Json& o : state["objects"])
      if (o["path"] == path) return o;
    static const Json none;
    ADD_FAILURE() << "no " << path;
    return none;
  }
  static Json FieldsOf(const Json& state, const std::string& path, const std::string& type) {
    for (const Json& b : ObjectAt(state, path)["behaviours"])
      if (b["type"] == type) return b["fields"];
    ADD_FAILURE() << "no " << type << " on " << path;
    return {};
  }
  // "pause focus-lost", "resume menu", ... in order.
  std::vector<std::string> Pauses(const std::string& tag) const {
    std::vector<std::string> seen;
    for (const Json& e : Trace(tag))
      if (e["event"] == "pause")
        seen.push_back((e["paused"] ? "pause " : "resume ") + e["reason"].get<std::string>());
    return seen;
  }

  testsupport::TempDir dir_{"pause-sim-test"};
};

Json WithoutTime(Json state) {
  state.erase("time");
  return state;
}

TEST_F(PauseSim, PauseStopsTimeAndResumeContinuesExactly) {
  // Escape at 2.0 s (frame 120, the last that runs), the Resume button released at 4.1 s (frame
  // 246, still paused): 126 frames, 2.1 s, of no game time.
  const std::string pause = R"(, {"t": 2.0, "key": "escape", "action": "down"},
                                 {"t": 2.05, "key": "escape", "action": "up"})";
  const std::string resume = std::string(R"(, {"t": 4.0, "pointer": "down", )") + kResume +
                             R"(}, {"t": 4.1, "pointer": "up"})";
  ASSERT_EQ(Run("", 2.0, "unpaused-2"), 0);
  ASSERT_EQ(Run("", 6.0, "unpaused-6"), 0);
  ASSERT_EQ(Run(pause, 3.5, "mid-pause"), 0);
  ASSERT_EQ(Run(pause + resume, 8.1, "resumed"), 0);

  // Mid-pause the clock, the character and everything else stand where they stood at 2.0 s,
  // but for the pause panel on screen.
  const Json mid = State("mid-pause"), at2 = State("unpaused-2");
  EXPECT_EQ(mid["time"], 2.0);
  EXPECT_EQ(ObjectAt(mid, "PlayerRoot")["position"], ObjectAt(at2, "PlayerRoot")["position"]);
  EXPECT_EQ(ObjectAt(mid, "Canvas/PausePanel")["active"], true);
  EXPECT_EQ(FieldsOf(mid, "Canvas", "PauseMenu")["paused"], true);
  EXPECT_EQ(Pauses("mid-pause"), std::vector<std::string>{"pause key"});
  // Resumed, the run at 8.1 s is the run at 6 s: the whole state, object by object.
  const Json resumed = State("resumed"), at6 = State("unpaused-6");
  EXPECT_EQ(resumed["time"], 6.0);
  ASSERT_EQ(resumed["objects"].size(), at6["objects"].size());
  for (size_t i = 0; i < at6["objects"].size(); ++i)
    EXPECT_EQ(resumed["objects"][i], at6["objects"][i]) << at6["objects"][i]["path"];
  EXPECT_EQ(WithoutTime(resumed), WithoutTime(at6));
  EXPECT_EQ(Pauses("resumed"), (std::vector<std::string>{"pause key", "resume menu"}));
}

TEST_F(PauseSim, ASequenceWaitsOutOnlyGameTime) {
  // Paused by the pause button at 1.5 s; the win is called at 2.0 s while paused, and its panel
  // comes one second of game time later: one second after the resume key at 5.0 s.
  ASSERT_EQ(Run(std::string(R"(, {"t": 1.5, "pointer": "down", )") + kPauseButton +
                    R"(}, {"t": 1.55, "pointer": "up"},
                    {"t": 2.0, "call": "GameManager.Win"},
                    {"t": 5.0, "key": "escape", "action": "down"})",
                8, "win-while-paused"),
            0);
  double winPanelAt = -1, frame = -1;
  for (const Json& e : Trace("win-while-paused"))
    if (e["event"] == "active" && e["object"] == "Canvas/WinPanel" && e["active"]) {
      winPanelAt = e["time"];
      frame = e["frame"];
    }
  EXPECT_EQ(Pauses("win-while-paused"), (std::vector<std::string>{"pause menu", "resume key"}));
  // The game clock stood at 1.55 s from the press's release to the resume key.
  EXPECT_NEAR(winPanelAt, 1.55 + 1.0, 1.0 / 60 + 1e-9);
  EXPECT_NEAR(frame, 6.0 * 60, 2);
}

TEST_F(PauseSim, AFocusLossOrMinimisingPausesAPlayedLevelOnlyAndNothingResumesIt) {
  struct Case {
    const char* name;
    std::string events;
    std::vector<std::string> pauses;
  };
  const std::vector<Case> cases = {
      {"focus-lost",
       R"(, {"t": 2, "window": "focus-lost"}, {"t": 3, "window": "focus-gained"})",
       {"pause focus-lost"}},
      {"minimised",
       R"(, {"t": 2, "window": "minimised"}, {"t": 3, "window": "restored"})",
       {"pause minimised"}},
      // The outcome's panel has replaced the in-game interface: nothing left to pause.
      {"after-the-outcome",
       R"(, {"t": 1, "call": "GameManager.Win"}, {"t": 3, "window": "focus-lost"})",
       {}},
  };
  for (const Case& c : cases) {
    ASSERT_EQ(Run(c.events, 5, c.name), 0) << c.name;
    EXPECT_EQ(Pauses(c.name), c.pauses) << c.name;
    const double time = State(c.name)["time"];
    if (c.pauses.empty())
      EXPECT_DOUBLE_EQ(time, 5.0) << c.name;
    else
      EXPECT_DOUBLE_EQ(time, 2.0) << c.name;  // paused from the frame after 2 s, to the end
  }
}

TEST_F(PauseSim, TheBootSceneIgnoresAFocusLoss) {
  dir_.Write("boot.input.json", R"({"events": [{"t": 0, "window": "focus-lost"}]})");
  std::ostringstream out, err;
  ASSERT_EQ(runner::RunnerMain({"sim", "--input", File("boot.input.json"), "--seconds", "1",
                                "--settings", File("settings.json"), "--dump-state",
                                File("boot.state.json"), "--trace", File("boot.trace.jsonl")},
                               out, err),
            0)
      << err.str();
  const Json state = State("boot");
  EXPECT_EQ(state["scene"], "Level1");
  EXPECT_DOUBLE_EQ(state["time"].get<double>(), 1.0);
  EXPECT_TRUE(Pauses("boot").empty());
}

TEST_F(PauseSim, TheSoundSettingSurvivesARestartOfTheProgram) {
  const std::string toggle = std::string(R"(, {"t": 1, "key": "escape", "action": "down"},
      {"t": 1.5, "pointer": "down", )") +
                             kSound + R"(}, {"t": 1.6, "pointer": "up"})";
  ASSERT_EQ(Run(toggle, 2, "first"), 0);
  EXPECT_EQ(Json::parse(dir_.Read("settings.json"))["SoundOn"], 0);
  auto soundEvents = [&](const std::string& tag) {
    std::vector<bool> on;
    for (const Json& e : Trace(tag))
      if (e["event"] == "soundOn") on.push_back(e["on"]);
    return on;
  };
  EXPECT_EQ(soundEvents("first"), std::vector<bool>{false});
  // The next start reads it before the level plays a sound; the panel says so.
  ASSERT_EQ(Run("", 1, "second"), 0);
  EXPECT_EQ(soundEvents("second"), std::vector<bool>{false});
  const Json second = State("second");
  EXPECT_EQ(FieldsOf(second, "Canvas", "PauseMenu")["soundOn"], false);
  EXPECT_EQ(FieldsOf(second, "Canvas/PausePanel/SoundButton/Label", "TextLabel")["text"],
            "Sound: off");
  // Switched on again, it stays on.
  ASSERT_EQ(Run(toggle, 2, "third"), 0);
  EXPECT_EQ(Json::parse(dir_.Read("settings.json"))["SoundOn"], 1);
  EXPECT_EQ(soundEvents("third"), (std::vector<bool>{false, true}));
}

TEST_F(PauseSim, TheMusicSwitchStopsAndStartsTheLoopAndSurvivesARestartOfTheProgram) {
  const std::string toggle = std::string(R"(, {"t": 1, "key": "escape", "action": "down"},
      {"t": 1.5, "pointer": "down", )") +
                             kMusic + R"(}, {"t": 1.6, "pointer": "up"})";
  // "start" or "stop", in order.
  auto music = [&](const std::string& tag) {
    std::vector<std::string> seen;
    for (const Json& e : Trace(tag))
      if (e["event"] == "music") {
        seen.push_back(e.contains("stopped") ? "stop" : "start");
        if (seen.back() == "start") {
          EXPECT_EQ(e["healthy"], "music_healthy") << tag;
        }
      }
    return seen;
  };
  ASSERT_EQ(Run(toggle, 2, "first"), 0);
  const Json settings = Json::parse(dir_.Read("settings.json"));
  EXPECT_EQ(settings["MusicOn"], 0);
  EXPECT_FALSE(settings.contains("SoundOn")) << "the sound switch is another";
  EXPECT_EQ(music("first"), (std::vector<std::string>{"start", "stop"}));
  EXPECT_EQ(FieldsOf(State("first"), "Canvas", "BackgroundMusic")["playing"], false);
  // The next start reads it before the level's music begins; the panel says so.
  ASSERT_EQ(Run("", 1, "second"), 0);
  EXPECT_TRUE(music("second").empty());
  const Json second = State("second");
  EXPECT_EQ(FieldsOf(second, "Canvas", "PauseMenu")["musicOn"], false);
  EXPECT_EQ(FieldsOf(second, "Canvas", "PauseMenu")["soundOn"], true);
  EXPECT_EQ(FieldsOf(second, "Canvas/PausePanel/MusicButton/Label", "TextLabel")["text"],
            "Music: off");
  // Switched on again, it plays at once, paused or not, and stays on.
  ASSERT_EQ(Run(toggle, 2, "third"), 0);
  EXPECT_EQ(Json::parse(dir_.Read("settings.json"))["MusicOn"], 1);
  EXPECT_EQ(music("third"), std::vector<std::string>{"start"});
  EXPECT_EQ(FieldsOf(State("third"), "Canvas", "BackgroundMusic")["playing"], true);
}

TEST_F(PauseSim, ADamagedSoundSettingIsReportedAndSoundStaysOn) {
  dir_.Write("damaged.json", R"({"SoundOn": 7})");
  ASSERT_EQ(Run("", 1, "damaged", "damaged.json"), 0);
  bool warned = false;
  for (const Json& e : Trace("damaged"))
    if (e["event"] == "warning" &&
        e["text"].get<std::string>().find("SoundOn") != std::string::npos)
      warned = true;
  EXPECT_TRUE(warned);
  EXPECT_EQ(FieldsOf(State("damaged"), "Canvas", "PauseMenu")["soundOn"], true);
}

// Level 1 on a host of its own, with its own settings file, from the first frame; with the shipped
// scripted winning run as its input when `scripted`.
struct Level1Host {
  Level1Host(const char* name, bool scripted) : dir(name) {
    platform::HostConfig config;
    config.contentDir = RUNNER_CONTENT_DIR;
    config.documentKinds = {game::LevelDocumentKind()};
    config.settingsFile = dir.Path() / "settings.json";
    config.startScene = "Level1";
    config.checkAllScenes = false;
    host = std::make_unique<platform::Host>(config);
    game::RegisterBehaviours(host->Types());
    host->GetLog().SetDebugOut({});
    if (scripted) {
      if (!platform::InputTimeline::Load(std::string(RUNNER_CONTENT_DIR) + "/inputs/Level1Run.json",
                                         timeline, error))
        return;
      host->SetTimeline(&timeline);
    }
    started = host->Start(error);
  }
  testsupport::TempDir dir;
  platform::InputTimeline timeline;
  std::unique_ptr<platform::Host> host;
  std::string error;
  bool started = false;
};

// The progress bar, frame by frame over level 1's shipped scripted run to the finish.
TEST(LevelProgressRun, RisesMonotonicallyFromZeroToOneAndShowsTheLevel) {
  Level1Host run("progress-test", true);
  ASSERT_TRUE(run.started) << run.error;
  platform::Host& h = *run.host;
  float last = -1;
  int rises = 0;
  for (int f = 0; f < 60 * 60; ++f) {
    h.RunFrame(1.0 / 60);
    game::GameManager* gm = game::GameManager::gm.Get();
    if (gm && gm->Settled()) break;
    const platform::SceneObject* o = h.ActiveScene().FindObject("Canvas/InGamePanel/Progress");
    ASSERT_NE(o, nullptr);
    const game::LevelProgress* p = o->GetBehaviour<game::LevelProgress>();
    ASSERT_NE(p, nullptr);
    if (last < 0) {
      EXPECT_EQ(p->Progress(), 0.0f);
      EXPECT_EQ(p->label->text, "Level 1");
    }
    ASSERT_GE(p->Progress(), last) << "frame " << f;
    rises += p->Progress() > last;
    last = p->Progress();
    EXPECT_EQ(p->fill->fillAmount, last);
  }
  EXPECT_EQ(last, 1.0f);
  EXPECT_GT(rises, 1000);  // it rises frame by frame, not in a jump at the end
}

// The panels come in over 0.3 s, the pause panel too while the game stands still; a button held
// down is pressed until let go.
TEST(PanelsRun, ComeInWithAScaleAndAFadeAndAHeldButtonIsPressed) {
  Level1Host run("panels-test", false);
  ASSERT_TRUE(run.started) << run.error;
  platform::Host& h = *run.host;
  h.GetInput().SetScreenSize(540, 960);
  h.RunFrame(1.0 / 60);
  struct Case {
    const char* panel;
    std::function<void()> show;
  };
  const Case cases[] = {
      {"Canvas/PausePanel",
       [&] {
         // A click on the pause button, released in this frame.
         const platform::Rect r = h.ActiveScene()
                                      .FindObject("Canvas/InGamePanel/PauseButton")
                                      ->GetBehaviour<platform::Button>()
                                      ->ScreenRect(540, 960);
         h.GetInput().PointerDown(r.x + r.width / 2, r.y + r.height / 2);
         h.RunFrame(1.0 / 60);
         h.GetInput().PointerUp();
         h.RunFrame(1.0 / 60);
       }},
      {"Canvas/WinPanel",
       [&] {
         h.GetPauseControl().Resume(platform::PauseControl::Reason::kMenu);
         game::GameManager::gm->Win();
         // The panel comes a second after the win.
         for (int f = 0; f < 120 && !h.ActiveScene().FindObject("Canvas/WinPanel")->ActiveSelf();
              ++f)
           h.RunFrame(1.0 / 60);
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.panel);
    c.show();
    platform::SceneObject* panel = h.ActiveScene().FindObject(c.panel);
    ASSERT_NE(panel, nullptr);
    ASSERT_TRUE(panel->ActiveSelf());
    const auto* appear = panel->GetBehaviour<platform::PanelAppear>();
    ASSERT_NE(appear, nullptr);
    const double clock = h.Clock().now;
    // Frames after the one it showed in: 0, 0.15 s and 0.3 s of them.
    int run = 0;
    for (const auto& [frames, opacity, scale] :
         {std::tuple{0, 0.0f, 0.85f}, std::tuple{9, 0.875f, 0.98125f},
          std::tuple{18, 1.0f, 1.0f}}) {
      for (; run < frames; ++run)
        h.RunFrame(1.0 / 60);
      EXPECT_NEAR(appear->Opacity(), opacity, 1e-4f) << frames;
      EXPECT_NEAR(panel->GetNode().LocalScale().x, scale, 1e-4f) << frames;
      EXPECT_NEAR(panel->GetNode().LocalScale().y, scale, 1e-4f) << frames;
    }
    if (std::string(c.panel) == "Canvas/PausePanel") {
      EXPECT_EQ(h.Clock().now, clock) << "it came in while the game stood still";
    }
  }
  // A press on Continue holds it pressed until the pointer lets go.
  const platform::Button* cont = h.ActiveScene()
                                     .FindObject("Canvas/WinPanel/ContinueButton")
                                     ->GetBehaviour<platform::Button>();
  ASSERT_NE(cont, nullptr);
  EXPECT_FALSE(cont->Pressed());
  const platform::Rect r = cont->ScreenRect(540, 960);
  h.GetInput().PointerDown(r.x + r.width / 2, r.y + r.height / 2);
  h.RunFrame(1.0 / 60);
  EXPECT_TRUE(cont->Pressed());
  h.RunFrame(1.0 / 60);
  EXPECT_TRUE(cont->Pressed()) << "held";
}

// The music over level 1's shipped scripted run, as the headless output hears it.
TEST(LevelMusicRun, LoopsFromTheStartUnderTheEffectsAndFollowsTheWorldsMood) {
  Level1Host run("music-test", true);
  ASSERT_TRUE(run.started) << run.error;
  platform::Host& h = *run.host;
  h.RunFrame(1.0 / 60);
  const auto* out = dynamic_cast<platform::RecordingAudioOutput*>(
      h.ActiveScene().GetServices().Find<platform::AudioOutput>());
  ASSERT_NE(out, nullptr);
  const auto& music = out->GetMusic();
  ASSERT_TRUE(music.playing) << "not from the level's first frame";
  EXPECT_EQ(music.healthy, "sounds/music_healthy.wav");
  EXPECT_EQ(music.polluted, "sounds/music_polluted.wav");
  const game::PlayerMove* player = game::PlayerMove::player.Get();
  ASSERT_TRUE(player && player->sound.Get());
  EXPECT_GT(music.volume, 0);
  EXPECT_LE(music.volume, 0.5f * player->sound->volume) << "the effects stand out over it";

  bool rose = false, fell = false;
  float last = music.mood;
  const game::NatureController* nature = game::NatureController::shared.Get();
  ASSERT_NE(nature, nullptr);
  for (int f = 0; f < 60 * 60; ++f) {
    // The world's own one-second change, frame by frame: the layers crossfade with the colours
    // (a frame behind them, as the world's tweens run after the frame's behaviours).
    const float world = nature->startVal;
    h.RunFrame(1.0 / 60);
    game::GameManager* gm = game::GameManager::gm.Get();
    if (gm && gm->Settled()) break;
    ASSERT_EQ(music.mood, world) << "frame " << f;
    rose |= music.mood > last;
    fell |= music.mood < last;
    last = music.mood;
  }
  EXPECT_TRUE(rose && fell) << "the run collects both kinds";
  EXPECT_GT(music.moodChanges, 60u) << "it glides, not jumps";
  EXPECT_EQ(music.starts, 1u) << "one loop for the whole level";
  EXPECT_TRUE(music.playing);
}

}  // namespace
