#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "platform/scene/build_list.h"

namespace {

class BuildListTest : public ::testing::Test {
 protected:
  void SetUp() override {
    root_ = std::filesystem::temp_directory_path() /
            ("build_list_test_" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
    std::filesystem::remove_all(root_);
    std::filesystem::create_directories(root_ / "scenes");
    for (const char* s : {"Boot", "Level1", "Level2"}) std::ofstream(root_ / "scenes" / (std::string(s) + ".json")) << "{}";
  }
  void TearDown() override { std::filesystem::remove_all(root_); }
  bool Load(const std::string& text, host::BuildList& list, std::string& error) {
    std::ofstream(root_ / "build.json") << text;
    return host::BuildList::Load(host::ContentRoot(root_), "build.json", list, error);
  }
  std::filesystem::path root_;
};

TEST_F(BuildListTest, NamesAreFileNamesWithoutFolderOrExtension) {
  host::BuildList list;
  std::string error;
  ASSERT_TRUE(Load(R"({"scenes": ["scenes/Boot.json", "scenes/Level1.json", "scenes/Level2.json"]})", list, error))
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
  for (const Case& c : {Case{R"({"scenes": []})", "empty"}, Case{R"({"scenes": ["scenes/Nope.json"]})", "no file"},
                        Case{R"({"scenes": ["scenes/Boot.json", "scenes/../scenes/Boot.json"]})", "leaves content/"},
                        Case{R"({"scenes": ["scenes/Boot.json", "scenes/Boot.json"]})", "a second scene named"},
                        Case{R"({"scenes": [3]})", "expected a scene path"}, Case{R"({"list": []})", "expected"},
                        Case{R"({"scenes": [)", "not valid JSON"}}) {
    host::BuildList list;
    std::string error;
    EXPECT_FALSE(Load(c.text, list, error)) << c.text;
    EXPECT_NE(error.find(c.reason), std::string::npos) << c.text << " -> " << error;
  }
}

}  // namespace
