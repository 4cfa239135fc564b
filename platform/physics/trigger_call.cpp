/*
 * Filters trigger entries by tag and by earlier calls, then invokes the bound operation in the
 * object's scene and logs a warning if that fails.
 */
#include "platform/physics/trigger_call.h"

#include "platform/core/scene.h"
#include "platform/log/log.h"
#include "platform/physics/collider.h"
#include "platform/scene/call_binding_codec.h"
#include "platform/scene/type_builder.h"

namespace platform {

void TriggerCall::Describe(TypeBuilder<TriggerCall>& t) {
  t.Field("tag", &TriggerCall::tag).Help("The tag of what sets it off; empty: anything.");
  t.Field("onEnter", &TriggerCall::onEnter).Required();
  t.Field("once", &TriggerCall::once).Help("Only the first entry calls.");
  t.State("calls", &TriggerCall::calls);
}

void TriggerCall::OnTriggerEnter(Collider& other) {
  if (!tag.empty() && !other.GetObject().CompareTag(tag)) return;
  if (once && calls > 0) return;
  // Counted before the call and whatever its outcome, so with `once` set a failed call also uses
  // up the single chance.
  ++calls;
  std::string error;
  if (!onEnter.Invoke(GetScene(), error))
    if (Log* log = GetScene().GetServices().Find<Log>())
      log->Warning("TriggerCall on " + GetObject().Path() + ": " + error);
}

}  // namespace platform
