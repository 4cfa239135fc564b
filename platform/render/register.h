#pragma once

namespace platform {

class TypeRegistry;

// Registers the rendering kind's behaviour types (cameras, renderers, ...) with `types`.
void RegisterRenderBehaviours(TypeRegistry& types);

}  // namespace platform
