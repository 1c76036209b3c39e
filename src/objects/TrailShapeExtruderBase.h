#pragma once

#include <cstdint>

#include "foundation/maths/KoMatrix44.h"
#include "foundation/maths/KoVector3.h"

struct KoRenderMaterial;

// What a trail asks of the ribbon the world effects build: a ring of
// transforms swept along a cross-section and drawn with a material. The
// effects derive their extruder from this and set its creator at start-up;
// without a creator no trail can be made.
class TrailShapeExtruderBase {
public:
    virtual ~TrailShapeExtruderBase() = default;

    // The material and the ring's capacity, in transforms.
    virtual bool Initialize(KoRenderMaterial* pMaterial, int capacity) = 0;
    // Copies the cross-section: n points and their normals, in the trail's
    // own frame.
    virtual void SetExtrusionShape(int iNumPoints, const KoVector3* pPoints, const KoVector3* pNormals) = 0;
    // Adds a ring at the transform.
    virtual void Update(const KoMatrix44& transform, float alpha) = 0;
    virtual void Render(float fAlpha, unsigned char red, unsigned char green, unsigned char blue) = 0;

    // The ring of transforms, which a trail empties when it starts anew.
    int m_iHead = 0; // oldest
    int m_iTail = 0; // next free
    bool m_bNextTrailIsNew = true;
    bool m_bEmpty = true;
};

// Makes an extruder; null when none can be made.
using TrailShapeExtruderCreator = TrailShapeExtruderBase* (*)();
void SetTrailShapeExtruderCreator(TrailShapeExtruderCreator creator);
TrailShapeExtruderCreator GetTrailShapeExtruderCreator();
