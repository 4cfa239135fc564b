// The browser's key codes as the game names keys: the names a scripted run is checked against
// must be the ones a keyboard in the page gives.
#include "platform/input/web/key_codes.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/input/key_names.h"

namespace platform::web {
namespace {

// The expected names are written out by hand here, while the last test only asks whether a name
// exists. A map that gave "right shift" for ShiftLeft would therefore fail only in this table.
TEST(KeyCodes, NamesTheKeysAsTheDesktopDoes) {
  const std::pair<const char*, const char*> cases[] = {
      {"KeyA", "a"},
      {"KeyZ", "z"},
      {"Digit0", "0"},
      {"Digit9", "9"},
      {"F1", "f1"},
      {"F5", "f5"},
      {"F12", "f12"},
      {"F24", "f24"},
      {"Space", "space"},
      {"Enter", "return"},
      {"Escape", "escape"},
      {"ShiftLeft", "left shift"},
      {"ControlRight", "right ctrl"},
      {"MetaLeft", "left gui"},
      {"ArrowUp", "up"},
      {"Numpad7", "keypad 7"},
      {"NumpadEnter", "keypad enter"},
      {"Backquote", "`"},
      {"BracketLeft", "["},
      {"Backslash", "\\"},
      {"Delete", "delete"},
  };
  for (const auto& [code, name] : cases)
    EXPECT_EQ(KeyNameOfCode(code), name) << code;
}

TEST(KeyCodes, CodesTheGameHasNoNameForGiveNone) {
  // Near misses of the accepted forms: a prefix without its character, one character too many, the
  // wrong case, and numbers just outside F1 to F24. Matching is exact, so "KeyA" gives "a" while
  // "Keya" and "keyA" give an empty name.
  for (const char* code : {"", "Key", "KeyAB", "Keya", "Digit", "Digit10", "F0", "F25", "F1a", "Fn",
                           "IntlBackslash", "AudioVolumeUp", "Numpad", "numpad1", "keyA"})
    EXPECT_EQ(KeyNameOfCode(code), "") << code;
}

TEST(KeyCodes, EveryNameGivenIsOneOfTheGamesKeys) {
  std::vector<std::string> codes;
  for (char c = 'A'; c <= 'Z'; ++c)
    codes.push_back(std::string("Key") + c);
  for (char c = '0'; c <= '9'; ++c) {
    codes.push_back(std::string("Digit") + c);
    codes.push_back(std::string("Numpad") + c);
  }
  for (int f = 1; f <= 24; ++f)
    codes.push_back("F" + std::to_string(f));
  // Keys outside the counted families above. None of them is in the first test's table, so a new
  // single key has to be added to one of the two lists by hand.
  for (const char* c : {"Quote",        "Comma",          "Minus",
                        "Period",       "Slash",          "Semicolon",
                        "Equal",        "BracketRight",   "Tab",
                        "Backspace",    "Insert",         "Home",
                        "End",          "PageUp",         "PageDown",
                        "ArrowDown",    "ArrowLeft",      "ArrowRight",
                        "ShiftRight",   "ControlLeft",    "AltLeft",
                        "AltRight",     "MetaRight",      "CapsLock",
                        "NumLock",      "ScrollLock",     "PrintScreen",
                        "Pause",        "ContextMenu",    "NumpadDecimal",
                        "NumpadDivide", "NumpadMultiply", "NumpadSubtract",
                        "NumpadAdd",    "NumpadEqual"})
    codes.push_back(c);
  for (const std::string& code : codes) {
    // The view is used after the call's full expression ends, so KeyNameOfCode must return text
    // that outlives it, not a temporary string.
    const std::string_view name = KeyNameOfCode(code);
    // Checked apart from IsKeyName so that a code with no mapping reads differently from a name
    // the game lacks.
    EXPECT_FALSE(name.empty()) << code;
    EXPECT_TRUE(IsKeyName(name)) << code << " gives '" << name << "'";
  }
}

}  // namespace
}  // namespace platform::web
