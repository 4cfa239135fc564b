#pragma once
// A gate's two looks, carried by the scene; nothing reads them at run time.
#include <string_view>

#include "platform/core/behaviour.h"
#include "platform/render/material.h"
#include "platform/scene/describe.h"

namespace game {

class GateController : public platform::Behaviour {
 public:
  static constexpr std::string_view kTypeName = "GateController";
  static void Describe(platform::TypeBuilder<GateController>& t);

  void OnFirstActive() override;
  void OnFrame() override;

  platform::Material* redMat = nullptr;
  platform::Material* blueMat = nullptr;
};

}  // namespace game
