#include "platform/render/register.h"

#include "platform/render/camera.h"

namespace host {

void RegisterRenderBehaviours() {
  TypeRegistry::Global().Register<Camera>();
}

}  // namespace host
