#pragma once
// The scene's renderers kept for culling: those that stand still in cells of a uniform grid, each
// cell with a box around its members' bounding spheres, so a frame tests a cell and skips all it
// holds without reaching them; the rest (moving, skinned, drawn in world space, or with a mesh
// that keeps changing) in a plain list tested one by one. Renderers join and leave as the scene
// lists them; their nodes report moves, and a moved renderer changes cell, or, moving again in
// the next update, joins the plain list for good.
#include <cstdint>
#include <unordered_map>
#include <vector>

#include "platform/core/scene.h"
#include "platform/render/mesh.h"

namespace platform {

class Node;
class Renderer;

class RendererGrid final : public ListWatcher {
 public:
  static constexpr float kCellSize = 32.0f;

  // The scene's grid, made and filled from its listed renderers on first use.
  static RendererGrid& Of(const Scene& scene);
  explicit RendererGrid(const Scene& scene);
  ~RendererGrid() override;

  void Joined(Behaviour& b) override;
  void Left(Behaviour& b) override;

  // Re-files the renderers whose nodes moved or whose meshes changed since the last update.
  void Update();

  // Every renderer a view may see: those of the cells whose box `cellSeen` passes, and the
  // moving ones. A superset: the caller tests each one.
  template <class CellSeen, class Fn>
  void Visit(CellSeen&& cellSeen, Fn&& fn) const {
    for (const Cell& c : cells_)
      if (!c.members.empty() && cellSeen(c.box))
        for (uint32_t e : c.members)
          fn(*entries_[e].renderer);
    for (uint32_t e : moving_)
      fn(*entries_[e].renderer);
  }

  size_t StaticCount() const { return staticCount_; }
  size_t MovingCount() const { return moving_.size(); }

 private:
  static constexpr uint32_t kNone = UINT32_MAX;
  static constexpr uint32_t kMoving = UINT32_MAX - 1;
  struct Entry {
    Renderer* renderer = nullptr;
    uint32_t cell = kNone;  // kMoving: in moving_
    uint32_t slot = 0;      // place in its cell's members or in moving_
    uint64_t filedAt = 0;   // the update that last re-filed it after a move
  };
  struct Cell {
    MeshBounds box;
    std::vector<uint32_t> members;
  };
  struct MeshUse {
    uint64_t version = 0;
    uint32_t users = 0;
    bool changing = false;  // changed once while filed: its renderers stay in the plain list
  };

  bool CanStand(const Renderer& r) const;
  void File(uint32_t e, bool moved = false);  // into the cell of its bounds, or the plain list
  void Unfile(uint32_t e);                    // out of where it is
  void ToMoving(uint32_t e);
  void Watch(Node& n);
  void UnwatchIfNoneStands(Node& n);
  bool Stands(const Renderer& r) const;

  const Scene* scene_;
  std::vector<Entry> entries_;
  std::vector<uint32_t> freeEntries_;
  std::vector<Cell> cells_;
  std::unordered_map<uint64_t, uint32_t> cellOf_;
  std::vector<uint32_t> moving_;
  std::unordered_map<const Mesh*, MeshUse> meshes_;
  std::vector<Node*> moved_;
  std::vector<Node*> movedNow_;
  size_t watched_ = 0;
  size_t staticCount_ = 0;
  uint64_t updates_ = 0;
};

}  // namespace platform
