/*
 * Turns a browser key code into the game's key name without allocating. Letters, digits, keypad
 * digits and function keys follow a pattern, so their last characters give an index into a name
 * array; other codes go through a linear search of a table. Each name returned views a string
 * literal, so it stays valid for the whole run and an EventSource event can hold it while queued.
 */
#include "platform/input/web/key_codes.h"

#include <iterator>

namespace platform::web {
namespace {

struct Named {
  std::string_view code, name;
};

// The codes that are not "KeyX", "DigitN", "FN" or "NumpadN".
constexpr Named kNamed[] = {
    {"Quote", "'"},
    {"Comma", ","},
    {"Minus", "-"},
    {"Period", "."},
    {"Slash", "/"},
    {"Semicolon", ";"},
    {"Equal", "="},
    {"BracketLeft", "["},
    {"Backslash", "\\"},
    {"BracketRight", "]"},
    {"Backquote", "`"},
    {"Space", "space"},
    {"Tab", "tab"},
    {"Enter", "return"},
    {"Escape", "escape"},
    {"Backspace", "backspace"},
    {"Delete", "delete"},
    {"Insert", "insert"},
    {"Home", "home"},
    {"End", "end"},
    {"PageUp", "pageup"},
    {"PageDown", "pagedown"},
    {"ArrowUp", "up"},
    {"ArrowDown", "down"},
    {"ArrowLeft", "left"},
    {"ArrowRight", "right"},
    {"ShiftLeft", "left shift"},
    {"ShiftRight", "right shift"},
    {"ControlLeft", "left ctrl"},
    {"ControlRight", "right ctrl"},
    {"AltLeft", "left alt"},
    {"AltRight", "right alt"},
    {"MetaLeft", "left gui"},
    {"MetaRight", "right gui"},
    {"CapsLock", "capslock"},
    {"NumLock", "numlock"},
    {"ScrollLock", "scrolllock"},
    {"PrintScreen", "printscreen"},
    {"Pause", "pause"},
    {"ContextMenu", "menu"},
    {"NumpadDecimal", "keypad ."},
    {"NumpadDivide", "keypad /"},
    {"NumpadMultiply", "keypad *"},
    {"NumpadSubtract", "keypad -"},
    {"NumpadAdd", "keypad +"},
    {"NumpadEnter", "keypad enter"},
    {"NumpadEqual", "keypad ="},
};

// Indexed by distance from 'A', so the order must stay alphabetical.
constexpr std::string_view kLetters[] = {"a", "b", "c", "d", "e", "f", "g", "h", "i",
                                         "j", "k", "l", "m", "n", "o", "p", "q", "r",
                                         "s", "t", "u", "v", "w", "x", "y", "z"};
constexpr std::string_view kDigits[] = {"0", "1", "2", "3", "4", "5", "6", "7", "8", "9"};
constexpr std::string_view kKeypad[] = {"keypad 0", "keypad 1", "keypad 2", "keypad 3", "keypad 4",
                                        "keypad 5", "keypad 6", "keypad 7", "keypad 8", "keypad 9"};
// Entry i names key i + 1, and the array's size sets the highest number KeyNameOfCode accepts.
constexpr std::string_view kFunction[] = {"f1",  "f2",  "f3",  "f4",  "f5",  "f6",  "f7",  "f8",
                                          "f9",  "f10", "f11", "f12", "f13", "f14", "f15", "f16",
                                          "f17", "f18", "f19", "f20", "f21", "f22", "f23", "f24"};

bool StartsWith(std::string_view text, std::string_view head) {
  // substr clamps to the text's length, so a text shorter than the head compares unequal instead
  // of reading past its end.
  return text.substr(0, head.size()) == head;
}

}  // namespace

std::string_view KeyNameOfCode(std::string_view code) {
  // The exact length is tested before code[3] is read. "KeyC" gives index 2, "c".
  if (StartsWith(code, "Key") && code.size() == 4 && code[3] >= 'A' && code[3] <= 'Z')
    return kLetters[code[3] - 'A'];
  if (StartsWith(code, "Digit") && code.size() == 6 && code[5] >= '0' && code[5] <= '9')
    return kDigits[code[5] - '0'];
  // Longer keypad codes such as "NumpadAdd" fail the length test and reach the table.
  if (StartsWith(code, "Numpad") && code.size() == 7 && code[6] >= '0' && code[6] <= '9')
    return kKeypad[code[6] - '0'];
  // No table code starts with 'F', so returning from inside this branch skips no match. "F12"
  // builds n = 1, then 12, and takes entry 11, "f12"; "F0", "F25" and "Fn" give an empty name.
  if (code.size() >= 2 && code.size() <= 3 && code[0] == 'F') {
    int n = 0;
    for (size_t i = 1; i < code.size(); ++i) {
      if (code[i] < '0' || code[i] > '9') return {};
      n = n * 10 + (code[i] - '0');
    }
    return n >= 1 && n <= static_cast<int>(std::size(kFunction)) ? kFunction[n - 1]
                                                                 : std::string_view{};
  }
  for (const Named& k : kNamed)
    if (k.code == code) return k.name;
  return {};
}

}  // namespace platform::web
