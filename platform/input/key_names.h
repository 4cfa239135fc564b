#pragma once
// The names the game gives keys: lower-case, as a desktop keyboard labels them ("w", "space",
// "left shift", "f5"). Scripted input is checked against them, so a misspelt key is refused
// where it is written instead of never being pressed.
#include <string_view>

namespace platform {

// Case-insensitive, like every key lookup of the input.
bool IsKeyName(std::string_view name);

// Every name, for the backends' tests and the docs.
std::string_view KeyNameAt(int index);
int KeyNameCount();

}  // namespace platform
