#pragma once

#include "foundation/maths/KoFloatInVec.h"
#include "foundation/maths/KoVector3.h"

class BKTObjectFactory;
class KoRenderInstance;

// The model viewer's debug drawing.
namespace ModelViewer {

// The planes chosen under Grid, 100 each way in steps of 10.
void DrawGrid();
void DrawGrid(const KoVector3& a, const KoVector3& b, const KoFloatInVec& size, const KoFloatInVec& step,
              unsigned long colourA, unsigned long colourB);
void DrawBones(const char*);
// The outliner's selected mesh or primitive on its own; 1 when a primitive
// was drawn.
int RenderOutlinerCurrent();
int RenderOutlinerCurrent(KoRenderInstance* instance, void* selection);
// Branch tripods, mesh spheres and primitive boxes.
void RenderPrimOOBBs(BKTObjectFactory& factory);
void RenderPrimOOBBs(KoRenderInstance* instance);
void RenderCollisionPrims(BKTObjectFactory& factory);
void RenderCollisionPrims(KoRenderInstance* instance);

} // namespace ModelViewer
