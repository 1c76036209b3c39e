#pragma once

#include <cstdint>

struct KoRenderMaterial;

// The drawing ends of the skid marks and the ribbon trails, whose extruders
// lie above the engine and compute the vertices. A trail is an immediate
// primitive of SPVERTEX_PUC vertices: BeginTrail opens it (null when the
// frame's temporary memory is spent or the material has no texture: the trail
// is then skipped), the caller writes at most `numVertices` vertices with
// KoPlatformImmediatePrimitive::SetVertexPUC and gives the advanced write
// position to EndTrail.
namespace SkidMarkBackEnd {

// Around all the skid marks: no depth writes and a small depth offset, so the
// marks lie on the road without fighting it.
void BeginPlatformRender();
void EndPlatformRender();
// A triangle strip, alpha-blended, in the material's first texture.
void* BeginTrail(KoRenderMaterial* material, uint32_t numVertices);
void EndTrail(void* primHandle);

} // namespace SkidMarkBackEnd

namespace TrailShapeBackEnd {

// A triangle list in `material`'s first texture, additive when the
// extruder's own material (`extruderMaterial`) has the additive fill, else
// alpha-blended.
void* BeginTrail(const KoRenderMaterial* extruderMaterial, KoRenderMaterial* material, uint32_t numVertices);
void EndTrail(void* primHandle);

} // namespace TrailShapeBackEnd
