#include "platform/physics/trigger_call.h"

#include "platform/core/scene.h"
#include "platform/log/log.h"
#include "platform/physics/collider.h"

namespace host {

void TriggerCall::OnTriggerEnter(Collider& other) {
  if (!tag.empty() && !other.GetObject().CompareTag(tag)) return;
  if (once && calls > 0) return;
  ++calls;
  std::string error;
  if (!onEnter.Invoke(GetScene(), error))
    if (Log* log = GetScene().GetServices().Find<Log>())
      log->Warning("TriggerCall on " + GetObject().Path() + ": " + error);
}

}  // namespace host
