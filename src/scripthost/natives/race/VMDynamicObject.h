#pragma once

#include "foundation/maths/KoFloatInVec.h"

class BKTObjectFactory;
struct KoRenderForest;

// The DynamicObject natives (group 16): animated scene objects made from
// loaded forests, their animations, visibility, loop callbacks into the
// script, and the current light group and camera.
void InstallDynamicObjectNatives();

// The objects the scripts made (DynObj_CreateObject), newest first: each
// lives while the script that made it runs and the forest it stands on is
// loaded, and is updated, prepared and drawn with the scene through the
// application's frame hooks below.
const BKTObjectFactory& DynObj_ScriptObjects();
// Each logic step that is not paused.
void DynObj_UpdateObjects();
// Each drawn frame, at the fraction of a logic step it stands at.
void DynObj_PrepareObjectsForRendering(const KoFloatInVec& interpolation);
// In each view of the scene.
void DynObj_RenderObjects();
// A forest going away takes the objects made from it with it.
void DynObj_ForestReleased(const KoRenderForest* forest);
