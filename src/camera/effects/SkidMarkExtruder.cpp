/*
 * Keeps the latest samples of a tyre mark in three parallel rings and draws them as textured
 * strips. The Update with arguments pushes a point, a flag word and a material; the one without
 * closes the mark, so the next sample starts another. Render first brings the stored vertex pairs
 * in line with the rings, then copies each strip that ForEachStrip finds into a trail and fades
 * its ends. Initialize must come before sampling, since samples are ignored while the rings have
 * no capacity.
 */
#include "camera/effects/SkidMarkExtruder.h"

#include <algorithm>
#include <bit>
#include <cstring>

#include "engine/camera/KoHWCamera.h"
#include "engine/effects/KoTrailBackEnd.h"
#include "foundation/maths/KoMatrix44.h"
#include "foundation/maths/KoVector2.h"
#include "framework/GameTime.h"
#include "platform/gx/GX.h"

namespace {

constexpr uint32_t kShortCapacity = 16;
constexpr uint32_t kLongCapacity = SkidMarkExtruder::kMaxSamples;
// A squared length: samples less than about 0.032 apart count as not having moved.
constexpr float kMinSegmentSq = 0.001f;
constexpr float kTexCoordPerMetre = 0.5f;
// The oldest samples' alpha, whatever their place in a strip.
constexpr uint32_t kRampLength = 6;

// Sample 0 gives 0, sample 1 gives 51 * 255 / 256 = 50, and sample 5 gives 256 * 255 / 256 = 255,
// so the ramp meets full alpha at its last step.
uint32_t RampAlpha(uint32_t k) { return (static_cast<uint32_t>(51.2f * static_cast<float>(k)) * 255u) / 256u; }

// The alpha byte of sample k's vertices.
uint32_t VertexAlpha(uint32_t k, bool stripEnd)
{
    // The ramp goes before the strip end: an end among the six oldest samples keeps its ramp
    // value, while from sample 6 on an end gets 0.
    const uint32_t a = k < kRampLength ? RampAlpha(k) : stripEnd ? 0u : 255u;
    return a / 4u;
}

void SetPairAlpha(uint8_t* pair, uint32_t alpha)
{
    constexpr uint32_t kAlpha = KoPlatformImmediatePrimitive::kVertexPUCAlphaByte;
    pair[kAlpha] = static_cast<uint8_t>(alpha);
    pair[KoPlatformImmediatePrimitive::kVertexPUCBytes + kAlpha] = static_cast<uint8_t>(alpha);
}

} // namespace

void SkidMarkExtruder::Initialize(bool shortMarks)
{
    const uint32_t capacity = shortMarks ? kShortCapacity : kLongCapacity;
    // Storage is replaced only when the capacity changes. The count is reset below in either case,
    // so old bytes are not drawn.
    if (capacity != m_pointBuffer.Capacity())
        m_storedPairs = std::make_unique<uint8_t[]>(capacity * kPairBytes);
    m_pointBuffer.Reset(capacity);
    m_flagBuffer.Reset(capacity);
    m_materialBuffer.Reset(capacity);
    m_uStoredCount = 0;
    m_uStoredOffset = 0;
}

void SkidMarkExtruder::InstallCreator()
{
    VehicleMarkServices::ms_pCreateSkidMark = []() -> VehicleSkidMark* { return new SkidMarkExtruder; };
}

void SkidMarkExtruder::Clear()
{
    m_pointBuffer.Clear();
    m_flagBuffer.Clear();
    m_materialBuffer.Clear();
    m_uStoredCount = 0;
    m_uStoredOffset = 0;
    m_bNextSegmentIsNew = true;
}

void SkidMarkExtruder::Update()
{
    if (GameTime::IsUpdatePaused())
        return;
    m_bNextSegmentIsNew = true;
    if (m_flagBuffer.Size() != 0)
        m_flagBuffer.Newest() |= kLast;
}

void SkidMarkExtruder::Update(const KoVector3& position, const KoVector3& normal, float, float width,
                              KoRenderMaterial* material, bool reversed, uint32_t colour)
{
    if (GameTime::IsUpdatePaused() || m_pointBuffer.Capacity() == 0)
        return;
    // Read before the push, which makes the new sample the newest. The very first sample is its
    // own predecessor and gets a segment of length zero.
    const KoVector3 previous = m_pointBuffer.Size() != 0 ? m_pointBuffer.Newest().vp : position;
    // A full ring drops its oldest sample, and with it the oldest stored pair.
    if (m_pointBuffer.Size() == m_pointBuffer.Capacity() && m_uStoredCount != 0) {
        // The pairs stay where they are and only the offset moves on; LayOutStoredPairs closes the
        // gap at the next render. With 32 pairs stored, one dropped sample leaves 31 from offset
        // 1.
        --m_uStoredCount;
        ++m_uStoredOffset;
    }
    Point& point = *m_pointBuffer.Push();
    uint32_t& flags = *m_flagBuffer.Push();
    *m_materialBuffer.Push() = material;
    point.vp = position;
    point.vn = normal;
    point.m_color = colour;
    point.m_fWidth = width;
    flags = reversed ? kOtherSide : 0;
    if (m_bNextSegmentIsNew) {
        flags = kFirst;
        m_fCurrentTexCoord = 0.0f;
        m_bNextSegmentIsNew = false;
    }
    point.fTexCoordV = m_fCurrentTexCoord;
    const KoVector3 d = previous - position;
    const float lengthSq = d.GetLengthSquared().v;
    if (lengthSq > kMinSegmentSq) {
        point.vSegmentDirection = d.GetNormalised();
        point.fSegmentLength = d.GetLength().v;
    } else {
        // Too short to normalise reliably. A zero direction makes the side vector in MakeVertices
        // zero, so both vertices fall on the contact point.
        point.vSegmentDirection = KoVector3(0.0f, 0.0f, 0.0f);
        point.fSegmentLength = 0.0f;
    }
    m_fCurrentTexCoord += kTexCoordPerMetre * point.fSegmentLength;
}

void SkidMarkExtruder::MakeVertices(uint32_t k, bool stripEnd, Vertex out[2]) const
{
    const Point& p = m_pointBuffer[k];
    KoVector3 side = p.vn.CrossProduct(p.vSegmentDirection);
    if ((m_flagBuffer[k] & kOtherSide) != 0)
        side = side * -1.0f;
    const uint32_t colour = (VertexAlpha(k, stripEnd) << 24) | (p.m_color & 0x00FFFFFFu);
    // With the default shape (width 0.2, offset 0) and a width factor of 1, the outer vertex lies
    // 0.2 to the side and the inner one on the contact line.
    out[0] = {p.vp + side * (m_fTangentOffset + m_fSkidMarkWidth * p.m_fWidth), 0.0f, p.fTexCoordV, colour};
    out[1] = {p.vp + side * m_fTangentOffset, 1.0f, p.fTexCoordV, colour};
}

void SkidMarkExtruder::KeepStoredPairsOfThisShape()
{
    // Compared bit for bit: a zero's sign reaches the positions too.
    if (std::bit_cast<uint32_t>(m_fTangentOffset) == std::bit_cast<uint32_t>(m_fStoredTangentOffset) &&
        std::bit_cast<uint32_t>(m_fSkidMarkWidth) == std::bit_cast<uint32_t>(m_fStoredSkidMarkWidth))
        return;
    // A count of zero makes LayOutStoredPairs build every pair again with the new shape.
    m_uStoredCount = 0;
    m_fStoredTangentOffset = m_fTangentOffset;
    m_fStoredSkidMarkWidth = m_fSkidMarkWidth;
}

void SkidMarkExtruder::Store(uint32_t k, uint8_t* pair) const
{
    Vertex v[2];
    MakeVertices(k, false, v);
    for (const Vertex& vertex : v)
        pair = KoPlatformImmediatePrimitive::StoreVertexPUC(pair, vertex.position, KoVector2{vertex.u, vertex.v},
                                                            vertex.colour);
}

void SkidMarkExtruder::LayOutStoredPairs()
{
    // Comes before the move below, since it may drop all stored pairs and leave nothing to move.
    KeepStoredPairsOfThisShape();
    uint8_t* const pairs = m_storedPairs.get();
    if (m_uStoredOffset != 0 && m_uStoredCount != 0) {
        // Source and destination overlap when fewer places were dropped than pairs remain, hence
        // memmove and not memcpy.
        std::memmove(pairs, pairs + m_uStoredOffset * kPairBytes, m_uStoredCount * kPairBytes);
        // The pairs moved into the oldest places take the ramp's alpha.
        for (uint32_t k = 0; k < std::min(m_uStoredCount, kRampLength); ++k)
            SetPairAlpha(pairs + k * kPairBytes, VertexAlpha(k, false));
    }
    m_uStoredOffset = 0;
    const uint32_t n = m_pointBuffer.Size();
    // Only samples without a stored pair are computed, usually just those added since the last
    // render.
    for (uint32_t k = m_uStoredCount; k < n; ++k)
        Store(k, pairs + k * kPairBytes);
    m_uStoredCount = n;
}

void SkidMarkExtruder::Render()
{
    // Its strips are vertices for the chip alone.
    if (!GXDrawsRead())
        return;
    SkidMarkBackEnd::BeginPlatformRender();
    g_hwCamera.SetWorldMatrix(KoMatrix44Constants::IDENTITY());
    LayOutStoredPairs();
    ForEachStrip([this](KoRenderMaterial* material, uint32_t first, uint32_t count) {
        void* p = SkidMarkBackEnd::BeginTrail(material, 2 * count);
        if (p == nullptr)
            return;
        // The trail's budget is exactly its vertices: the strip's pairs are
        // copied in whole and its two ends given their alpha.
        auto* out = static_cast<uint8_t*>(p);
        const uint32_t last = first + count - 1;
        // The ends are faded in the copy, not in the store: where the material changes, strips
        // share samples, and a pair at the end of one may be inside the next.
        std::memcpy(out, m_storedPairs.get() + first * kPairBytes, count * kPairBytes);
        SetPairAlpha(out, VertexAlpha(first, true));
        SetPairAlpha(out + (last - first) * kPairBytes, VertexAlpha(last, true));
        p = out + count * kPairBytes;
        SkidMarkBackEnd::EndTrail(p);
    });
    SkidMarkBackEnd::EndPlatformRender();
}
