#pragma once
// The screens the game is made for, in pixels: what a run lays out on when it is given no size.
namespace platform {

struct ScreenSize {
  int width = 0;
  int height = 0;
};

// Portrait, as on a phone: the game's window, a scripted run's screen and the input's before a
// window says otherwise.
inline constexpr ScreenSize kGameScreen{540, 960};
// A designer's desk, not a phone: the level editor's window and its scripted sessions.
inline constexpr ScreenSize kEditorScreen{1280, 720};

}  // namespace platform
