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
