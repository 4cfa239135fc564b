#pragma once
// The lawn's mask and what marks it: the render texture "_NoGrassTex" of the grass material,
// made when the level is read, in the lawn's texture space (u across the road from -halfWidth
// to +halfWidth, v along the path from `from` to `to`), and every frame a stroke of `radius`
// units from where the character was to where it is now set to 1. The grass shader hides
// the grass where the mask is marked, and PercentageChecker measures it.
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "platform/compute/render_texture.h"
#include "platform/core/behaviour.h"
#include "platform/core/ref.h"
#include "platform/path/path_follower.h"
#include "platform/render/material.h"
#include "platform/scene/describe.h"

namespace Wexo::Lawn {

class LawnMower : public platform::Behaviour {
 public:
  static constexpr std::string_view kTypeName = "LawnMower";
  static constexpr int32_t kMaxSide = 4096;
  static void Describe(platform::TypeBuilder<LawnMower>& t);
  static bool Validate(const LawnMower& m, std::string& field, std::string& reason);

  void OnCreate() override;
  void OnFrame() override;

  platform::RenderTexture* Mask() const { return mask_.get(); }
  // Marks a stroke between two points of the lawn (distance along the path, sideways offset).
  void Stroke(float s0, float x0, float s1, float x1);

  platform::Material* material = nullptr;
  std::string textureName = "_NoGrassTex";
  int32_t width = 64;
  int32_t height = 512;
  platform::Ref<platform::PathFollower> follower;
  platform::ObjectRef character;
  float from = 0;
  float to = 100;
  float halfWidth = 3;
  float radius = 1;

 private:
  std::shared_ptr<platform::RenderTexture> mask_;
  platform::RenderTexture* maskView_ = nullptr;
  bool hasLast_ = false;
  float lastS_ = 0, lastX_ = 0;
};

}  // namespace Wexo::Lawn
