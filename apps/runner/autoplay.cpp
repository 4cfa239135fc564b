#include "apps/runner/autoplay.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>

#include "game/effects/lawn/lawn_mower.h"
#include "game/flow/game_manager.h"
#include "game/hazards/obstacle.h"
#include "game/runner/player_move.h"
#include "platform/math/mathf.h"
#include "platform/physics/collider.h"
#include "platform/ui/widgets.h"

namespace runner {

namespace {

// The finger's manners: a moment to look at a new level before the first press, a short wait
// after the end before lifting, a pause on a panel so a watcher reads it, and a tap as long as a
// person's.
constexpr double kStartDelay = 0.8;
constexpr double kReleaseDelay = 0.3;
constexpr double kPanelPause = 1.0;
constexpr double kTapHold = 0.1;
constexpr double kRetryTap = 2.0;
// A quick but human drag, in pixels per second.
constexpr float kPointerSpeed = 1400;
// Where the drag begins, as fractions of the screen: the lower middle, under the thumb.
constexpr float kPressX = 0.5f, kPressY = 0.85f;

// The planner looks this far ahead in slices of time, over the road in sideways cells. It
// assumes the character moves sideways at most kPlanLateralSpeed, well under what the steering
// gives for a lane change, so the plan stays reachable while the character lags its target.
constexpr float kSliceSeconds = 0.1f;
constexpr float kLookAheadSeconds = 4.0f;
constexpr float kCellWidth = 0.1f;
constexpr float kPlanLateralSpeed = 2.0f;
// The steering closes on its target in about a third of a second; aiming at the plan that far
// ahead makes up for the lag.
constexpr float kLeadSeconds = 0.3f;

// Clearances beyond touching, sideways and along the road: obstacles get the most. An item is
// only counted as reached well inside its touching band.
constexpr float kObstacleMargin = 0.3f;
constexpr float kObstacleAlongMargin = 0.6f;
constexpr float kHarmfulMargin = 0.2f;
constexpr float kHarmfulAlongMargin = 0.3f;
constexpr float kNaturalInset = 0.3f;
// Before an obstacle, a milder cost near it, so the plan leaves its lane early rather than at the
// last reachable moment.
constexpr float kObstacleSoftMargin = 0.3f;
constexpr float kObstacleSoftAlong = 3.0f;

constexpr float kNaturalReward = 100;
constexpr float kHarmfulCost = 150;
constexpr float kObstacleCost = 1e6f;
constexpr float kObstacleSoftCost = 20;
constexpr float kMoveCost = 0.3f;  // per cell moved, so the plan does not wander

// Steering: close enough to the plan to stop, and how far past the drag threshold a nudge goes.
constexpr float kOnTarget = 0.06f;
constexpr float kNudgePixels = 4;
// On a lawn the finger weaves from edge to edge, turning back this far before the reach's end,
// as a player mowing it would.
constexpr float kWeaveTurn = 1.2f;

// Four cells of a planner row at once, in the compiler's vector types: each lane is the same
// float sum or test as the scalar code, so the plan does not change.
constexpr int kLanes = 4;
typedef float Lanes __attribute__((vector_size(16)));
typedef int32_t LaneMask __attribute__((vector_size(16)));

inline Lanes LoadLanes(const float* p) {
  Lanes v;
  std::memcpy(&v, p, sizeof v);
  return v;
}

inline Lanes Select(LaneMask take, Lanes yes, Lanes no) {
  return reinterpret_cast<Lanes>((reinterpret_cast<LaneMask>(yes) & take) |
                                 (reinterpret_cast<LaneMask>(no) & ~take));
}

}  // namespace

Autoplay::Autoplay(platform::Host& host) : host_(host) {
  const platform::Vec3 p = host_.GetInput().PointerPosition();
  pointerX_ = p.x;
  pointerY_ = p.y;
  held_ = host_.GetInput().PointerHeld();
  things_.reserve(256);
}

void Autoplay::Reset() {
  scene_ = &host_.ActiveScene();
  sceneLoads_ = host_.SceneLoads();
  framesInScene_ = 0;
  scanned_ = false;
  phase_ = Phase::kIdle;
  phaseStart_ = host_.Clock().now;
  tapped_ = false;
  things_.clear();
  lawn_ = host_.ActiveScene().FindFirst<Wexo::Lawn::LawnMower>() != nullptr;
  weaveSide_ = 1;
  // A new scene starts with the finger lifted.
  if (held_) Up();
}

// The extent of an object's colliders in the path's frame at the nearest place on the path.
static bool Footprint(const platform::SceneObject& o, const platform::Path& path, float& sMin,
                      float& sMax, float& xMin, float& xMax) {
  bool any = false;
  const platform::Node& n = o.GetNode();
  for (const auto& b : o.Behaviours()) {
    const auto* c = dynamic_cast<const platform::Collider*>(b.get());
    if (!c) continue;
    platform::Vec3 size;
    if (const auto* box = dynamic_cast<const platform::BoxCollider*>(c)) {
      size = box->size;
    } else if (const auto* sphere = dynamic_cast<const platform::SphereCollider*>(c)) {
      size = platform::Vec3::One() * (2 * sphere->radius);
    } else if (const auto* cap = dynamic_cast<const platform::CapsuleCollider*>(c)) {
      size = platform::Vec3::One() * (2 * cap->radius);
      const float h = std::max(cap->height, 2 * cap->radius);
      (cap->direction == 0 ? size.x : cap->direction == 1 ? size.y : size.z) = h;
    } else {
      continue;
    }
    const platform::PathSample at = path.Evaluate(path.Project(n.TransformPoint(c->center)));
    const platform::Vec3 right = at.Right();
    for (int corner = 0; corner < 8; ++corner) {
      const platform::Vec3 local{c->center.x + size.x * ((corner & 1) ? 0.5f : -0.5f),
                                 c->center.y + size.y * ((corner & 2) ? 0.5f : -0.5f),
                                 c->center.z + size.z * ((corner & 4) ? 0.5f : -0.5f)};
      const platform::Vec3 d = n.TransformPoint(local) - at.position;
      const float x = platform::Dot(d, right), s = at.distance + platform::Dot(d, at.forward);
      if (!any) {
        sMin = sMax = s;
        xMin = xMax = x;
        any = true;
      }
      sMin = std::min(sMin, s);
      sMax = std::max(sMax, s);
      xMin = std::min(xMin, x);
      xMax = std::max(xMax, x);
    }
  }
  return any;
}

void Autoplay::Scan(game::PlayerMove& player, platform::Path& path) {
  things_.clear();
  scanned_ = true;
  pathVersion_ = path.Version();
  // What the game reacts to: an Obstacle behaviour loses the level, the two tags change the
  // score (PlayerMove reads the tag of whatever trigger it enters).
  host_.ActiveScene().ForEachObject([&](platform::SceneObject& o) {
    Thing t;
    if (o.GetBehaviour<game::Obstacle>()) {
      t.kind = Kind::kObstacle;
    } else if (o.CompareTag("Natural")) {
      t.kind = Kind::kNatural;
    } else if (o.CompareTag("Harmful")) {
      t.kind = Kind::kHarmful;
    } else {
      return true;
    }
    if (!Footprint(o, path, t.sMin, t.sMax, t.xMin, t.xMax)) return true;
    t.object = &o;
    things_.push_back(t);
    return true;
  });
  std::sort(things_.begin(), things_.end(),
            [](const Thing& a, const Thing& b) { return a.sMin < b.sMin; });
  for (size_t i = 0; i < things_.size(); ++i)
    things_[i].reach = i > 0 ? std::max(things_[i - 1].reach, things_[i].sMax) : things_[i].sMax;
  float s0 = 0, s1 = 0, x0 = 0, x1 = 0;
  if (Footprint(player.GetObject(), path, s0, s1, x0, x1)) characterRadius_ = (x1 - x0) / 2;
}

bool Autoplay::GlideTo(float x, float y, float dt) {
  const float dx = x - pointerX_, dy = y - pointerY_;
  const float dist = std::sqrt(dx * dx + dy * dy);
  const float step = kPointerSpeed * dt;
  if (dist == 0) return true;
  if (dist <= step) {
    pointerX_ = x;
    pointerY_ = y;
  } else {
    pointerX_ += dx * (step / dist);
    pointerY_ += dy * (step / dist);
  }
  host_.GetInput().PointerMove(pointerX_, pointerY_);
  return dist <= step;
}

void Autoplay::Down() {
  host_.GetInput().PointerDown(pointerX_, pointerY_);
  held_ = true;
}

void Autoplay::Up() {
  host_.GetInput().PointerUp();
  held_ = false;
}

void Autoplay::BeforeFrame() {
  if (host_.SceneLoads() != sceneLoads_ || &host_.ActiveScene() != scene_) Reset();
  const double now = host_.Clock().now;
  const float dt = host_.Clock().frameTime > 0 ? host_.Clock().frameTime : 1.0f / 60;
  const platform::Scene& scene = host_.ActiveScene();
  game::PlayerMove* player = game::PlayerMove::player.Get();
  game::GameManager* gm = game::GameManager::gm.Get();
  // Not a level (the boot scene): nothing to play.
  if (!player || !gm || &player->GetScene() != &scene || &gm->GetScene() != &scene) return;
  platform::PathFollower* follower = player->splineFollower.Get();
  platform::Path* path = follower ? follower->GetPath() : nullptr;
  if (!path) return;
  // The first frame places what stands on the road; read it after that.
  if (framesInScene_++ < 1) return;
  if (!scanned_ || path->Version() != pathVersion_) Scan(*player, *path);

  if (gm->Settled()) {
    if (held_ && phase_ != Phase::kTapping) Up();
    const platform::SceneObject* win = gm->winPanel.Get();
    const platform::SceneObject* lose = gm->losePanel.Get();
    Tap(win && win->ActiveInScene() ? win : (lose && lose->ActiveInScene() ? lose : nullptr), dt);
    return;
  }
  if (player->isFinish || player->isDead) {
    if (phase_ != Phase::kEnded) {
      phase_ = Phase::kEnded;
      phaseStart_ = now;
    }
    if (held_ && now - phaseStart_ >= kReleaseDelay) Up();
    return;
  }
  const float width = static_cast<float>(host_.GetInput().ScreenWidth());
  const float height = static_cast<float>(host_.GetInput().ScreenHeight());
  if (!player->IsStarted()) {
    if (phase_ != Phase::kWaiting) {
      phase_ = Phase::kWaiting;
      phaseStart_ = now;
    }
    if (held_) {
      // A press the level did not take (it came before the character was ready): lift, retry.
      if (now - phaseStart_ > kStartDelay + 0.5) {
        Up();
        phaseStart_ = now;
      }
      return;
    }
    const bool there = GlideTo(width * kPressX, height * kPressY, dt);
    if (there && now - phaseStart_ >= kStartDelay) {
      pressX_ = pointerX_;
      anchor_ = player->GetNode().LocalPosition().x;
      Down();
    }
    return;
  }
  phase_ = Phase::kSteering;
  if (!held_) {
    pressX_ = pointerX_;
    anchor_ = player->GetNode().LocalPosition().x;
    Down();
    return;
  }
  Steer(*player, *follower, dt);
}

void Autoplay::Steer(game::PlayerMove& player, platform::PathFollower& follower, float dt) {
  const float local = player.GetNode().LocalPosition().x;
  const float s = follower.Distance() + follower.offset.z;
  if (lawn_) {
    // Nothing to pick or dodge on a lawn: no plan, a weave.
    if (std::fabs(local - weaveSide_ * player.maxDistance) < kWeaveTurn) weaveSide_ = -weaveSide_;
    planned_ = follower.offset.x + weaveSide_ * player.maxDistance;
  } else {
    planned_ = Plan(s, follower.offset.x + local, std::max(follower.followSpeed, 1.0f));
  }
  const float sens = player.sensitivity;
  if (sens <= 0) return;  // the drag does not steer: nothing a finger can do
  const float threshold = game::PlayerMove::kDragThreshold;
  const float want = planned_ - follower.offset.x;
  const float reach = player.maxDistance;
  const float d = platform::Clamp(want - anchor_, -reach, reach);
  float px = pressX_;
  if (std::fabs(d) / sens > threshold + 1) {
    px = pressX_ + d / sens;
  } else if (std::fabs(want - local) > kOnTarget) {
    // Inside the drag threshold the character holds still wherever it is: a drag just past the
    // threshold moves it towards the plan, back inside stops it there.
    px = pressX_ + (want > local ? 1.0f : -1.0f) * (threshold + kNudgePixels);
  }
  const float width = static_cast<float>(host_.GetInput().ScreenWidth());
  GlideTo(platform::Clamp(px, 1.0f, width - 1), pointerY_, dt);
}

float Autoplay::Plan(float s, float x, float speed) {
  halfWidth_ = game::PlayerMove::kRoadHalfWidth;
  cellWidth_ = kCellWidth;
  cells_ = std::min(kMaxCells, 2 * static_cast<int>(std::lround(halfWidth_ / cellWidth_)) + 1);
  slices_ = std::min(kMaxSlices, static_cast<int>(std::lround(kLookAheadSeconds / kSliceSeconds)));
  const float lo = -halfWidth_;
  const float ds = speed * kSliceSeconds;
  const float r = characterRadius_;
  // Only the rows the last plan stamped need clearing.
  for (int k = 0; k < costRows_; ++k)
    cost_[k].fill(0.0f);

  int stampedUpTo = -1;  // the last slice given a cost
  auto stamp = [&](float sFrom, float sTo, float xFrom, float xTo, float add) {
    const int k0 = std::max(0, static_cast<int>(std::ceil((sFrom - s) / ds - 0.5f)));
    const int k1 = std::min(slices_ - 1, static_cast<int>(std::floor((sTo - s) / ds + 0.5f)));
    const int c0 = std::max(0, static_cast<int>(std::ceil((xFrom - lo) / cellWidth_)));
    const int c1 = std::min(cells_ - 1, static_cast<int>(std::floor((xTo - lo) / cellWidth_)));
    if (k0 <= k1 && c0 <= c1) stampedUpTo = std::max(stampedUpTo, k1);
    for (int k = k0; k <= k1; ++k)
      for (int c = c0; c <= c1; ++c)
        cost_[k][c] += add;
  };
  const float horizon = s + ds * static_cast<float>(slices_);
  // Everything before the first thing reaching past s - 2r is behind the character.
  const auto ahead = std::partition_point(things_.begin(), things_.end(),
                                          [&](const Thing& t) { return t.reach < s - 2 * r; });
  for (auto it = ahead; it != things_.end(); ++it) {
    const Thing& t = *it;
    if (t.sMin > horizon + kObstacleSoftAlong) break;
    if (t.sMax < s - 2 * r) continue;
    const platform::SceneObject* o = t.object.Get();
    if (!o || !o->ActiveInScene()) continue;
    switch (t.kind) {
      case Kind::kNatural: {
        // Collected items shrink away; and one slice only, so each counts once.
        if (o->GetNode().LocalScale().x < 0.99f) continue;
        const float centre = (t.sMin + t.sMax) / 2;
        const int k = static_cast<int>(std::lround((centre - s) / ds));
        if (k >= 1 && k < slices_)
          stamp(s + ds * k, s + ds * k, t.xMin - r + kNaturalInset, t.xMax + r - kNaturalInset,
                -kNaturalReward);
        break;
      }
      case Kind::kHarmful:
        if (o->GetNode().LocalScale().x < 0.99f) continue;
        stamp(t.sMin - r - kHarmfulAlongMargin, t.sMax + r + kHarmfulAlongMargin,
              t.xMin - r - kHarmfulMargin, t.xMax + r + kHarmfulMargin, kHarmfulCost);
        break;
      case Kind::kObstacle:
        stamp(t.sMin - r - kObstacleAlongMargin, t.sMax + r + kObstacleAlongMargin,
              t.xMin - r - kObstacleMargin, t.xMax + r + kObstacleMargin, kObstacleCost);
        stamp(t.sMin - r - kObstacleAlongMargin - kObstacleSoftAlong,
              t.sMax + r + kObstacleAlongMargin, t.xMin - r - kObstacleMargin - kObstacleSoftMargin,
              t.xMax + r + kObstacleMargin + kObstacleSoftMargin, kObstacleSoftCost);
        break;
    }
  }
  costRows_ = stampedUpTo + 1;

  // Backwards over the slices: the least cost from each cell to the horizon, moving at most
  // `reach` cells a slice. Ties keep still, then prefer the smaller move, the left first.
  // Slices past the last thing stamped cost nothing, and so hold still at a value of 0.
  constexpr int reach =
      std::max(1, static_cast<int>(kPlanLateralSpeed * kSliceSeconds / kCellWidth + 1e-3f));
  static_assert(reach <= kPad, "the padding covers a slice's moves");
  const int last = slices_ - 1;
  const int from = std::min(last, stampedUpTo + 1);
  constexpr float inf = std::numeric_limits<float>::infinity();
  // Only the padding needs the infinite cost: the cells between are all written.
  auto pad = [&](int k) {
    std::fill_n(value_[k].begin(), kPad, inf);
    std::fill_n(value_[k].begin() + kPad + cells_, kPad, inf);
  };
  // Of those still slices, the walk below reads the values of the first only, and the moves
  // of the slices before the lead.
  const int lead = std::min(last, static_cast<int>(std::lround(kLeadSeconds / kSliceSeconds)));
  if (from > 0) {
    pad(from);
    std::copy(cost_[from].begin(), cost_[from].begin() + cells_, value_[from].begin() + kPad);
  }
  for (int k = from; k < lead; ++k)
    std::fill(step_[k].begin(), step_[k].begin() + cells_, int8_t{0});
  // Only the cells the walk below can reach, and those they depend on, are worked out: from
  // where the character is, slice k is at most reach * k cells away.
  const int start = std::clamp(static_cast<int>(std::lround((x - lo) / cellWidth_)), 0, cells_ - 1);
  for (int k = from - 1; k >= 0; --k) {
    const float* next = value_[k + 1].data() + kPad;
    float* row = value_[k].data() + kPad;
    pad(k);
    const int cFrom = std::max(0, start - reach * k), cTo = std::min(cells_ - 1, start + reach * k);
    // Selects rather than branches: which move wins depends on the costs, so a branch would
    // be a coin toss for the processor. Cells four at a time, each lane the same sums and tests
    // as one cell alone (so the same plan to the bit); the rest one by one.
    const float* costs = cost_[k].data();
    int8_t* steps = step_[k].data();
    int c = cFrom;
    for (; c + kLanes - 1 <= cTo; c += kLanes) {
      Lanes best = LoadLanes(next + c);
      LaneMask bestStep{0, 0, 0, 0};
      for (int m = 1; m <= reach; ++m) {
        const float move = kMoveCost * static_cast<float>(m);
        const Lanes moves{move, move, move, move}, tie{1e-3f, 1e-3f, 1e-3f, 1e-3f};
        const Lanes left = LoadLanes(next + c - m) + moves;
        const LaneMask takeLeft = left < best - tie;
        best = Select(takeLeft, left, best);
        bestStep = (LaneMask{-m, -m, -m, -m} & takeLeft) | (bestStep & ~takeLeft);
        const Lanes right = LoadLanes(next + c + m) + moves;
        const LaneMask takeRight = right < best - tie;
        best = Select(takeRight, right, best);
        bestStep = (LaneMask{m, m, m, m} & takeRight) | (bestStep & ~takeRight);
      }
      const Lanes sum = LoadLanes(costs + c) + best;
      std::memcpy(row + c, &sum, sizeof sum);
      for (int j = 0; j < kLanes; ++j)
        steps[c + j] = static_cast<int8_t>(bestStep[j]);
    }
    for (; c <= cTo; ++c) {
      float best = next[c];
      int bestStep = 0;
      for (int m = 1; m <= reach; ++m) {
        const float move = kMoveCost * static_cast<float>(m);
        const float left = next[c - m] + move;
        const bool takeLeft = left < best - 1e-3f;
        best = takeLeft ? left : best;
        bestStep = takeLeft ? -m : bestStep;
        const float right = next[c + m] + move;
        const bool takeRight = right < best - 1e-3f;
        best = takeRight ? right : best;
        bestStep = takeRight ? m : bestStep;
      }
      row[c] = costs[c] + best;
      steps[c] = static_cast<int8_t>(bestStep);
    }
  }
  // Forwards from where the character is, to the slice the steering aims at.
  int c = start;
  for (int k = 0; k < lead; ++k)
    c += step_[k][c];
  return lo + cellWidth_ * static_cast<float>(c);
}

void Autoplay::Tap(const platform::SceneObject* panel, float dt) {
  if (!panel) return;
  const double now = host_.Clock().now;
  if (phase_ != Phase::kTapping) {
    phase_ = Phase::kTapping;
    phaseStart_ = now;
    tapped_ = false;
  }
  const platform::Button* button = panel->GetBehaviourInChildren<platform::Button>();
  if (!button) return;
  // Pressed once and nothing happened (the panel's button not taking clicks yet): try again.
  if (tapped_ && now - phaseStart_ < kRetryTap) return;
  if (tapped_) {
    tapped_ = false;
    phaseStart_ = now - kPanelPause;
  }
  if (now - phaseStart_ < kPanelPause) return;
  const float width = static_cast<float>(host_.GetInput().ScreenWidth());
  const float height = static_cast<float>(host_.GetInput().ScreenHeight());
  const platform::Rect r = platform::LayoutRect(button->GetObject(), width, height);
  if (held_) {
    if (now - pressTime_ >= kTapHold) {
      Up();
      tapped_ = true;
      phaseStart_ = now;
    }
    return;
  }
  if (GlideTo(r.x + r.width / 2, r.y + r.height / 2, dt)) {
    Down();
    pressTime_ = now;
  }
}

}  // namespace runner
