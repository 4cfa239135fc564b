#pragma once
// The effect a tree on screen shows once per world change, shared by the leaf-cluster trees and
// the blend-shape trees: they differ only in where the withering shows and whether they heal.
namespace platform {
class Behaviour;
class Node;
class Renderer;
}  // namespace platform

namespace game {

// Judged against the look the world shows now: a new mood value `balance` below it withers (at
// `witherAt`, raised by `witherLift`, turned at random about the vertical), one above it heals
// (over the tree's root, where `heals`). Nothing shows without the world's mood or the pool, or
// while `look` is off screen.
void ShowTreeEffect(const platform::Behaviour& tree, const platform::Renderer& look, float balance,
                    const platform::Node& witherAt, float witherLift, bool heals);

}  // namespace game
