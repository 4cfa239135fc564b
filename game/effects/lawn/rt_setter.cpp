#include "game/effects/lawn/rt_setter.h"

#include "platform/render/shader.h"

namespace Wexo::Lawn {

namespace {

bool CheckSlot(const host::Renderer* r, int32_t slot, const char* name, std::string& field,
               std::string& reason) {
  if (!r || (slot >= 0 && static_cast<size_t>(slot) < r->MaterialCount())) return true;
  field = name;
  reason = "the renderer has " + std::to_string(r->MaterialCount()) + " material slots, found " +
           std::to_string(slot);
  return false;
}

}  // namespace

bool RTSetter::Validate(const RTSetter& s, std::string& field, std::string& reason) {
  return CheckSlot(s._meshRenderer.Get(), s._matIndex, "_matIndex", field, reason) &&
         CheckSlot(s._meshRenderer1.Get(), s._matIndex1, "_matIndex1", field, reason);
}

void RTSetter::OnFirstActive() {
  _mainMaterial = _meshRenderer->OwnMaterial(static_cast<size_t>(_matIndex));
  _txid = host::PropertyToId(_mainTexName);
  _mainMaterial1 = _meshRenderer1->OwnMaterial(static_cast<size_t>(_matIndex1));
  _txid1 = host::PropertyToId(_mainTexName1);
  if (!_mainMaterial || !_mainMaterial1) return;
  // Whichever kind the first holds: a render texture is shared, a file's path copied.
  if (_mainMaterial->GetRenderTexture(_txid))
    _mainMaterial1->SetRenderTexture(_txid1, _mainMaterial->RenderTextureRef(_txid));
  else
    _mainMaterial1->SetTexture(_txid1, _mainMaterial->GetTexture(_txid));
}

}  // namespace Wexo::Lawn
