#pragma once

#include <cstdint>

#include "foundation/maths/KoFloatInVec.h"
#include "foundation/maths/KoMatrix33.h"
#include "objects/BKTObjectFactory.h"
#include "ui/system/CVornToolCallbackClass.h"

class KoRenderInstance;
struct KoRenderForest;

// The front end's 3D objects (group 28): four object factories the menu
// scripts fill with models from loaded forests and animate, drawn by the
// application's render paths or through a 2D screen object, and the front
// end's environment map.

// Draws a factory inside the rectangle of the 2D callback objects that
// carry its id.
class Tool3DToolCallback : public CVornToolCallbackClass {
public:
    Tool3DToolCallback();
    bool RenderObject(uint32_t pass, const CCallbackObject* object, const PosData& corners) override;

    uint32_t iFactory = 0;
    KoRenderInstance* pCamera = nullptr; // its first camera draws the factory
    bool bActive = false;
};

inline constexpr int32_t kNumTool3DFactories = 4;
extern BKTObjectFactory g_Tool3DObjectFactory[kNumTool3DFactories];
extern Tool3DToolCallback g_Tool3DCallbacks[kNumTool3DFactories];
// Whether the application draws through its front-end path.
extern bool bDoFrontEndRender;

// What the application lends the callbacks: its alpha-primitive collector
// around a factory's draw, and the drawing of what it collected.
struct Tool3DRenderHooks {
    void (*startAlphaCollector)() = nullptr;
    void (*renderCollectedAlpha)() = nullptr;
};
void SetTool3DRenderHooks(const Tool3DRenderHooks& hooks);

void InstallTool3DNatives();

// Calls visit(n) for factory n in 0-3, for every factory in order for a
// negative n, and for none above 3; with `skipCallbacks` a factory whose
// callback is active is left out.
template <typename Visit>
void ForTool3DFactories(int32_t n, bool skipCallbacks, Visit visit)
{
    for (int32_t f = n < 0 ? 0 : n; f < kNumTool3DFactories && (n < 0 || f == n); ++f)
        if (!skipCallbacks || !g_Tool3DCallbacks[f].bActive)
            visit(f);
}

// The rotation of Tool3D_SetOrientation: a about X, then b and c both about
// Y, from the engine's lookup tables.
KoMatrix33 Tool3DOrientation(float a, float b, float c);

// The application's frame hooks.
void CleanUpVMTool3D();
void Tool3D_Update(int32_t factory);
void Tool3D_PrepareForRendering(const KoFloatInVec& timeStep, int32_t factory);
void Tool3D_Render(int32_t factory);
bool Tool3D_IsRenderFrontEnd();
// Whether the instance is one of the front end's (in a factory, or made
// or taken out by the natives): render-instance handles name only these.
bool Tool3DHoldsInstance(const KoRenderInstance* instance);
// A forest going away takes the objects made from it with it.
void Tool3D_ForestReleased(const KoRenderForest* forest);
