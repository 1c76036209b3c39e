#pragma once

#include <cstdint>

#include "foundation/maths/Aabb.h"
#include "objects/TrailShapeExtruderBase.h"

// A fading tube or ribbon: a cross-section swept along a moving transform,
// one ring per update, the older half of the trail fading out and its
// height easing towards the cross-section's first point.
class TrailShapeExtruder final : public TrailShapeExtruderBase {
public:
    TrailShapeExtruder() = default;
    ~TrailShapeExtruder() override;
    TrailShapeExtruder(const TrailShapeExtruder&) = delete;
    TrailShapeExtruder& operator=(const TrailShapeExtruder&) = delete;

    bool Initialize(KoRenderMaterial* pMaterial, int capacity) override;
    // Must follow Initialize: the capacity sizes the vertex store.
    void SetExtrusionShape(int iNumPoints, const KoVector3* pPoints, const KoVector3* pNormals) override;
    void Update(const KoMatrix44& transform, float alpha) override;
    void Render(float fAlpha, unsigned char red, unsigned char green, unsigned char blue) override;

    // Rings held.
    int NumRings() const;
    // Ring r's (from the oldest) point i.
    const KoVector3& RingPoint(int r, int i) const { return m_pRenderPoints[Slot(r) * m_iNumPoints + i]; }
    float RingTexCoord(int r) const { return m_pRenderTexCoords[Slot(r) * m_iNumPoints]; }
    // The ring alphas of segment s of S: the older half fades.
    static void SegmentFades(int s, int segments, float& nearFade, float& farFade);

    // Sets this extruder's creator for the trails.
    static void InstallCreator();

    int m_iNumPoints = 0;
    KoVector3* m_pPoints = nullptr;  // owned
    KoVector3* m_pNormals = nullptr; // owned
    KoVector3* m_pRenderPoints = nullptr; // owned, capacity x n
    float* m_pRenderTexCoords = nullptr;  // owned, capacity x n
    int m_iMaxItemsInTrailBuffer = 0;
    float m_fCurrentTexCoord = 0.0f;
    float m_fVOffset = 0.0f;
    Aabb m_bounds;
    KoRenderMaterial* m_pMaterial = nullptr;
    bool m_bContinuousUMapping = true;
    bool m_bContinuousVMapping = true;
    bool m_bInvertMapping = true;
    bool m_bRotateUVGeneration = true;

private:
    int Slot(int r) const { return (m_iHead + r) % m_iMaxItemsInTrailBuffer; }
    void FreeShape();
};
