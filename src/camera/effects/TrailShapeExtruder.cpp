/*
 * Sweeps a cross-section along a moving transform and draws its path as a fading strip of
 * triangles. Initialize sets the capacity, SetExtrusionShape sizes the stores from it, and each
 * unpaused Update then writes one world-space ring into a circular buffer, dropping the oldest
 * ring once the buffer is full. Render walks the rings from oldest to newest and joins neighbours
 * with quads. Head equal to tail can mean no rings or a full buffer, so a separate empty flag
 * tells the two apart.
 */
#include "camera/effects/TrailShapeExtruder.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "engine/camera/KoHWCamera.h"
#include "engine/debug/KoPlatformImmediatePrimitive.h"
#include "engine/effects/KoTrailBackEnd.h"
#include "foundation/maths/KoVector2.h"
#include "framework/GameTime.h"
#include "platform/gx/GX.h"

namespace {

// A squared distance: a step shorter than about 0.032 counts as standing still and does not
// advance the texture coordinate.
constexpr float kRingMinSegmentSq = 0.001f;
constexpr float kRingTexCoordPerMetre = 0.5f;
constexpr float kFadeQuarterTurn = 1.5708f;
constexpr float kFadeSizeSegNoMul = 0.5f; // the share of the trail that fades

} // namespace

TrailShapeExtruder::~TrailShapeExtruder() { FreeShape(); }

void TrailShapeExtruder::FreeShape()
{
    delete[] m_pPoints;
    delete[] m_pNormals;
    delete[] m_pRenderPoints;
    delete[] m_pRenderTexCoords;
    m_pPoints = m_pNormals = m_pRenderPoints = nullptr;
    m_pRenderTexCoords = nullptr;
    m_iNumPoints = 0;
}

bool TrailShapeExtruder::Initialize(KoRenderMaterial* pMaterial, int capacity)
{
    m_iMaxItemsInTrailBuffer = capacity;
    m_pMaterial = pMaterial;
    return true;
}

// The old shape is freed before the new one is copied, so the arguments must not point into this
// extruder's own arrays. A rejected shape leaves zero points, which makes Update and Render do
// nothing.
void TrailShapeExtruder::SetExtrusionShape(int iNumPoints, const KoVector3* pPoints, const KoVector3* pNormals)
{
    FreeShape();
    // The lengths come from the tuning tables: a ring store past the int
    // range would wrap to a small one that the rings then overrun.
    const int64_t vertices = static_cast<int64_t>(iNumPoints) * m_iMaxItemsInTrailBuffer;
    if (iNumPoints <= 0 || m_iMaxItemsInTrailBuffer <= 0 || vertices > std::numeric_limits<int>::max())
        return;
    m_iNumPoints = iNumPoints;
    m_pPoints = new KoVector3[iNumPoints];
    m_pNormals = new KoVector3[iNumPoints];
    for (int i = 0; i < iNumPoints; ++i) {
        m_pPoints[i] = pPoints[i];
        m_pNormals[i] = pNormals[i];
    }
    // Counted in 32 bits, the stores' sizes in bytes cannot overflow.
    const auto count = static_cast<uint32_t>(vertices);
    m_pRenderPoints = new KoVector3[count];
    m_pRenderTexCoords = new float[count];
    m_bNextTrailIsNew = true;
}

int TrailShapeExtruder::NumRings() const
{
    if (m_bEmpty)
        return 0;
    // Head is the oldest ring and tail the next slot to write. With capacity 4, head 3 and tail 1
    // give 1 + 4 - 3 = 2 rings; head and tail both 2 give 4, a full buffer.
    return m_iHead < m_iTail ? m_iTail - m_iHead : m_iTail + m_iMaxItemsInTrailBuffer - m_iHead;
}

void TrailShapeExtruder::Update(const KoMatrix44& transform, float)
{
    if (GameTime::IsUpdatePaused() || m_iNumPoints == 0)
        return;
    if (m_bNextTrailIsNew) {
        m_bNextTrailIsNew = false;
        m_fCurrentTexCoord = m_fVOffset;
        m_iHead = m_iTail = 0;
        m_bEmpty = true;
        const float big = std::numeric_limits<float>::max();
        // Inverted bounds, so the first point sets both corners. They only grow during a trail and
        // do not shrink when old rings drop out.
        m_bounds = Aabb(KoVector3(big, big, big), KoVector3(-big, -big, -big));
    }
    const int capacity = m_iMaxItemsInTrailBuffer;
    // Adding the capacity first keeps the remainder from going negative when the tail is slot 0.
    const int previous = (m_iTail + capacity - 1) % capacity;
    float length = 0.0f;
    for (int i = 0; i < m_iNumPoints; ++i) {
        const KoVector3 world = m_pPoints[i].MatrixMultiply33(transform) + transform.m_vTran.AsKoVector3();
        m_bounds.m_vMins = KoVector3(std::min(m_bounds.m_vMins.x, world.x), std::min(m_bounds.m_vMins.y, world.y),
                                     std::min(m_bounds.m_vMins.z, world.z));
        m_bounds.m_vMaxs = KoVector3(std::max(m_bounds.m_vMaxs.x, world.x), std::max(m_bounds.m_vMaxs.y, world.y),
                                     std::max(m_bounds.m_vMaxs.z, world.z));
        if (!m_bEmpty) {
            const float sq = (m_pRenderPoints[previous * m_iNumPoints + i] - world).GetLengthSquared().v;
            length = sq > kRingMinSegmentSq ? std::sqrt(sq) : 0.0f;
        }
        m_pRenderPoints[m_iTail * m_iNumPoints + i] = world;
        m_pRenderTexCoords[m_iTail * m_iNumPoints + i] = m_fCurrentTexCoord;
    }
    // In a full buffer the ring just written has replaced the oldest one, so the head moves on
    // with the tail. With capacity 4, the fifth ring goes into slot 0 and the head becomes 1.
    if (!m_bEmpty && m_iHead == m_iTail)
        m_iHead = (m_iHead + 1) % capacity;
    m_iTail = (m_iTail + 1) % capacity;
    m_bEmpty = false;
    // Advanced only after the loop, so that all points of one ring carry the same coordinate;
    // RingTexCoord relies on this and reads point 0 alone.
    m_fCurrentTexCoord += kRingTexCoordPerMetre * length;
}

void TrailShapeExtruder::SegmentFades(int s, int segments, float& nearFade, float& farFade)
{
    // A fade is the share of alpha taken away: 1 is transparent. With 7 segments, 8 * 0.5 = 4 of
    // them fade: segment 0 goes from 1 to about 0.92 and segment 3 from about 0.38 to nearly 0.
    const int fading = static_cast<int>(static_cast<float>(segments + 1) * kFadeSizeSegNoMul);
    nearFade = farFade = 0.0f;
    if (s < fading) {
        nearFade = std::cos(kFadeQuarterTurn * static_cast<float>(s) / static_cast<float>(fading));
        farFade = std::cos(kFadeQuarterTurn * static_cast<float>(s + 1) / static_cast<float>(fading));
    }
    // The newest ring is transparent too, so the leading edge blends in instead of ending in a
    // hard line.
    if (s == segments - 1)
        farFade = 1.0f;
}

void TrailShapeExtruder::Render(float fAlpha, unsigned char red, unsigned char green, unsigned char blue)
{
    if (m_pMaterial == nullptr)
        return;
    const int rings = NumRings();
    const int segments = rings - 1;
    const int n = m_iNumPoints;
    // Its rings are vertices for the chip alone.
    if (rings == 0 || segments < 1 || n < 2 || !GXDrawsRead())
        return;
    // The rings are already in world space, so no further transform may be applied.
    g_hwCamera.SetWorldMatrix(KoMatrix44Constants::IDENTITY());
    // The vertex count must match what the loops below emit: 5 points and 3 segments give 4 * 3 *
    // 6 = 72.
    void* p = TrailShapeBackEnd::BeginTrail(m_pMaterial, m_pMaterial, static_cast<uint32_t>((n - 1) * segments * 6));
    if (p == nullptr)
        return;
    const uint32_t rgb = static_cast<uint32_t>(red) << 16 | static_cast<uint32_t>(green) << 8 | blue;
    for (int s = 0; s < segments; ++s) {
        float fades[2];
        SegmentFades(s, segments, fades[0], fades[1]);
        // With one segment the height ease has no span: the older ring
        // keeps none of its height offset, the newer all of it.
        const float span = segments > 1 ? static_cast<float>(segments - 1) : 1.0f;
        uint32_t colour[2];
        auto vertex = [&](int side, int i, KoVector3& position, KoVector2& uv) {
            const int r = s + side;
            const KoVector3& first = RingPoint(r, 0);
            const float t = std::min(static_cast<float>(r) / span, 1.0f);
            position = RingPoint(r, i);
            // The height offset from the ring's first point grows with the ring's age order. With
            // 5 segments the span is 4: ring 0 is flattened, ring 2 keeps half, rings 4 and 5 keep
            // everything.
            position.y = first.y + (position.y - first.y) * t;
            float tex = 0.0f;
            if (m_bContinuousVMapping) {
                tex = RingTexCoord(r);
            } else {
                // Without continuous mapping the texture stretches once over the whole trail,
                // however long it is. Ring 1 of 4 segments gets 0.25, or 0.75 when inverted.
                const float w = static_cast<float>(r) / static_cast<float>(segments);
                tex = m_bInvertMapping ? 1.0f - w : w;
            }
            uv = KoVector2{1.0f + static_cast<float>(i), 1.0f + tex};
            if (m_bContinuousVMapping && m_bRotateUVGeneration)
                uv = KoVector2{uv.y, uv.x};
        };
        for (int side = 0; side < 2; ++side) {
            // Clamped before the shift, because the alpha fills the top byte above red, green and
            // blue.
            const float alpha = 255.0f * fAlpha * (1.0f - fades[side]);
            colour[side] = static_cast<uint32_t>(std::max(0.0f, std::min(alpha, 255.0f))) << 24 | rgb;
        }
        for (int j = 0; j + 1 < n; ++j) {
            // (ring side, point) of the two triangles.
            static constexpr int kContinuous[6][2] = {{0, 0}, {1, 1}, {1, 0}, {1, 1}, {0, 0}, {0, 1}};
            static constexpr int kStepped[6][2] = {{0, 0}, {1, 0}, {1, 1}, {1, 1}, {0, 1}, {0, 0}};
            // Both tables split the quad along the same diagonal but wind their triangles in
            // opposite directions, so swapping them would turn the faces round.
            const auto& order = m_bContinuousVMapping ? kContinuous : kStepped;
            for (const auto& corner : order) {
                KoVector3 position;
                KoVector2 uv;
                vertex(corner[0], j + corner[1], position, uv);
                KoPlatformImmediatePrimitive::SetVertexPUC(p, position, uv, colour[corner[0]]);
            }
        }
    }
    TrailShapeBackEnd::EndTrail(p);
}

void TrailShapeExtruder::InstallCreator()
{
    SetTrailShapeExtruderCreator([]() -> TrailShapeExtruderBase* { return new TrailShapeExtruder; });
}
