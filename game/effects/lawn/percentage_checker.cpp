/*
 * Measures what share of the mask is marked, shows it on a bar and moves to the next scene once
 * the share passes a threshold. OnFirstActive sizes the buffers to the mask; each OnFrame copies
 * the mask to a temporary texture, runs the kernel over it, reads the values back and lets Sum
 * total them. To keep this cheap, the frame remembers which textures and versions it last measured
 * and redoes only the rows written since. Any mismatch falls back to a full measurement, and a
 * failure ends the frame with the old percentage kept.
 */
#include "game/effects/lawn/percentage_checker.h"

#include <algorithm>

#include "platform/compute/compute_codecs.h"
#include "platform/compute/compute_device.h"
#include "platform/core/scene_object.h"
#include "platform/log/log.h"
#include "platform/render/render_codecs.h"
#include "platform/render/shader.h"
#include "platform/scene/scene_manager.h"
#include "platform/scene/type_builder.h"

namespace Wexo::Lawn {

void PercentageChecker::Describe(platform::TypeBuilder<PercentageChecker>& t) {
  t.State("percentage", &PercentageChecker::percentage);
  t.Field("_cs", &PercentageChecker::_cs).Required().Help("Holds the kernel CSMain.");
  t.Field("_meshRenderer", &PercentageChecker::_meshRenderer)
      .Required()
      .Help("The renderer whose material holds the mask texture.");
  t.Field("_matIndex", &PercentageChecker::_matIndex).Help("Which of its materials.");
  t.Field("_mainTexName", &PercentageChecker::_mainTexName)
      .Help("The texture property holding the mask.");
  t.State("_txid", &PercentageChecker::_txid);
  t.State("_mainMaterial", &PercentageChecker::_mainMaterial);
  t.State("_texture", &PercentageChecker::_texture);
  t.State("kernelindex", &PercentageChecker::kernelindex);
  t.Field("_filledSlider", &PercentageChecker::_filledSlider)
      .Required()
      .Help("The bar whose fill shows the share.");
}

bool PercentageChecker::Validate(const PercentageChecker& c, std::string& field,
                                 std::string& reason) {
  // An unset renderer or shader passes here; Describe marks both as required.
  const platform::Renderer* r = c._meshRenderer.Get();
  if (r && (c._matIndex < 0 || static_cast<size_t>(c._matIndex) >= r->MaterialCount())) {
    field = "_matIndex";
    reason = "the renderer has " + std::to_string(r->MaterialCount()) + " material slots, found " +
             std::to_string(c._matIndex);
    return false;
  }
  if (c._cs && c._cs->FindKernel(kKernel) < 0) {
    field = "_cs";
    reason = c._cs->path + " holds no kernel CSMain";
    return false;
  }
  return true;
}

// Called every frame while a problem lasts, so it logs only when the reason differs from the last
// one. A successful frame clears lastError_, and the same problem is then logged again if it
// returns.
void PercentageChecker::Fail(const std::string& reason) {
  if (reason != lastError_)
    Service<platform::Log>().Warning("PercentageChecker on '" + GetObject().Path() +
                                     "': " + reason);
  lastError_ = reason;
}

// Needs the mask to be in the material already, which LawnMower::OnCreate sees to. If it is not,
// sumBuffer stays null, and OnFrame takes that as the sign that there is nothing to measure with.
void PercentageChecker::OnFirstActive() {
  _mainMaterial = _meshRenderer->OwnMaterial(static_cast<size_t>(_matIndex));
  _txid = platform::PropertyToId(_mainTexName);
  kernelindex = _cs->FindKernel(kKernel);
  _texture = _mainMaterial ? _mainMaterial->GetRenderTexture(_txid) : nullptr;
  if (!_texture || !_texture->IsCreated()) return;  // each frame says why
  const size_t texels = static_cast<size_t>(_texture->Width()) * _texture->Height();
  results.assign(texels, 0.0f);
  // One 4-byte float per texel, matching results entry for entry.
  sumBuffer = std::make_unique<platform::ComputeBuffer>(static_cast<int32_t>(texels), 4);
  // One entry more than there are rows: entry y is the total of the rows before y, and the last is
  // the total of all.
  rowStart_.assign(static_cast<size_t>(_texture->Height()) + 1, 0.0f);
  rowZero_.assign(static_cast<size_t>(_texture->Height()), 1);
}

// Totals results again from row `from` on, starting from the stored total of the rows before it,
// which must be unchanged since an earlier call. Later rows are added anew instead of adjusting
// the old total by a difference, because float addition depends on order; this way a partial
// update gives exactly what a full one would. Only rows first..last have their all-zero flag
// looked at again.
void PercentageChecker::Sum(int32_t from, int32_t first, int32_t last) {
  const auto rows = static_cast<int32_t>(rowZero_.size());
  const size_t w = results.size() / rowZero_.size();
  float sum = rowStart_[static_cast<size_t>(from)];
  for (int32_t y = from; y < rows; ++y) {
    const float* row = results.data() + static_cast<size_t>(y) * w;
    rowStart_[static_cast<size_t>(y)] = sum;
    if (y >= first && y <= last)
      rowZero_[static_cast<size_t>(y)] = std::all_of(row, row + w, [](float v) { return v == 0; });
    if (rowZero_[static_cast<size_t>(y)]) continue;  // adding zeros leaves a float sum as it is
    for (size_t x = 0; x < w; ++x)
      sum += row[x];
  }
  rowStart_[static_cast<size_t>(rows)] = sum;
}

void PercentageChecker::OnFrame() {
  // 1. Whatever render texture the material holds now.
  _texture = _mainMaterial ? _mainMaterial->GetRenderTexture(_txid) : nullptr;
  if (!_texture) {
    const std::string& path = _mainMaterial ? _mainMaterial->GetTexture(_txid) : "";
    Fail("the texture under " + _mainTexName + " is not a render texture (" +
         (path.empty() ? std::string("none") : "'" + path + "'") + ")");
    return;
  }
  if (!sumBuffer) {
    Fail("no render texture was under " + _mainTexName + " when the level began");
    return;
  }
  const int32_t w = _texture->Width(), h = _texture->Height();
  // The buffers were sized once, so a mask with another number of texels cannot be measured.
  if (static_cast<size_t>(w) * h != results.size() || !_texture->IsCreated()) {
    Fail("the mask under " + _mainTexName + " changed its size to " + std::to_string(w) + "x" +
         std::to_string(h) + " (or is not created); it must keep the size it began with");
    return;
  }
  auto& device = Service<platform::ComputeDevice>();

  // 2. The working copy, from the device's pool of temporaries.
  platform::RenderTextureDesc desc = _texture->Desc();
  desc.enableRandomWrite = true;
  // Borrowed from here on: every way out below has to release it.
  platform::RenderTexture* work = device.GetTemporary(desc);
  if (!device.CreateTexture(*work, error_)) {
    device.ReleaseTemporary(work);
    Fail(error_);
    return;
  }
  // Which rows of the mask were written since the last measurement, when that one is still
  // what the working copy and the buffer hold: only those are copied, measured and read back.
  const bool known = measured_ && work == work_ && work->Version() == workVersion_ &&
                     _texture == measuredMask_ && sumBuffer->Version() == bufferVersion_ &&
                     rowZero_.size() == static_cast<size_t>(h);
  // The whole mask, unless ChangedRows narrows it. When known is false that call is skipped and
  // the full range stands.
  int32_t first = 0, last = h - 1;
  const bool changed = !known || _texture->ChangedRows(maskVersion_, first, last);
  // Cleared until the frame completes, so a failure partway makes the next frame measure
  // everything instead of trusting half-updated data.
  measured_ = false;
  if (changed) {
    // 3. The copy, with the mask as the active target meanwhile.
    platform::RenderTexture* previous = device.ActiveRenderTarget();
    device.SetActiveRenderTarget(_texture);
    const bool copied = known ? device.CopyTextureRows(*_texture, *work, first, last, error_)
                              : device.CopyTexture(*_texture, *work, error_);
    // Restored before the result is looked at, so a failed copy does not leave the mask as the
    // active target.
    device.SetActiveRenderTarget(previous);
    // 4, 5. One value per texel; the texels of a partial 8 x 8 group are left out.
    const int32_t groupsY = h / 8;
    // Changed rows are widened to whole groups: rows 100 to 117 fall in groups 12 to 14, which
    // cover rows 96 to 119. With a height of 500 there are 62 full groups; a change only in rows
    // 496 to 499 gives g0 = 62 above g1 = 61, and nothing is dispatched or read back.
    const int32_t g0 = first / 8, g1 = std::min(last / 8, groupsY - 1);
    bool ok = copied;
    if (ok) {
      _cs->SetBuffer(kernelindex, "diffSum", sumBuffer.get());
      // The kernel's row stride; it has to equal the mask's width, as Sum and the partial read
      // count rows that way.
      _cs->SetFloat("resolution", static_cast<float>(work->Width()));
      _cs->SetTexture(kernelindex, "Input", work);
      if (g0 <= g1)
        ok = known ? device.DispatchRows(*_cs, kernelindex, w / 8, groupsY, 1, g0, g1, error_)
                   : device.Dispatch(*_cs, kernelindex, w / 8, groupsY, 1, error_);
    }
    if (!ok) {
      device.ReleaseTemporary(work);
      Fail(error_);
      return;
    }
    // 6 to 8. Read back (waits for the device), then summed in index order in single precision.
    if (!known) {
      device.GetData(*sumBuffer, results);
      Sum(0, 0, h - 1);
    } else if (g0 <= g1) {
      const size_t row = static_cast<size_t>(w);
      // Offset and length are in entries: groups 12 to 14 of a mask 64 wide start at 12 * 8 * 64 =
      // 6144 and hold 3 * 8 * 64 = 1536.
      device.GetDataRange(*sumBuffer, results, static_cast<size_t>(g0) * 8 * row,
                          static_cast<size_t>(g1 - g0 + 1) * 8 * row);
      Sum(g0 * 8, g0 * 8, g1 * 8 + 7);
    }
    // A share from 0 to 1, not out of 100: 8192 marked texels of 32768 give 0.25.
    percentage = rowStart_.back() / static_cast<float>(results.size());
  }
  measured_ = true;
  measuredMask_ = _texture;
  maskVersion_ = _texture->Version();
  work_ = work;
  // Taken after the copy, so that if another user of the pool writes to this temporary in between,
  // the versions differ and the next frame measures in full.
  workVersion_ = work->Version();
  bufferVersion_ = sumBuffer->Version();
  lastError_.clear();
  // 9, 10.
  if (platform::Image* bar = _filledSlider.Get()) bar->SetFillAmount(percentage);
  if (static_cast<double>(percentage) > kThreshold) {
    auto& scenes = Service<platform::SceneManager>();
    const int32_t b = scenes.ActiveSceneIndex(), n = scenes.SceneCount();
    // After the last scene it goes round to index 1, not 0: with 5 scenes, 2 leads to 3 and 4
    // leads to 1.
    scenes.LoadScene(b == n - 1 ? 1 : b + 1);
  }
  // 11.
  device.ReleaseTemporary(work);
}

void PercentageChecker::OnDestroy() {
  sumBuffer.reset();
}

}  // namespace Wexo::Lawn
