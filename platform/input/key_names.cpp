/*
 * Answers whether a string is a known key name by scanning one fixed table, and gives indexed
 * access to that same table. The timeline parser relies on the check to refuse a key before it
 * becomes an event.
 */
#include "platform/input/key_names.h"

#include <cctype>
#include <iterator>

namespace platform {

namespace {

// The window backend gives these for a standard keyboard; its own tests keep the two in step.
constexpr std::string_view kNames[] = {
    "a",          "b",           "c",          "d",
    "e",          "f",           "g",          "h",
    "i",          "j",           "k",          "l",
    "m",          "n",           "o",          "p",
    "q",          "r",           "s",          "t",
    "u",          "v",           "w",          "x",
    "y",          "z",           "0",          "1",
    "2",          "3",           "4",          "5",
    "6",          "7",           "8",          "9",
    "'",          ",",           "-",          ".",
    "/",          ";",           "=",          "[",
    "\\",         "]",           "`",          "f1",
    "f2",         "f3",          "f4",         "f5",
    "f6",         "f7",          "f8",         "f9",
    "f10",        "f11",         "f12",        "space",
    "tab",        "return",      "escape",     "backspace",
    "delete",     "insert",      "home",       "end",
    "pageup",     "pagedown",    "up",         "down",
    "left",       "right",       "left shift", "right shift",
    "left ctrl",  "right ctrl",  "left alt",   "right alt",
    "left gui",   "right gui",   "capslock",   "numlock",
    "scrolllock", "printscreen", "pause",      "menu",
    "keypad 0",   "keypad 1",    "keypad 2",   "keypad 3",
    "keypad 4",   "keypad 5",    "keypad 6",   "keypad 7",
    "keypad 8",   "keypad 9",    "keypad .",   "keypad /",
    "keypad *",   "keypad -",    "keypad +",   "keypad enter",
    "keypad =",   "f13",         "f14",        "f15",
    "f16",        "f17",         "f18",        "f19",
    "f20",        "f21",         "f22",        "f23",
    "f24",
};

// Only the first argument is lowered, so the second must be lower-case already, as the table's
// entries are. "Left Shift" matches "left shift", while "LeftShift" fails at once on length, 9
// against 10.
bool SameIgnoringCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (std::tolower(static_cast<unsigned char>(a[i])) != static_cast<unsigned char>(b[i]))
      return false;
  return true;
}

}  // namespace

bool IsKeyName(std::string_view name) {
  for (std::string_view n : kNames)
    if (SameIgnoringCase(name, n)) return true;
  return false;
}

// The index must lie from 0 to KeyNameCount() - 1. The view points at a string literal, so it
// stays valid for the whole run.
std::string_view KeyNameAt(int index) {
  return kNames[static_cast<size_t>(index)];
}

// Taken from the table itself, so it follows when names are added.
int KeyNameCount() {
  return static_cast<int>(std::size(kNames));
}

}  // namespace platform
