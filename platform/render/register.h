#pragma once

namespace host {

// Registers the rendering kind's behaviour types (cameras, renderers, ...).
void RegisterRenderBehaviours();

}  // namespace host
