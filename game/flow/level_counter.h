#pragma once
// The stored level counter and the scene choice it drives, shared by Intro and GameManager.
#include <cstdint>
#include <string>

namespace platform {
class Behaviour;
class BuildList;
}  // namespace platform

namespace game {

inline constexpr const char* kPlayerLevelKey = "PlayerLevel";

// The counter under "PlayerLevel" (default 1). Nothing writes a value below 1, but a damaged or
// hand-edited file can hold one: it reads as 1, with one warning on the host's diagnostics.
int32_t ReadLevelCounter(const platform::Behaviour& reader);

// Reads the counter into `level` (0-based), logs "<level> loading", wraps it into the list of
// level scenes and loads that scene unless it is the active one.
void ChooseLevelScene(const platform::Behaviour& chooser, int32_t& level);

// A build list must hold the boot scene and at least one level scene; false with the reason.
bool CheckBuildList(const platform::BuildList& list, std::string& error);

}  // namespace game
