#pragma once

namespace platform {

// Enumerations by name in scene files and the state dump. A type opts in with its names:
//   template <> struct platform::EnumNames<PlayerState> {
//     static constexpr std::pair<PlayerState, const char*> kNames[] = {{PlayerState::RED2, "RED2"},
//     ...};
//   };
// A file gives the name (or the number the name stands for); the dump writes the name.
template <class E>
struct EnumNames;

}  // namespace platform
