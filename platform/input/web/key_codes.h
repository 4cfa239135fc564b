#pragma once
// The game's key names (platform/input/key_names.h) for the browser's key codes
// (KeyboardEvent.code: "KeyA", "ShiftLeft", "ArrowUp"), which name the key's place on the
// keyboard whatever its layout prints on it, as SDL's names do on the desktop.
#include <string_view>

namespace platform::web {

// The game's name of the key, or "" for a code the game has no name for.
std::string_view KeyNameOfCode(std::string_view code);

}  // namespace platform::web
