/*
 * Keeps a shadow on the ground beneath its parent and shrinks it as the tracked bodies rise.
 * OnFirstActive records the full scale and each body's resting height, which OnFrame then measures
 * against. Heights are taken in the ground's local space, so a moved or tilted ground still works.
 */
#include "game/effects/contact_shadow.h"

#include <algorithm>

#include "platform/core/node.h"
#include "platform/core/scene_object.h"
#include "platform/scene/type_builder.h"

namespace game {

void ContactShadow::Describe(platform::TypeBuilder<ContactShadow>& t) {
  t.Field("ground", &ContactShadow::ground)
      .Required()
      .Help("An object whose height is the ground's under the shadow's parent.");
  t.Field("bodies", &ContactShadow::bodies)
      .Help("What rises off the ground (the looks' hips); the highest active one counts.");
  t.Field("lift", &ContactShadow::lift)
      .Range(0, 1)
      .Help("Height over the ground, against fighting it.");
  t.Field("fadeHeight", &ContactShadow::fadeHeight)
      .Range(0.01f, 100)
      .Help("The rise at which the shadow has shrunk to nothing.");
  t.State("rise", &ContactShadow::rise);
}

void ContactShadow::OnFirstActive() {
  scale_ = GetNode().LocalScale();
  rest_.assign(bodies.size(), 0);
  const platform::SceneObject* g = ground.Get();
  if (!g) return;
  // Entries pair with bodies by index; a body missing now keeps a resting height of 0.
  for (size_t i = 0; i < bodies.size(); ++i)
    if (const platform::SceneObject* b = bodies[i].Get())
      rest_[i] = g->GetNode().InverseTransformPoint(b->GetNode().Position()).y;
}

void ContactShadow::OnFrame() {
  const platform::SceneObject* g = ground.Get();
  platform::Node& n = GetNode();
  const platform::Node* parent = n.Parent();
  if (!g || !parent) return;
  const platform::Node& gn = g->GetNode();
  const platform::Vec3 under = gn.InverseTransformPoint(parent->Position());
  n.SetPosition(gn.TransformPoint({under.x, lift, under.z}));

  float highest = 0;
  bool any = false;
  for (size_t i = 0; i < bodies.size() && i < rest_.size(); ++i) {
    const platform::SceneObject* b = bodies[i].Get();
    if (!b || !b->ActiveInScene()) continue;
    const float h = gn.InverseTransformPoint(b->GetNode().Position()).y - rest_[i];
    // The first active body sets the value outright, so a rise below rest stays negative instead
    // of becoming 0.
    highest = any ? std::max(highest, h) : h;
    any = true;
  }
  rise = any ? highest : 0;
  // A rise of 0.5 with a fadeHeight of 2 keeps 0.75 of the size. Scaling from the recorded scale
  // stops the shrinking from compounding each frame.
  const float keep = 1 - std::clamp(rise / fadeHeight, 0.0f, 1.0f);
  n.SetLocalScale(scale_ * keep);
}

}  // namespace game
