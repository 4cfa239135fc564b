#include "platform/core/scene.h"

#include <algorithm>

namespace platform {

Scene::Scene(std::string name, Services* services, SharedHandleTable handles)
    : name_(std::move(name)),
      services_(services ? services : &ownServices_),
      handles_(handles ? std::move(handles) : HandleTable::Make()) {}

Scene::~Scene() {
  Unload();
}

SceneObject& Scene::CreateObject(std::string name, SceneObject* parent) {
  auto owned = std::make_unique<SceneObject>(*this, std::move(name));
  SceneObject& o = *owned;
  o.handle_ = handles_->Issue(&o, HandleKind::kObject);
  o.ownedIndex_ = owned_.size();
  owned_.push_back(std::move(owned));
  if (parent) {
    parent->node_.Adopt(o.node_);
    o.activeInScene_ = parent->activeInScene_;
  } else {
    roots_.push_back(&o);
    o.activeInScene_ = true;
  }
  return o;
}

Behaviour& Scene::AddBehaviour(SceneObject& object, std::unique_ptr<Behaviour> b,
                               std::string_view typeName, uint32_t moments) {
  Behaviour& ref = *b;
  ref.object_ = &object;
  ref.typeName_ = typeName;
  ref.moments_ = moments;
  ref.handle_ = handles_->Issue(&ref, HandleKind::kBehaviour);
  ref.serial_ = nextSerial_++;
  object.behaviours_.push_back(std::move(b));
  if (hold_ == 0 && object.activeInScene_) {
    CreateBehaviour(ref);
    if (ref.enabled_ && object.activeInScene_ && !ref.live_) Enable(ref);
  }
  return ref;
}

void Scene::ReleaseMoments(SceneObject* root) {
  if (hold_ > 0) --hold_;
  if (hold_ > 0) return;
  CreateThenEnable(root);
}

void Scene::CreateThenEnable(SceneObject* root) {
  ++createDepth_;
  if (root) {
    CreatePass(*root);
  } else {
    // Index loops: a behaviour may make new roots while it is created.
    for (size_t i = 0; i < roots_.size(); ++i)
      CreatePass(*roots_[i]);
  }
  --createDepth_;
  // Copies made while behaviours are being created (a pool filling itself) wait for the
  // outermost enable pass, so every behaviour is still created before any is enabled.
  if (createDepth_ > 0) {
    if (root) deferredEnables_.push_back(root->handle_);
    return;
  }
  if (root) {
    EnablePass(*root);
  } else {
    for (size_t i = 0; i < roots_.size(); ++i)
      EnablePass(*roots_[i]);
    ReserveListRoom();
  }
  while (!deferredEnables_.empty()) {
    std::vector<Handle> waiting;
    waiting.swap(deferredEnables_);
    for (Handle h : waiting)
      if (auto* o = static_cast<SceneObject*>(handles_->Resolve(h, HandleKind::kObject)))
        EnablePass(*o);
  }
}

void Scene::Reparented(SceneObject& o, bool wasRoot) {
  const bool isRoot = o.node_.parent_ == nullptr;
  if (wasRoot != isRoot) {
    auto it = std::find(roots_.begin(), roots_.end(), &o);
    if (isRoot && it == roots_.end()) roots_.push_back(&o);
    if (!isRoot && it != roots_.end()) roots_.erase(it);
  }
  // Under an inactive parent the object leaves the active state, and the other way round.
  SceneObject* parent = o.Parent();
  ApplyActiveInScene(o, o.activeSelf_ && (parent ? parent->activeInScene_ : true));
  ListsChangedOrder();
}

void Scene::ListsChangedOrder() {
  for (ListedKind& k : listed_)
    k.orderStale = true;
}

void Scene::Unlist(Behaviour& b) {
  if (b.listIndex_ < 0) return;
  if (ListWatcher* w = watchers_[static_cast<size_t>(b.list_)].get()) w->Left(b);
  ListedKind& k = listed_[static_cast<size_t>(b.list_)];
  k.live[static_cast<size_t>(b.listIndex_)] = nullptr;
  k.orderStale = true;
  b.listIndex_ = -1;
  listsDirty_ = true;
}

bool Scene::InSceneOrder(const SceneObject& a, const SceneObject& b) const {
  if (&a == &b) return false;
  auto depth = [](const Node* n) {
    int d = 0;
    for (; n; n = n->Parent())
      ++d;
    return d;
  };
  const Node* x = &a.node_;
  const Node* y = &b.node_;
  int dx = depth(x), dy = depth(y);
  for (; dx > dy; --dx)
    x = x->Parent();
  for (; dy > dx; --dy)
    y = y->Parent();
  // One inside the other: the parent comes first.
  if (x == y) return depth(&a.node_) < depth(&b.node_);
  while (x->Parent() != y->Parent()) {
    x = x->Parent();
    y = y->Parent();
  }
  if (const Node* p = x->Parent()) {
    for (const Node* c : p->Children()) {
      if (c == x) return true;
      if (c == y) return false;
    }
    return false;
  }
  for (const SceneObject* r : roots_) {
    if (&r->node_ == x) return true;
    if (&r->node_ == y) return false;
  }
  return false;
}

const std::vector<Behaviour*>& Scene::ListedInSceneOrder(SceneList list) const {
  ListedKind& k = listed_[static_cast<size_t>(list)];
  if (!k.orderStale) return k.ordered;
  k.ordered.clear();
  for (Behaviour* b : k.live)
    if (b) k.ordered.push_back(b);
  // Behaviours of one object keep their order on it, which their serials follow.
  std::sort(k.ordered.begin(), k.ordered.end(), [this](const Behaviour* x, const Behaviour* y) {
    if (x->object_ == y->object_) return x->serial_ < y->serial_;
    return InSceneOrder(*x->object_, *y->object_);
  });
  k.orderStale = false;
  return k.ordered;
}

// Moves an object's subtree to its new effective state, with the moments that go with it.
void Scene::ApplyActiveInScene(SceneObject& o, bool now) {
  if (now == o.activeInScene_ || o.pendingDestroy_) return;
  SetActiveFlags(o, now);
  if (hold_ > 0) return;
  if (now) {
    CreateThenEnable(&o);
  } else {
    DisablePass(o);
  }
}

void Scene::SetActiveFlags(SceneObject& o, bool active) {
  o.activeInScene_ = active;
  for (Node* c : o.node_.Children()) {
    SceneObject& child = c->GetObject();
    if (child.activeSelf_) SetActiveFlags(child, active);
  }
}

void Scene::ReserveListRoom() {
  // Room for the behaviours of objects switched on later (a look shown for the first time, a
  // pooled effect played), so that happens without allocating during play: every behaviour
  // that could be listed, twice over, since one switched off and on again within a frame
  // holds two places until the list is compacted.
  size_t frames = 0, steps = 0;
  std::array<size_t, kSceneListCount> listed{};
  for (const auto& o : owned_)
    for (const auto& b : o->Behaviours()) {
      if (b->Moments() & kMomentFrame) ++frames;
      if (b->Moments() & kMomentPhysicsStep) ++steps;
      ++listed[static_cast<size_t>(b->ListedIn())];
    }
  frameList_.reserve(std::max(frameList_.size(), frames) * 2 + 64);
  physicsList_.reserve(std::max(physicsList_.size(), steps) * 2 + 16);
  for (size_t k = 1; k < kSceneListCount; ++k) {
    listed_[k].live.reserve(std::max(listed_[k].live.size(), listed[k]) * 2 + 16);
    listed_[k].ordered.reserve(listed_[k].live.capacity());
  }
}

void Scene::SetActive(SceneObject& o, bool active) {
  if (o.activeSelf_ == active) return;
  o.activeSelf_ = active;
  SceneObject* parent = o.Parent();
  bool parentActive = parent ? parent->activeInScene_ : true;
  if (hold_ == 0 && onActiveChanged) onActiveChanged(o, active);
  ApplyActiveInScene(o, active && parentActive);
}

void Scene::CreatePass(SceneObject& o) {
  if (!o.activeInScene_) return;
  for (size_t i = 0; i < o.behaviours_.size(); ++i)
    CreateBehaviour(*o.behaviours_[i]);
  for (size_t i = 0; i < o.node_.Children().size(); ++i)
    CreatePass(o.node_.Children()[i]->GetObject());
}

void Scene::EnablePass(SceneObject& o) {
  if (!o.activeInScene_) return;
  for (size_t i = 0; i < o.behaviours_.size(); ++i) {
    Behaviour& b = *o.behaviours_[i];
    if (b.created_ && b.enabled_ && !b.live_ && !b.destroyed_ && o.activeInScene_) Enable(b);
  }
  for (size_t i = 0; i < o.node_.Children().size(); ++i)
    EnablePass(o.node_.Children()[i]->GetObject());
}

void Scene::DisablePass(SceneObject& o) {
  for (size_t i = 0; i < o.behaviours_.size(); ++i) {
    Behaviour& b = *o.behaviours_[i];
    if (b.live_) Disable(b);
    ++b.deactivations_;
  }
  for (size_t i = 0; i < o.node_.Children().size(); ++i) {
    SceneObject& child = o.node_.Children()[i]->GetObject();
    if (child.activeSelf_) DisablePass(child);
  }
}

void Scene::CreateBehaviour(Behaviour& b) {
  if (b.created_ || b.destroyed_) return;
  b.created_ = true;
  b.OnCreate();
}

void Scene::Enable(Behaviour& b) {
  b.live_ = true;
  if (b.moments_ & kMomentFrame) {
    b.frameIndex_ = static_cast<int32_t>(frameList_.size());
    frameList_.push_back(&b);
  }
  if (b.moments_ & kMomentPhysicsStep) {
    b.physicsIndex_ = static_cast<int32_t>(physicsList_.size());
    physicsList_.push_back(&b);
  }
  if (b.list_ != SceneList::kNone) {
    ListedKind& k = listed_[static_cast<size_t>(b.list_)];
    b.listIndex_ = static_cast<int32_t>(k.live.size());
    k.live.push_back(&b);
    k.orderStale = true;
    if (ListWatcher* w = watchers_[static_cast<size_t>(b.list_)].get()) w->Joined(b);
  }
  if (!b.firstActiveDone_ && !b.firstActiveQueued_) {
    b.firstActiveQueued_ = true;
    firstActiveQueue_.push_back(b.handle_);
  }
  b.OnEnable();
}

void Scene::Disable(Behaviour& b) {
  b.live_ = false;
  // Holes, not erasure: a list may be walked right now; Compact closes them at the frame's end.
  if (b.frameIndex_ >= 0) {
    frameList_[b.frameIndex_] = nullptr;
    b.frameIndex_ = -1;
    listsDirty_ = true;
  }
  if (b.physicsIndex_ >= 0) {
    physicsList_[b.physicsIndex_] = nullptr;
    b.physicsIndex_ = -1;
    listsDirty_ = true;
  }
  Unlist(b);
  b.OnDisable();
}

void Scene::SetEnabled(Behaviour& b, bool enabled) {
  if (b.enabled_ == enabled) return;
  b.enabled_ = enabled;
  if (hold_ > 0 || !b.created_ || b.destroyed_ || !b.object_->activeInScene_) return;
  if (enabled && !b.live_) Enable(b);
  if (!enabled && b.live_) Disable(b);
}

void Scene::RunFirstActives() {
  for (size_t i = 0; i < firstActiveQueue_.size(); ++i) {
    Handle h = firstActiveQueue_[i];
    auto* b = static_cast<Behaviour*>(handles_->Resolve(h, HandleKind::kBehaviour));
    if (!b) continue;
    b->firstActiveQueued_ = false;
    // Switched off again before its turn: it waits for its next enable.
    if (!b->live_ || b->firstActiveDone_) continue;
    b->firstActiveDone_ = true;
    b->OnFirstActive();
  }
  firstActiveQueue_.clear();
}

void Scene::RunPhysicsStep() {
  const size_t n = physicsList_.size();
  for (size_t i = 0; i < n; ++i)
    if (Behaviour* b = physicsList_[i]) b->OnPhysicsStep();
}

void Scene::RunFrameStep() {
  // Behaviours enabled during this walk are appended past n and start next frame.
  const size_t n = frameList_.size();
  for (size_t i = 0; i < n; ++i)
    if (Behaviour* b = frameList_[i]) b->OnFrame();
}

void Scene::Compact() {
  if (!listsDirty_) return;
  auto compact = [this](std::vector<Behaviour*>& list, int32_t Behaviour::*index) {
    work.listSlotsCompacted += list.size();
    size_t w = 0;
    for (size_t r = 0; r < list.size(); ++r) {
      if (!list[r]) continue;
      list[w] = list[r];
      list[w]->*index = static_cast<int32_t>(w);
      ++w;
    }
    list.resize(w);
  };
  compact(frameList_, &Behaviour::frameIndex_);
  compact(physicsList_, &Behaviour::physicsIndex_);
  for (size_t k = 1; k < kSceneListCount; ++k)
    compact(listed_[k].live, &Behaviour::listIndex_);
  listsDirty_ = false;
}

void Scene::MarkPendingDestroy(SceneObject& o) {
  o.pendingDestroy_ = true;
  for (Node* c : o.node_.Children())
    MarkPendingDestroy(c->GetObject());
}

void Scene::Destroy(SceneObject& object) {
  if (object.pendingDestroy_) return;
  MarkPendingDestroy(object);
  destroyQueue_.push_back(object.handle_);
}

void Scene::DestroyQueued() {
  // Destroy moments may destroy more; those go in the same pass.
  for (size_t i = 0; i < destroyQueue_.size(); ++i) {
    auto* o = static_cast<SceneObject*>(handles_->Resolve(destroyQueue_[i], HandleKind::kObject));
    if (o) DestroyNow(*o);
  }
  destroyQueue_.clear();
}

void Scene::EndOfFrame() {
  DestroyQueued();
  Compact();
}

static void DestroyMoments(SceneObject& o) {
  for (size_t i = 0; i < o.Behaviours().size(); ++i) {
    Behaviour& b = *o.Behaviours()[i];
    if (b.Created()) b.OnDestroy();
  }
  for (size_t i = 0; i < o.GetNode().Children().size(); ++i)
    DestroyMoments(o.GetNode().Children()[i]->GetObject());
}

void Scene::DestroyNow(SceneObject& o, bool inRoots) {
  if (o.activeInScene_) {
    SetActiveFlags(o, false);
    DisablePass(o);
  } else {
    // Inactive objects still end their sequences.
    auto bump = [](SceneObject& x) {
      for (auto& b : x.behaviours_)
        ++b->deactivations_;
      return true;
    };
    VisitAll(o, bump);
  }
  DestroyMoments(o);
  if (o.node_.Parent()) {
    o.node_.Detach();
  } else if (auto it = inRoots ? std::find(roots_.begin(), roots_.end(), &o) : roots_.end();
             it != roots_.end()) {
    roots_.erase(it);
  }
  FreeTree(o);
}

void Scene::FreeTree(SceneObject& o) {
  // Children first, so no node outlives its parent's bookkeeping.
  o.node_.holes_ = 0;
  while (!o.node_.children_.empty()) {
    Node* c = o.node_.children_.back();
    o.node_.children_.pop_back();
    if (!c) continue;
    c->parent_ = nullptr;
    FreeTree(c->GetObject());
  }
  for (auto& b : o.behaviours_) {
    b->destroyed_ = true;
    if (b->live_) b->live_ = false;
    if (b->frameIndex_ >= 0) {
      frameList_[b->frameIndex_] = nullptr;
      listsDirty_ = true;
    }
    if (b->physicsIndex_ >= 0) {
      physicsList_[b->physicsIndex_] = nullptr;
      listsDirty_ = true;
    }
    Unlist(*b);
    handles_->Release(b->handle_);
  }
  handles_->Release(o.handle_);
  size_t i = o.ownedIndex_;
  std::swap(owned_[i], owned_.back());
  owned_[i]->ownedIndex_ = i;
  owned_.pop_back();
}

void Scene::Unload() {
  if (unloading_) return;
  unloading_ = true;
  EndOfFrame();
  for (auto& w : watchers_)
    w.reset();
  // In scene order, as they were created. The roots are taken from the back of a reversed
  // list, and the lists compacted once at the end: one root at a time from the front, with a
  // compaction each, was quadratic in the roots.
  std::reverse(roots_.begin(), roots_.end());
  while (!roots_.empty()) {
    SceneObject& r = *roots_.back();
    roots_.pop_back();
    if (hold_ > 0) {
      FreeTree(r);
    } else {
      DestroyNow(r, /*inRoots=*/false);
    }
    // A destroy moment may queue more destruction.
    DestroyQueued();
  }
  Compact();
  firstActiveQueue_.clear();
  frameList_.clear();
  physicsList_.clear();
  for (ListedKind& k : listed_) {
    k.live.clear();
    k.ordered.clear();
    k.orderStale = true;
  }
  unloading_ = false;
}

SceneObject* Scene::FindObject(std::string_view path) const {
  size_t slash = path.find('/');
  std::string_view head = path.substr(0, slash);
  for (SceneObject* r : roots_) {
    if (r->Name() != head || r->pendingDestroy_) continue;
    if (slash == std::string_view::npos) return r;
    // Destruction marks whole subtrees, so a found child is gone with its root or not at all,
    // unless it was destroyed alone.
    Node* n = r->node_.Find(path.substr(slash + 1));
    if (n && !n->GetObject().pendingDestroy_) return &n->GetObject();
  }
  return nullptr;
}

}  // namespace platform
