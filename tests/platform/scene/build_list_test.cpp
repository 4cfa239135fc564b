#include <gtest/gtest.h>

#include "platform/scene/build_list.h"
#include "support/temp_dir.h"

namespace {

class BuildListTest : public ::testing::Test {
 protected:
  void SetUp() override {
    for (const char* s : {"Boot", "Level1", "Level2"})
      dir_.Write(std::string("scenes/") + s + ".json", "{}");
  }
  bool Load(const std::string& text, platform::BuildList& list, std::string& error) {
    dir_.Write("build.json", text);
    return platform::BuildList::Load(platform::ContentRoot(dir_.Path()), "build.json", list, error);
  }
  testsupport::TempDir dir_{"build-list-test"};
};

TEST_F(BuildListTest, NamesAreFileNamesWithoutFolderOrExtension) {
  platform::BuildList list;
  std::string error;
  ASSERT_TRUE(
      Load(R"({"scenes": ["scenes/Boot.json", "scenes/Level1.json", "scenes/Level2.json"]})", list,
           error))
      << error;
  EXPECT_EQ(list.Count(), 3);
  EXPECT_EQ(list.Name(0), "Boot");
  EXPECT_EQ(list.Name(2), "Level2");
  EXPECT_EQ(list.Path(1), "scenes/Level1.json");
  EXPECT_EQ(list.IndexOf("Level1"), 1);
  EXPECT_EQ(list.IndexOf("Level9"), -1);
  EXPECT_EQ(list.Name(3), "");
  EXPECT_EQ(list.Name(-1), "");
}

TEST_F(BuildListTest, RefusesBadLists) {
  struct Case {
    const char* text;
    const char* reason;
  };
  for (const Case& c :
       {Case{R"({"scenes": []})", "empty"}, Case{R"({"scenes": ["scenes/Nope.json"]})", "no file"},
        Case{R"({"scenes": ["scenes/Boot.json", "scenes/../scenes/Boot.json"]})",
             "leaves content/"},
        Case{R"({"scenes": ["scenes/Boot.json", "scenes/Boot.json"]})", "a second scene named"},
        Case{R"({"scenes": [3]})", "expected a scene path"}, Case{R"({"list": []})", "expected"},
        Case{R"({"scenes": [)", "not valid JSON"}}) {
    platform::BuildList list;
    std::string error;
    EXPECT_FALSE(Load(c.text, list, error)) << c.text;
    EXPECT_NE(error.find(c.reason), std::string::npos) << c.text << " -> " << error;
  }
}

}  // namespace

namespace {

// Content paths are checked by their letters, with the file system asked only about links: a
// link that stays inside the folder is followed, one that leaves it is refused, whether it is
// the file or a folder on the way.
TEST(ContentRootTest, FollowsLinksInsideAndRefusesLinksOut) {
  if (!testsupport::kNativeFiles) GTEST_SKIP() << "no symbolic links in this file system";
  testsupport::TempDir outside("content-root-outside");
  outside.Write("secret.json", "{}");
  testsupport::TempDir dir("content-root");
  dir.Write("content/scenes/Boot.json", "{}");
  namespace fs = std::filesystem;
  fs::create_directory_symlink(outside.Path(), dir / "content/away");
  fs::create_symlink(outside / "secret.json", dir / "content/scenes/Secret.json");
  fs::create_symlink(dir / "content/scenes/Boot.json", dir / "content/scenes/Alias.json");
  fs::create_directory_symlink(dir / "content/scenes", dir / "content/again");
  const platform::ContentRoot root(dir / "content");
  struct Case {
    const char* path;
    const char* error;  // "" when it resolves
  };
  for (int pass = 0; pass < 2; ++pass) {  // the second time from what the first learnt
    for (const Case& c : {Case{"scenes/Boot.json", ""}, Case{"scenes/./Boot.json", ""},
                          Case{"scenes/Alias.json", ""}, Case{"again/Boot.json", ""},
                          Case{"away/secret.json", "leaves content/"},
                          Case{"scenes/Secret.json", "leaves content/"},
                          Case{"scenes/../../x.json", "leaves content/"},
                          Case{"/etc/passwd", "relative to content/"},
                          Case{"scenes/None.json", "no file content/scenes/None.json"},
                          Case{"scenes", "not a regular file"}}) {
      fs::path out;
      std::string error;
      const bool ok = root.Resolve(c.path, out, error);
      EXPECT_EQ(ok, *c.error == 0) << c.path << ": " << error;
      if (ok)
        EXPECT_EQ(testsupport::ReadFile(out), "{}") << c.path;
      else
        EXPECT_NE(error.find(c.error), std::string::npos) << c.path << " -> " << error;
    }
  }
}

}  // namespace
