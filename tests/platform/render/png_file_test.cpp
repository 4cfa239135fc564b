#include "platform/render/png_file.h"

#include <gtest/gtest.h>
#include <stb/stb_image.h>

#include <filesystem>
#include <string>
#include <vector>

#include "support/temp_dir.h"

namespace {

// RGBA rows, top row first, come back from the file as they went in, made opaque.
TEST(PngFile, TheRowsComeBackInOrderAndOpaque) {
  testsupport::TempDir dir("png-file");
  constexpr int kWidth = 3, kHeight = 2;
  std::vector<uint8_t> rgba;
  for (int i = 0; i < kWidth * kHeight; ++i)
    rgba.insert(rgba.end(), {uint8_t(40 * i), uint8_t(255 - 30 * i), uint8_t(i), uint8_t(7 * i)});
  const std::vector<uint8_t> sent = rgba;
  const std::filesystem::path file = dir.Path() / "picture.png";
  testsupport::WriteFile(file, "an older picture");
  std::string error;
  ASSERT_TRUE(platform::WritePngFile(file, kWidth, kHeight, rgba, error)) << error;
  int w = 0, h = 0, n = 0;
  unsigned char* back = stbi_load(file.c_str(), &w, &h, &n, 4);
  ASSERT_NE(back, nullptr) << "replaced by a PNG";
  ASSERT_EQ(w, kWidth);
  ASSERT_EQ(h, kHeight);
  for (size_t i = 0; i < sent.size(); ++i)
    EXPECT_EQ(back[i], i % 4 == 3 ? 255 : sent[i]) << "byte " << i;
  stbi_image_free(back);
}

TEST(PngFile, AMissingFolderOrAWrongSizeWritesNothingAndSaysWhy) {
  testsupport::TempDir dir("png-file");
  std::vector<uint8_t> rgba(4 * 4 * 4, 200);
  std::string error;
  const std::filesystem::path lost = dir.Path() / "no-such-folder" / "picture.png";
  EXPECT_FALSE(platform::WritePngFile(lost, 4, 4, rgba, error));
  EXPECT_NE(error.find("its folder " + lost.parent_path().string() + " does not exist"),
            std::string::npos)
      << error;
  EXPECT_FALSE(std::filesystem::exists(lost.parent_path()));
  const std::filesystem::path file = dir.Path() / "picture.png";
  EXPECT_FALSE(platform::WritePngFile(file, 4, 5, rgba, error));
  EXPECT_NE(error.find("nothing to write at 4x5"), std::string::npos) << error;
  EXPECT_FALSE(platform::WritePngFile(file, 0, 4, rgba, error));
  EXPECT_FALSE(std::filesystem::exists(file));
}

}  // namespace
