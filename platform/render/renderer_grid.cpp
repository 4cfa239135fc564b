/*
 * Files renderers that stand still into cells of a uniform grid and keeps the others in a plain
 * list, so culling can skip a whole cell at once. File, ToMoving and Unfile carry a renderer's
 * entry between a cell, moving_ and neither, and the entry's cell and slot must match the list
 * that holds it. Watched nodes report their moves in moved_; Update drains that and re-files the
 * renderers on them, so it has to run before Visit for the cell boxes to fit the new placements.
 */
#include "platform/render/renderer_grid.h"

#include <algorithm>
#include <cmath>

#include "platform/core/node.h"
#include "platform/core/scene_object.h"
#include "platform/render/draw_list.h"
#include "platform/render/renderer.h"
#include "platform/render/skinned_mesh_renderer.h"

namespace platform {

namespace {

// Packs three 21-bit cell indices into one key, offset by 1048576 so that negatives fit: x = 40
// gives floor(40 / 32) = 1, stored as 1048577, and x = -1 gives -1, stored as 1048575. Centres
// beyond the range share the outermost cell, which stays correct because culling reads the cell's
// box, not its key.
uint64_t CellKey(Vec3 p) {
  auto axis = [](float v) {
    const float c = std::floor(v / RendererGrid::kCellSize);
    const float clamped = std::clamp(c, -1048576.0f, 1048575.0f);  // 21 bits a side
    return static_cast<uint64_t>(static_cast<int64_t>(clamped) + 1048576) & 0x1FFFFF;
  };
  return axis(p.x) | axis(p.y) << 21 | axis(p.z) << 42;
}

// The box around the bounding sphere the draw list tests a renderer with, a little larger so a
// cell passes whenever any member's own test could pass, rounding included.
MeshBounds SphereBox(const MeshBounds& b) {
  const float r = (b.Size() * 0.5f).Length();
  // A 2 x 2 x 2 box has r of about 1.7321 and grows to about 1.7332. The fixed 0.001 keeps a
  // margin when r is zero.
  const float grow = r * (1.0f + 1e-4f) + 1e-3f;
  const Vec3 c = b.Center();
  const Vec3 g{grow, grow, grow};
  return {c - g, c + g, false};
}

void Grow(MeshBounds& box, const MeshBounds& by) {
  if (box.empty) {
    box = by;
    return;
  }
  box.min = {std::min(box.min.x, by.min.x), std::min(box.min.y, by.min.y),
             std::min(box.min.z, by.min.z)};
  box.max = {std::max(box.max.x, by.max.x), std::max(box.max.y, by.max.y),
             std::max(box.max.z, by.max.z)};
}

}  // namespace

RendererGrid& RendererGrid::Of(const Scene& scene) {
  if (auto* g = dynamic_cast<RendererGrid*>(scene.ListWatcherOf(SceneList::kRenderers))) return *g;
  auto grid = std::make_unique<RendererGrid>(scene);
  RendererGrid& ref = *grid;
  for (Behaviour* b : scene.Listed(SceneList::kRenderers))
    if (b) ref.Joined(*b);
  scene.SetListWatcher(SceneList::kRenderers, std::move(grid));
  return ref;
}

RendererGrid::RendererGrid(const Scene& scene) : scene_(&scene) {
  entries_.reserve(scene.Listed(SceneList::kRenderers).capacity());
}

// The nodes hold a pointer to moved_, which dies with the grid, so the watches end here. The
// renderers still entered must be alive.
RendererGrid::~RendererGrid() {
  for (const Entry& e : entries_)
    if (e.renderer) {
      e.renderer->gridEntry_ = kNone;
      e.renderer->GetNode().WatchMoves(nullptr, MoveWatch::kDrawing);
      e.renderer->GetNode().SetMoveQueued(false, MoveWatch::kDrawing);
    }
}

bool RendererGrid::CanStand(const Renderer& r) const {
  const Mesh* mesh = r.GetMesh();
  if (!mesh || dynamic_cast<const SkinnedMeshRenderer*>(&r) || DrawList::MeshInWorldSpace(r))
    return false;
  auto it = meshes_.find(mesh);
  return it == meshes_.end() || !it->second.changing;
}

bool RendererGrid::Stands(const Renderer& r) const {
  return r.gridEntry_ != kNone && entries_[r.gridEntry_].cell != kMoving &&
         entries_[r.gridEntry_].cell != kNone;
}

void RendererGrid::Joined(Behaviour& b) {
  auto* r = dynamic_cast<Renderer*>(&b);
  if (!r || r->gridEntry_ != kNone) return;
  uint32_t e;
  if (!freeEntries_.empty()) {
    e = freeEntries_.back();
    freeEntries_.pop_back();
  } else {
    e = static_cast<uint32_t>(entries_.size());
    entries_.emplace_back();
  }
  // Room to leave the cells for all of them, so a move or a leave allocates nothing.
  if (moving_.capacity() < entries_.size()) {
    moving_.reserve(entries_.size() * 2);
    freeEntries_.reserve(entries_.size() * 2);
  }
  // Clears filedAt too, so a reused index does not inherit the last renderer's move.
  entries_[e] = {};
  entries_[e].renderer = r;
  r->gridEntry_ = e;
  if (const Mesh* mesh = r->GetMesh()) {
    MeshUse& use = meshes_[mesh];
    if (use.users++ == 0) use.version = mesh->Version();
  }
  File(e);
}

void RendererGrid::Left(Behaviour& b) {
  auto* r = dynamic_cast<Renderer*>(&b);
  if (!r || r->gridEntry_ == kNone) return;
  const uint32_t e = r->gridEntry_;
  // Unfiled and detached first, so that UnwatchIfNoneStands does not count the leaving renderer as
  // standing.
  Unfile(e);
  r->gridEntry_ = kNone;
  UnwatchIfNoneStands(r->GetNode());
  if (const Mesh* mesh = r->GetMesh()) {
    auto it = meshes_.find(mesh);
    if (it != meshes_.end() && --it->second.users == 0) meshes_.erase(it);
  }
  entries_[e] = {};
  freeEntries_.push_back(e);
}

void RendererGrid::File(uint32_t e, bool moved) {
  Entry& entry = entries_[e];
  Renderer& r = *entry.renderer;
  if (!CanStand(r)) {
    ToMoving(e);
    return;
  }
  const MeshBounds bounds = r.WorldBounds();
  if (bounds.empty) {
    ToMoving(e);
    return;
  }
  Watch(r.GetNode());
  const MeshBounds box = SphereBox(bounds);
  const uint64_t key = CellKey(box.Center());
  // A move during play goes only where there is room, so it allocates nothing; else it is
  // tested one by one.
  if (moved) {
    auto found = cellOf_.find(key);
    if (found == cellOf_.end() ||
        cells_[found->second].members.size() == cells_[found->second].members.capacity()) {
      ToMoving(e);
      return;
    }
  }
  // Emptied cells stay in cells_ and cellOf_, so the indices held by entries do not shift.
  auto [it, made] = cellOf_.try_emplace(key, static_cast<uint32_t>(cells_.size()));
  if (made) cells_.emplace_back();
  Cell& cell = cells_[it->second];
  // The box only grows while the cell has members, so it may be larger than needed but still
  // covers them all; an emptied cell starts over from the new box.
  if (cell.members.empty()) cell.box = box;
  Grow(cell.box, box);
  entry.cell = it->second;
  entry.slot = static_cast<uint32_t>(cell.members.size());
  cell.members.push_back(e);
  ++staticCount_;
}

void RendererGrid::ToMoving(uint32_t e) {
  Entry& entry = entries_[e];
  entry.cell = kMoving;
  entry.slot = static_cast<uint32_t>(moving_.size());
  moving_.push_back(e);
  UnwatchIfNoneStands(entry.renderer->GetNode());
}

void RendererGrid::Unfile(uint32_t e) {
  Entry& entry = entries_[e];
  std::vector<uint32_t>* list = nullptr;
  if (entry.cell == kMoving) {
    list = &moving_;
  } else if (entry.cell != kNone) {
    list = &cells_[entry.cell].members;
    --staticCount_;
  }
  if (list) {
    // The last index fills the gap, so removal shifts nothing else: taking entry 4 out of {4, 7,
    // 9} leaves {9, 7}, and entry 9's slot becomes 0.
    const uint32_t last = list->back();
    (*list)[entry.slot] = last;
    entries_[last].slot = entry.slot;
    list->pop_back();
  }
  entry.cell = kNone;
}

void RendererGrid::Watch(Node& n) {
  if (n.MovesWatched(MoveWatch::kDrawing)) return;
  n.WatchMoves(&moved_, MoveWatch::kDrawing);
  ++watched_;
  if (moved_.capacity() < watched_) {
    moved_.reserve(watched_ * 2);
    movedNow_.reserve(watched_ * 2);
  }
  n.SetMoveQueued(false, MoveWatch::kDrawing);
  (void)n.LocalToWorld();  // clean, so its next move is heard
}

void RendererGrid::UnwatchIfNoneStands(Node& n) {
  if (!n.MovesWatched(MoveWatch::kDrawing)) return;
  for (const auto& b : n.GetObject().Behaviours())
    if (auto* r = dynamic_cast<const Renderer*>(b.get()); r && Stands(*r)) return;
  n.WatchMoves(nullptr, MoveWatch::kDrawing);
  --watched_;
  // The queued flag and moved_ must agree: the erase relies on find succeeding, and a node left in
  // the list would be visited after its watch ended.
  if (n.MoveQueued(MoveWatch::kDrawing)) {
    moved_.erase(std::find(moved_.begin(), moved_.end(), &n));
    n.SetMoveQueued(false, MoveWatch::kDrawing);
  }
}

void RendererGrid::Update() {
  ++updates_;
  // A mesh edited in place: its renderers leave their cells for the plain list.
  for (auto& [mesh, use] : meshes_) {
    // A mesh is marked once while it has users, so the scan over all entries is not repeated for
    // it; CanStand then keeps its later users out of the cells too.
    if (use.changing || mesh->Version() == use.version) continue;
    use.changing = true;
    for (uint32_t e = 0; e < entries_.size(); ++e) {
      Entry& entry = entries_[e];
      if (!entry.renderer || entry.renderer->GetMesh() != mesh || entry.cell == kMoving) continue;
      Unfile(e);
      ToMoving(e);
    }
  }
  // Re-filing may unwatch nodes, which edits moved_: work from a copy.
  movedNow_.assign(moved_.begin(), moved_.end());
  moved_.clear();
  for (Node* n : movedNow_) {
    // Flags are cleared for the whole batch before any re-filing: moved_ is already empty, so a
    // flag left set would make UnwatchIfNoneStands erase a node that is not there.
    n->SetMoveQueued(false, MoveWatch::kDrawing);
    (void)n->LocalToWorld();  // clears its dirty flag: the next move queues it again
  }
  for (Node* n : movedNow_) {
    if (!n->MovesWatched(MoveWatch::kDrawing)) continue;
    for (const auto& b : n->GetObject().Behaviours()) {
      auto* r = dynamic_cast<Renderer*>(b.get());
      if (!r || !Stands(*r)) continue;
      const uint32_t e = r->gridEntry_;
      // Re-filed in update 5 and moved again by update 6: 5 + 1 == 6, so it goes to the plain
      // list, where Stands keeps later moves from re-filing it. Moved next by update 8, it gets a
      // cell again.
      const bool again = entries_[e].filedAt + 1 == updates_;
      Unfile(e);
      if (again) {
        ToMoving(e);
      } else {
        File(e, true);
        entries_[e].filedAt = updates_;
      }
    }
  }
}

}  // namespace platform
