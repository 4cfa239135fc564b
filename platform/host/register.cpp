#include "platform/host/register.h"

#include "platform/ui/widgets.h"

namespace host {

void RegisterHostBehaviours() {
  RegisterUiBehaviours();
}

}  // namespace host
