/*
 * Passes a texture between two materials in steps that build on each other: Describe declares the
 * fields, Validate holds both slot numbers against their renderers' material counts, and
 * OnFirstActive resolves materials and property ids before it transfers the texture. The casts to
 * size_t in OnFirstActive rely on Validate, which refuses negative slots.
 */
#include "game/effects/lawn/rt_setter.h"

#include "platform/render/render_codecs.h"
#include "platform/render/shader.h"
#include "platform/scene/type_builder.h"

namespace Wexo::Lawn {

void RTSetter::Describe(platform::TypeBuilder<RTSetter>& t) {
  t.Field("_meshRenderer", &RTSetter::_meshRenderer)
      .Required()
      .Help("The renderer whose material provides the texture.");
  t.Field("_meshRenderer1", &RTSetter::_meshRenderer1)
      .Required()
      .Help("The renderer whose material receives it.");
  t.Field("_matIndex", &RTSetter::_matIndex);
  t.Field("_matIndex1", &RTSetter::_matIndex1);
  t.Field("_mainTexName", &RTSetter::_mainTexName).Help("Read on the first material.");
  t.Field("_mainTexName1", &RTSetter::_mainTexName1).Help("Written on the second material.");
  t.State("_txid", &RTSetter::_txid);
  t.State("_txid1", &RTSetter::_txid1);
}

namespace {

bool CheckSlot(const platform::Renderer* r, int32_t slot, const char* name, std::string& field,
               std::string& reason) {
  // With 2 materials, slots 0 and 1 pass while 2 and -1 fail; the sign is tested first because the
  // cast would turn -1 into a huge index. A null renderer passes, as there is no count to compare
  // with.
  if (!r || (slot >= 0 && static_cast<size_t>(slot) < r->MaterialCount())) return true;
  field = name;
  reason = "the renderer has " + std::to_string(r->MaterialCount()) + " material slots, found " +
           std::to_string(slot);
  return false;
}

}  // namespace

bool RTSetter::Validate(const RTSetter& s, std::string& field, std::string& reason) {
  // The && stops at the first failure, so when both slots are wrong, field and reason describe the
  // first.
  return CheckSlot(s._meshRenderer.Get(), s._matIndex, "_matIndex", field, reason) &&
         CheckSlot(s._meshRenderer1.Get(), s._matIndex1, "_matIndex1", field, reason);
}

void RTSetter::OnFirstActive() {
  _mainMaterial = _meshRenderer->OwnMaterial(static_cast<size_t>(_matIndex));
  _txid = platform::PropertyToId(_mainTexName);
  _mainMaterial1 = _meshRenderer1->OwnMaterial(static_cast<size_t>(_matIndex1));
  _txid1 = platform::PropertyToId(_mainTexName1);
  // Both materials are needed; without either, the ids are set but no texture moves.
  if (!_mainMaterial || !_mainMaterial1) return;
  // Whichever kind the first holds: a render texture is shared, a file's path copied.
  if (_mainMaterial->GetRenderTexture(_txid))
    _mainMaterial1->SetRenderTexture(_txid1, _mainMaterial->RenderTextureRef(_txid));
  else
    _mainMaterial1->SetTexture(_txid1, _mainMaterial->GetTexture(_txid));
}

}  // namespace Wexo::Lawn
