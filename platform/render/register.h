#pragma once

namespace host {

class TypeRegistry;

// Registers the rendering kind's behaviour types (cameras, renderers, ...) with `types`.
void RegisterRenderBehaviours(TypeRegistry& types);

}  // namespace host
