// Every reader of outside data against the same hostile files: special files, runaway sizes and
// nesting no stack survives. Each must refuse at once with a message naming what is wrong; none
// may block, crash or take the memory.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "game/editor/level_file.h"
#include "game/editor/level_scene.h"
#include "game/register.h"
#include "platform/audio/audio.h"
#include "platform/compute/compute_shader.h"
#include "platform/frame/host.h"
#include "platform/input/timeline.h"
#include "platform/io/atomic_file.h"
#include "platform/io/json_util.h"
#include "platform/render/material.h"
#include "platform/render/sprite.h"
#include "platform/scene/build_list.h"
#include "platform/settings/settings_store.h"
#include "support/temp_dir.h"

namespace {

namespace fs = std::filesystem;

struct Outcome {
  bool ok = false;
  std::string message;  // as the player or designer reads it
};

// One reader as the game uses it: the file in, what it said out.
struct Reader {
  const char* name;
  const char* extension;
  bool json;           // a deep document is refused as too deep, not as some other format
  bool missingIsFine;  // no file yet is a first start, not an error
  std::function<Outcome(const fs::path&)> read;
};

Outcome Asset(const std::shared_ptr<const void>& asset, const std::string& error) {
  return {asset != nullptr, error};
}

std::vector<Reader> Readers() {
  return {
      {"scene", ".json", true, false,
       [](const fs::path& f) {
         platform::HostConfig config;
         config.contentDir = RUNNER_CONTENT_DIR;
         config.documentKinds = {game::LevelDocumentKind()};
         config.settingsFile = f.parent_path() / "hostile-settings.json";
         config.startScene = f.string();
         config.checkAllScenes = false;
         platform::Host h(config);
         game::RegisterBehaviours(h.Types());
         h.GetLog().SetDebugOut({});
         std::string error;
         const bool ok = h.Start(error);
         return Outcome{ok, error};
       }},
      {"level", ".json", true, false,
       [](const fs::path& f) {
         game::LevelLayout layout;
         std::string error;
         return Outcome{game::ReadLevelFile(f, layout, error), error};
       }},
      {"timeline", ".json", true, false,
       [](const fs::path& f) {
         platform::InputTimeline t;
         std::string error;
         return Outcome{platform::InputTimeline::Load(f.string(), t, error), error};
       }},
      {"build list", ".json", true, false,
       [](const fs::path& f) {
         platform::BuildList list;
         std::string error;
         const bool ok = platform::BuildList::Load(platform::ContentRoot(f.parent_path()),
                                                   f.filename().string(), list, error);
         return Outcome{ok, error};
       }},
      {"settings", ".json", true, true,
       [](const fs::path& f) {
         std::string warnings;
         platform::SettingsStore store(f, [&](const std::string& w) { warnings += w + "\n"; });
         // A store that warned goes on with what it could read; the warning is the outcome.
         return Outcome{warnings.empty(), warnings};
       }},
      {"material", ".json", true, false,
       [](const fs::path& f) {
         std::string error;
         return Asset(platform::Material::Load(f.string(), "materials/Hostile.json", error), error);
       }},
      {"sprite", ".png", false, false,
       [](const fs::path& f) {
         std::string error;
         return Asset(platform::Sprite::Load(f.string(), "Hostile.png", error), error);
       }},
      {"sound", ".wav", false, false,
       [](const fs::path& f) {
         std::string error;
         return Asset(platform::AudioClip::Load(f.string(), "sounds/Hostile.wav", error), error);
       }},
      {"compute shader", ".comp", false, false,
       [](const fs::path& f) {
         std::string error;
         return Asset(platform::ComputeShader::Load(f.string(), "shaders/Hostile.comp", error),
                      error);
       }},
  };
}

// A hostile file made at `file`, and the words its refusal must hold (json: for a JSON reader).
struct Hostile {
  const char* name;
  std::function<void(const fs::path& file)> make;
  const char* words;      // alternatives are split by '|'
  const char* jsonWords;  // nullptr: the same as `words`
  bool special;           // not a regular file: whatever happens, it is left as it is
};

std::vector<Hostile> Hostiles() {
  return {
      {"a FIFO with no writer", [](const fs::path& f) { ASSERT_EQ(::mkfifo(f.c_str(), 0600), 0); },
       "a FIFO, not a regular file", nullptr, true},
      {"a folder", [](const fs::path& f) { fs::create_directories(f); },
       "a folder, not a regular file", nullptr, true},
      {"an endless device", [](const fs::path& f) { fs::create_symlink("/dev/zero", f); },
       // The build list's content folder refuses a link out of it before it looks further.
       "a character device, not a regular file|leaves content/", nullptr, true},
      {"a dangling link", [](const fs::path& f) { fs::create_symlink(f.string() + ".gone", f); },
       "", nullptr, true},
      {"a file past every size limit",
       [](const fs::path& f) {
         testsupport::WriteFile(f, "{}");
         fs::resize_file(f, platform::kMaxReadBytes + 1);  // sparse: nothing is written
       },
       "bytes, over the limit of", nullptr, false},
      {"nesting 100000 deep",
       [](const fs::path& f) {
         testsupport::WriteFile(
             f, "{\"SoundOn\": " + std::string(100000, '[') + std::string(100000, ']') + "}");
       },
       "", "nested deeper than 256 levels at line 1, column 268", false},
  };
}

// Opens the FIFO's other end now and then, so a reader that blocks in open is let go and shows
// up as slow instead of hanging the whole test run.
class FifoRelease {
 public:
  explicit FifoRelease(const fs::path& fifo) {
    thread_ = std::thread([this, fifo] {
      const auto start = std::chrono::steady_clock::now();
      while (!done_ && std::chrono::steady_clock::now() - start < std::chrono::seconds(30)) {
        std::this_thread::sleep_for(std::chrono::milliseconds(500));
        const int fd = ::open(fifo.c_str(), O_WRONLY | O_NONBLOCK);
        if (fd >= 0) ::close(fd);
      }
    });
  }
  ~FifoRelease() {
    done_ = true;
    thread_.join();
  }

 private:
  std::atomic<bool> done_{false};
  std::thread thread_;
};

TEST(HostileFiles, EveryReaderRefusesSpecialHugeAndDeepFilesAtOnceSayingWhy) {
  for (const Reader& reader : Readers()) {
    for (const Hostile& hostile : Hostiles()) {
      SCOPED_TRACE(std::string(reader.name) + ", " + hostile.name);
      testsupport::TempDir dir("hostile");
      const fs::path file = dir / (std::string("Hostile") + reader.extension);
      hostile.make(file);
      const fs::file_status before = fs::symlink_status(file);
      const bool missing = !fs::exists(file);

      Outcome out;
      const auto start = std::chrono::steady_clock::now();
      {
        FifoRelease release(file);
        out = reader.read(file);
      }
      const double seconds =
          std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();

      EXPECT_LT(seconds, 5.0) << "a reader waited on the file or read it to its end";
      // A special file is never moved, replaced or written to; a damaged regular one may be set
      // aside, as the settings do.
      if (hostile.special) {
        EXPECT_EQ(fs::symlink_status(file).type(), before.type());
      }
      if (reader.missingIsFine && missing) {
        EXPECT_TRUE(out.ok) << out.message;
        continue;
      }
      EXPECT_FALSE(out.ok) << out.message;
      const std::string words =
          reader.json && hostile.jsonWords ? hostile.jsonWords : hostile.words;
      bool said = false;
      for (size_t from = 0; !said && from <= words.size();) {
        const size_t bar = std::min(words.find('|', from), words.size());
        said = out.message.find(words.substr(from, bar - from)) != std::string::npos;
        from = bar + 1;
      }
      EXPECT_TRUE(said) << "expected " << words << " in: " << out.message;
      EXPECT_LT(out.message.size(), 2000u) << "the message carries none of the hostile value";
    }
  }
}

// A sprite is a whole PNG: a picture cut short or damaged inside is refused, not measured from
// its header alone.
TEST(HostileFiles, ASpriteMustBeAWholeSoundPng) {
  const fs::path leaf = fs::path(RUNNER_CONTENT_DIR) / "templates/world/sprites/Leaf.png";
  const std::string good = testsupport::ReadFile(leaf);
  ASSERT_GT(good.size(), 100u);
  struct Case {
    const char* what;
    std::function<std::string(std::string)> edit;
    const char* words;
  };
  const Case cases[] = {
      {"the shipped picture", [](std::string s) { return s; }, nullptr},
      {"cut after its header", [](std::string s) { return s.substr(0, 40); }, "cut short"},
      {"cut before its end marker", [](std::string s) { return s.substr(0, s.size() - 12); },
       "no end marker"},
      {"one byte of image data changed",
       [](std::string s) {
         const size_t data = s.find("IDAT");
         s[data + 20] = static_cast<char>(s[data + 20] ^ 0x5A);
         return s;
       },
       "checksum of its IDAT chunk"},
      {"not a PNG at all", [](std::string) { return std::string("GIF89a not a png"); },
       "no PNG signature"},
  };
  testsupport::TempDir dir("sprite");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    dir.Write("Leaf.png", c.edit(good));
    std::string error;
    auto sprite = platform::Sprite::Load((dir / "Leaf.png").string(), "Leaf.png", error);
    if (!c.words) {
      ASSERT_NE(sprite, nullptr) << error;
      EXPECT_GT(sprite->width, 0);
      continue;
    }
    EXPECT_EQ(sprite, nullptr);
    EXPECT_NE(error.find(c.words), std::string::npos) << error;
  }
}

// Objects nest to a documented depth, through children and templates alike, and the refusal
// names where the chain goes too deep; a long chain costs memory in proportion to its length.
TEST(HostileFiles, ObjectsNestingBeyondTheLimitAreRefusedWhereTheyGoTooDeep) {
  testsupport::TempDir dir("nesting");
  auto chain = [](int depth) {
    std::string text = "{\"objects\": [";
    for (int i = 0; i < depth; ++i)
      text += std::string(i ? ", \"children\": [" : "") + "{\"name\": \"o\"";
    for (int i = 0; i < depth; ++i)
      text += i + 1 < depth ? "}]" : "}";
    return text + "]}";
  };
  auto start = [&](const std::string& text, std::string& error) {
    dir.Write("Deep.json", text);
    platform::HostConfig config;
    config.contentDir = RUNNER_CONTENT_DIR;
    config.documentKinds = {game::LevelDocumentKind()};
    config.settingsFile = dir / "settings.json";
    config.startScene = (dir / "Deep.json").string();
    config.checkAllScenes = false;
    platform::Host h(config);
    game::RegisterBehaviours(h.Types());
    h.GetLog().SetDebugOut({});
    return h.Start(error);
  };
  std::string error;
  EXPECT_TRUE(start(chain(platform::kMaxObjectDepth), error)) << error;
  // One level more is just within the JSON limit, so the scene reader itself must refuse it.
  static_assert(2 * (platform::kMaxObjectDepth + 1) + 1 < platform::kMaxJsonDepth);
  EXPECT_FALSE(start(chain(platform::kMaxObjectDepth + 1), error));
  std::string at = "/objects/0";
  for (int i = 0; i < platform::kMaxObjectDepth; ++i)
    at += "/children/0";
  EXPECT_NE(error.find("at " + at + ": objects nest deeper than 64 levels"), std::string::npos)
      << error;
  // Far deeper chains stop at the JSON limit before any object is made.
  EXPECT_FALSE(start(chain(50000), error));
  EXPECT_NE(error.find("nested deeper than 256 levels"), std::string::npos) << error;
}

}  // namespace
