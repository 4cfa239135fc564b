/*
 * Splits a binding text into an object path, a type name and an operation name, and later calls
 * that operation in a scene. Parse checks the names against a registry, but keeps only the names.
 * Invoke looks them up again in the scene's own types, so the target is whatever matches at that
 * moment.
 */
#include "platform/scene/call_binding.h"

#include "platform/core/scene.h"
#include "platform/scene/type_registry.h"

namespace platform {

bool CallBinding::Parse(const std::string& text, CallBinding& out, std::string& error,
                        const TypeRegistry& types) {
  CallBinding b;
  b.text = text;
  std::string rest = text;
  // The last colon splits, so an object path may hold colons itself: "a:b:Door.Open" gives the
  // path "a:b" and the rest "Door.Open".
  size_t colon = text.rfind(':');
  if (colon != std::string::npos) {
    b.objectPath = text.substr(0, colon);
    rest = text.substr(colon + 1);
    if (b.objectPath.empty()) {
      error = "binding '" + text + "' has an empty object path";
      return false;
    }
  }
  // The first dot ends the type name; a further dot would belong to the operation.
  size_t dot = rest.find('.');
  if (dot == std::string::npos || dot == 0 || dot + 1 == rest.size()) {
    error = "binding '" + text + "' is not \"Type.Operation\" or \"path:Type.Operation\"";
    return false;
  }
  b.typeName = rest.substr(0, dot);
  b.operation = rest.substr(dot + 1);
  const BehaviourType* type = types.Find(b.typeName);
  if (!type) {
    error = "binding '" + text + "': unknown behaviour type '" + b.typeName + "'";
    return false;
  }
  if (!type->FindOperation(b.operation)) {
    error =
        "binding '" + text + "': " + b.typeName + " has no public operation '" + b.operation + "'";
    return false;
  }
  out = std::move(b);
  return true;
}

bool CallBinding::Invoke(Scene& scene, std::string& error) const {
  const TypeRegistry* types = scene.Types();
  const BehaviourType* type = types ? types->Find(typeName) : nullptr;
  const OperationInfo* op = type ? type->FindOperation(operation) : nullptr;
  if (!op) {
    error = "binding '" + text + "' names no operation";
    return false;
  }
  Behaviour* target = nullptr;
  if (!objectPath.empty()) {
    SceneObject* o = scene.FindObject(objectPath);
    if (!o) {
      error = "call '" + text + "': no object '" + objectPath + "' in scene " + scene.Name();
      return false;
    }
    target = o->GetBehaviourByType(typeName);
  } else {
    // The walk goes on while nothing is found. Inactive objects and those about to be destroyed
    // are passed over here; an object named by path is not tested for either.
    scene.ForEachObject([&](SceneObject& o) {
      if (o.ActiveInScene() && !o.PendingDestroy()) target = o.GetBehaviourByType(typeName);
      return target == nullptr;
    });
  }
  if (!target) {
    error = "call '" + text + "': no " + typeName + " in scene " + scene.Name();
    return false;
  }
  op->call(*target);
  return true;
}

}  // namespace platform
