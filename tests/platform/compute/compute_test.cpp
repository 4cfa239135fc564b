// The headless compute layer: shader files and their kernels, render textures and the pool of
// temporaries, copies, and the CPU device running a registered twin over whole thread groups.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/compute/compute_device.h"

namespace platform {
namespace {

// Appended to the shader texts below, since Parse refuses a file that does not declare this group
// size.
constexpr const char* kGroup = "layout(local_size_x = 8, local_size_y = 8, local_size_z = 1) in;\n";

TEST(ComputeShader, ReadsItsKernelsInFileOrder) {
  ComputeShader s;
  std::string error;
  ASSERT_TRUE(ComputeShader::Parse(std::string("#version 430 core\n#pragma kernel CSMain\n") +
                                       " # pragma kernel Second \n" + kGroup,
                                   s, error))
      << error;
  EXPECT_EQ(s.Kernels(), (std::vector<std::string>{"CSMain", "Second"}));
  EXPECT_EQ(s.FindKernel("Second"), 1);
  EXPECT_EQ(s.FindKernel("Missing"), -1);
}

TEST(ComputeShader, RefusesFilesTheBackendsWouldDisagreeOn) {
  struct Case {
    std::string text, reason;
  } cases[] = {
      {std::string("void main() {}\n") + kGroup, "declares no kernel"},
      {std::string("#pragma kernel A\n#pragma kernel A\n") + kGroup,
       "line 2: kernel 'A' declared twice"},
      {std::string("#pragma kernel\n") + kGroup, "line 1: '#pragma kernel' needs one kernel name"},
      {"#pragma kernel A\nlayout(local_size_x = 16, local_size_y = 16, local_size_z = 1) in;\n",
       "thread groups of 8 x 8 x 1"},
      {"#pragma kernel A\n", "thread groups of 8 x 8 x 1"},
  };
  for (const Case& c : cases) {
    ComputeShader s;
    std::string error;
    EXPECT_FALSE(ComputeShader::Parse(c.text, s, error)) << c.text;
    EXPECT_NE(error.find(c.reason), std::string::npos) << error;
  }
}

TEST(RenderTexture, RefusesSizesOutsideItsRange) {
  // Constructing with a bad size is allowed; it is Create that refuses. The rows cover zero, a
  // negative side and one texel past the maximum.
  for (auto [w, h] : {std::pair{0, 8}, {8, -1}, {RenderTexture::kMaxSide + 1, 8}}) {
    RenderTexture t({w, h});
    std::string error;
    EXPECT_FALSE(t.Create(error));
    EXPECT_NE(error.find("sides of 1 to 8192 texels, found " + std::to_string(w) + "x" +
                         std::to_string(h)),
              std::string::npos)
        << error;
  }
}

TEST(RenderTexturePool, HandsOutAReleasedTextureAgainForTheSameDescriptionOnly) {
  RenderTexturePool pool;
  const RenderTextureDesc a{16, 8, 0, RenderTextureFormat::kRFloat, true};
  RenderTexture* first = pool.Get(a);
  // This call makes a second texture that is never released. With the reused first one and the one
  // made for the other format, the pool ends at three, all in use.
  EXPECT_NE(pool.Get(a), first) << "still in use";
  pool.Release(first);
  EXPECT_EQ(pool.Get(a), first);
  RenderTextureDesc b = a;
  b.format = RenderTextureFormat::kARGBFloat;
  EXPECT_NE(pool.Get(b), first);
  EXPECT_EQ(pool.Size(), 3u);
  EXPECT_EQ(pool.InUse(), 3u);
}

TEST(ComputeDevice, CopiesWholeTexturesOfTheSameSizeAndFormatOnly) {
  CpuComputeDevice device;
  std::string error;
  RenderTexture from({4, 2}), to({4, 2}), other({2, 4});
  ASSERT_TRUE(device.CreateTexture(from, error) && device.CreateTexture(to, error) &&
              device.CreateTexture(other, error));
  // The last texel of a 4x2 texture, so a copy that stopped a row or a column short would be
  // noticed.
  from.Set(3, 1, 7);
  const uint64_t version = to.Version();
  ASSERT_TRUE(device.CopyTexture(from, to, error)) << error;
  EXPECT_EQ(to.Get(3, 1), 7);
  EXPECT_GT(to.Version(), version) << "mirrors upload again";
  // Both textures hold eight texels, so comparing the totals alone would wrongly let this copy
  // through.
  EXPECT_FALSE(device.CopyTexture(from, other, error));
  EXPECT_NE(error.find("4x2 RFloat into 2x4 RFloat"), std::string::npos) << error;
}

// A twin that writes each thread's position: which threads ran, and that unbound names fail.
bool WriteIds(const KernelInvocation& call, std::string& error) {
  // Bindings are looked up by name when the kernel runs. Returning false makes Dispatch fail, with
  // this error text after the shader's path and the kernel's name.
  ComputeBuffer* out = call.Buffer("ids");
  float row = 0;
  if (!out || !call.Float("row", row)) {
    error = "no buffer bound as ids";
    return false;
  }
  call.ForEachThread([&](int32_t x, int32_t y, int32_t) {
    // The index is row-major with the width taken from the shader's float: with a row of 20,
    // thread (3, 2) marks element 43. Threads that fall past the end of the buffer write nothing.
    const size_t i = static_cast<size_t>(y * static_cast<int32_t>(row) + x);
    if (i < out->Data().size()) out->Data()[i] = 1;
  });
  return true;
}

TEST(CpuComputeDevice, RunsTheRegisteredTwinOverWholeGroupsWithTheShadersBindings) {
  RegisterCpuKernel("shaders/test_ids.comp", "Ids", WriteIds);
  ComputeShader s;
  std::string error;
  ASSERT_TRUE(ComputeShader::Parse(
      std::string("#pragma kernel Other\n#pragma kernel Ids\n") + kGroup, s, error));
  // The twin is registered under a path and a kernel name, while Parse is given only the text, so
  // the path has to be set before dispatching.
  s.path = "shaders/test_ids.comp";
  CpuComputeDevice device;
  ComputeBuffer ids(20 * 12, 4);
  const int32_t k = s.FindKernel("Ids");
  // Dispatched before anything is bound, to see the twin's own failure reach the caller.
  EXPECT_FALSE(device.Dispatch(s, k, 2, 1, 1, error));
  EXPECT_EQ(error, "shaders/test_ids.comp: kernel Ids: no buffer bound as ids");
  s.SetBuffer(k, "ids", &ids);
  s.SetFloat("row", 20);
  ASSERT_TRUE(device.Dispatch(s, k, 2, 1, 1, error)) << error;
  int ran = 0;
  for (int y = 0; y < 12; ++y)
    for (int x = 0; x < 20; ++x) {
      // Two groups by one, of 8 x 8 threads each, cover 16 x 8 = 128 elements. The buffer is a
      // larger 20 x 12 grid, so threads run outside the groups would show up as extra marks.
      const bool inGroups = x < 16 && y < 8;
      EXPECT_EQ(ids.Data()[static_cast<size_t>(y * 20 + x)], inGroups ? 1 : 0) << x << "," << y;
      ran += inGroups;
    }
  EXPECT_EQ(ran, 128);
  EXPECT_FALSE(device.Dispatch(s, s.FindKernel("Other"), 1, 1, 1, error));
  EXPECT_EQ(error, "shaders/test_ids.comp: kernel Other has no CPU twin registered");
  // The shader has two kernels, so index 5 is out of range and must be refused.
  EXPECT_FALSE(device.Dispatch(s, 5, 1, 1, 1, error));
}

TEST(ComputeShader, BindingAgainReplacesTheBinding) {
  ComputeShader s;
  ComputeBuffer a(4, 4), b(4, 4);
  // A binding is keyed by kernel index and name together: kernel 0 ends up with the later buffer,
  // while kernel 1 keeps its own under the same name.
  s.SetBuffer(0, "x", &a);
  s.SetBuffer(0, "x", &b);
  s.SetBuffer(1, "x", &a);
  EXPECT_EQ(s.GetBuffer(0, "x"), &b);
  EXPECT_EQ(s.GetBuffer(1, "x"), &a);
  EXPECT_EQ(s.GetBuffer(0, "y"), nullptr);
}

}  // namespace
}  // namespace platform
