#pragma once
// A low-poly mesh made from a list of simple parts (box, cylinder, cone, sphere, plane, disc), each
// drawn with one material slot, so a designer shapes a prop in data. A part may also say how it
// looks in the prop's polluted form (scaled, shifted, drooping); the parts with such a form make
// the mesh's blend shape 0, "Polluted", a real morph target for a deformable renderer.
//
// Every part stands on its base: a unit shape from y = 0 to y = 1 (a plane lies at y = 0),
// centred on the vertical axis, scaled by `size` and moved by `offset`. A disc lies at y = 0 too,
// its colour fading from the part's at its centre to clear at its rim: a soft blob shadow.
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/core/behaviour.h"
#include "platform/math/color.h"
#include "platform/math/vec3.h"
#include "platform/render/mesh.h"
#include "platform/scene/describe.h"
#include "platform/scene/enum_names.h"

namespace platform {

enum class ShapeKind : int32_t { kBox, kCylinder, kCone, kSphere, kPlane, kDisc };

template <>
struct EnumNames<ShapeKind> {
  static constexpr std::pair<ShapeKind, const char*> kNames[] = {
      {ShapeKind::kBox, "box"},     {ShapeKind::kCylinder, "cylinder"},
      {ShapeKind::kCone, "cone"},   {ShapeKind::kSphere, "sphere"},
      {ShapeKind::kPlane, "plane"}, {ShapeKind::kDisc, "disc"}};
};

struct ShapePart {
  ShapeKind shape = ShapeKind::kBox;
  Vec3 size = Vec3::One();
  Vec3 offset;
  Vec3 euler;  // degrees, about the part's base centre
  int32_t segments = 8;
  int32_t slot = 0;  // the material slot (sub-mesh) it is drawn with
  ColorRGBA color = ColorRGBA::White();
  // The polluted form: positions scaled about the part's base centre, then moved, then lowered
  // by droop × (horizontal distance from the part's axis)².
  Vec3 morphScale = Vec3::One();
  Vec3 morphOffset;
  float morphDroop = 0;

  bool HasMorph() const {
    return !(morphScale.x == 1 && morphScale.y == 1 && morphScale.z == 1) ||
           !(morphOffset.x == 0 && morphOffset.y == 0 && morphOffset.z == 0) || morphDroop != 0;
  }

  static void DescribeRecord(RecordBuilder<ShapePart>& r);
};

// Builds a mesh from parts: one sub-mesh per slot up to the highest slot used, and blend shape 0
// "Polluted" when any part has a polluted form.
void BuildShapeMesh(const std::vector<ShapePart>& parts, Mesh& mesh);

// A generator's parts and the mesh made from them. The mesh is built when the parts are read
// from a file (or set in code) and shared by every copy of the object, so switching a copy on
// for the first time during play builds nothing.
struct MeshParts {
  std::vector<ShapePart> parts;
  std::shared_ptr<const Mesh> mesh;

  static constexpr int32_t kMaxSegments = 64;
  static constexpr int32_t kMaxSlots = 8;
  void Set(std::vector<ShapePart> p);
};

class MeshGenerator : public Behaviour {
 public:
  static constexpr std::string_view kTypeName = "MeshGenerator";
  static void Describe(TypeBuilder<MeshGenerator>& t);

  // Hands the mesh to every renderer on the object.
  void OnCreate() override;
  void OnDestroy() override;

  const Mesh* GetMesh() const { return parts.mesh.get(); }

  MeshParts parts;
};

}  // namespace platform
