/*
 * Records the samples of a skid mark in four parallel rings and draws them as textured strips. The
 * Update with arguments pushes one entry into each ring, so index k means the same sample in all
 * four; the one without arguments ends the strip. Render builds each sample's vertex pair on first
 * use and keeps the bytes until the mark's offset or width changes. Alpha is written afresh at
 * each draw, because a sample's index falls as older ones drop out.
 */
#include "camera/SkidMarkExtruder.h"

#include <bit>
#include <cstring>

#include "engine/camera/KoHWCamera.h"
#include "engine/effects/KoTrailBackEnd.h"
#include "foundation/maths/KoMatrix44.h"
#include "foundation/maths/KoVector2.h"
#include "framework/GameTime.h"

namespace {

constexpr uint32_t kShortCapacity = 16;
constexpr uint32_t kLongCapacity = 32;
// Compared with a squared length, so the shortest step that counts is about 0.032.
constexpr float kMinSegmentSq = 0.001f;
constexpr float kTexCoordPerMetre = 0.5f;
// The oldest samples' alpha, whatever their place in a strip.
constexpr uint32_t kRampLength = 6;

// Rises from 0 at the oldest sample to full at k = 5: k = 1 gives 51 * 255 / 256 = 50, and k = 5
// gives 256 * 255 / 256 = 255.
uint32_t RampAlpha(uint32_t k) { return (static_cast<uint32_t>(51.2f * static_cast<float>(k)) * 255u) / 256u; }

// The alpha byte of sample k's vertices.
uint32_t VertexAlpha(uint32_t k, bool stripEnd)
{
    // The ramp takes precedence over the strip end: sample 5 gets 255 / 4 = 63 even when it ends a
    // strip. From sample 6 on, ends get 0 and inner samples 63.
    const uint32_t a = k < kRampLength ? RampAlpha(k) : stripEnd ? 0u : 255u;
    return a / 4u;
}

} // namespace

// All four rings need the same capacity, or they would drop entries at different times and index k
// would no longer match.
void SkidMarkExtruder::Initialize(bool shortMarks)
{
    const uint32_t capacity = shortMarks ? kShortCapacity : kLongCapacity;
    m_pointBuffer.Reset(capacity);
    m_flagBuffer.Reset(capacity);
    m_materialBuffer.Reset(capacity);
    m_storedBuffer.Reset(capacity);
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
    m_storedBuffer.Clear();
    m_bNextSegmentIsNew = true;
}

void SkidMarkExtruder::Update()
{
    if (GameTime::IsUpdatePaused())
        return;
    // Repeated calls are harmless: they set the same flag on the same newest sample until another
    // is recorded.
    m_bNextSegmentIsNew = true;
    if (m_flagBuffer.Size() != 0)
        m_flagBuffer.Newest() |= kLast;
}

void SkidMarkExtruder::Update(const KoVector3& position, const KoVector3& normal, float, float width,
                              KoRenderMaterial* material, bool reversed, uint32_t colour)
{
    if (GameTime::IsUpdatePaused() || m_pointBuffer.Capacity() == 0)
        return;
    // Copied before the push, after which Newest would be the new slot. The first sample uses its
    // own position, giving a zero-length segment.
    const KoVector3 previous = m_pointBuffer.Size() != 0 ? m_pointBuffer.Newest().vp : position;
    Point& point = *m_pointBuffer.Push();
    uint32_t& flags = *m_flagBuffer.Push();
    *m_materialBuffer.Push() = material;
    // The slot may still hold the vertex pair of a dropped sample, which must not be drawn for
    // this one.
    m_storedBuffer.Push()->valid = false;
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
        // Too short a step has no reliable direction to normalise. With a zero direction the side
        // vector is zero too, and both vertices fall on the sample's position.
        point.vSegmentDirection = KoVector3(0.0f, 0.0f, 0.0f);
        point.fSegmentLength = 0.0f;
    }
    // Added after the sample took its coordinate, so the length counts from the next one: a
    // segment of 2 moves it on by 1.0.
    m_fCurrentTexCoord += kTexCoordPerMetre * point.fSegmentLength;
}

void SkidMarkExtruder::MakeVertices(uint32_t k, bool stripEnd, Vertex out[2]) const
{
    const Point& p = m_pointBuffer[k];
    KoVector3 side = p.vn.CrossProduct(p.vSegmentDirection);
    if ((m_flagBuffer[k] & kOtherSide) != 0)
        side = side * -1.0f;
    // The recorded colour's top byte is replaced by the computed alpha.
    const uint32_t colour = (VertexAlpha(k, stripEnd) << 24) | (p.m_color & 0x00FFFFFFu);
    // The edges lie along the side vector: with an offset of 0.1, a mark width of 0.2 and a sample
    // width of 1, they are 0.3 and 0.1 from the position.
    out[0] = {p.vp + side * (m_fTangentOffset + m_fSkidMarkWidth * p.m_fWidth), 0.0f, p.fTexCoordV, colour};
    out[1] = {p.vp + side * m_fTangentOffset, 1.0f, p.fTexCoordV, colour};
}

void SkidMarkExtruder::KeepStoredPairsOfThisShape()
{
    // Compared bit for bit: a zero's sign reaches the positions too.
    if (std::bit_cast<uint32_t>(m_fTangentOffset) == std::bit_cast<uint32_t>(m_fStoredTangentOffset) &&
        std::bit_cast<uint32_t>(m_fSkidMarkWidth) == std::bit_cast<uint32_t>(m_fStoredSkidMarkWidth))
        return;
    for (uint32_t k = 0; k < m_storedBuffer.Size(); ++k)
        m_storedBuffer[k].valid = false;
    m_fStoredTangentOffset = m_fTangentOffset;
    m_fStoredSkidMarkWidth = m_fSkidMarkWidth;
}

void SkidMarkExtruder::Store(uint32_t k, StoredPair& pair) const
{
    Vertex v[2];
    // The strip end does not matter here, since Render overwrites both alpha bytes after copying
    // the pair.
    MakeVertices(k, false, v);
    uint8_t* at = pair.bytes;
    for (const Vertex& vertex : v)
        at = KoPlatformImmediatePrimitive::StoreVertexPUC(at, vertex.position, KoVector2{vertex.u, vertex.v},
                                                          vertex.colour);
    pair.valid = true;
}

// Inline: every sample of every mark is read every frame.
inline const uint8_t* SkidMarkExtruder::Stored(uint32_t k)
{
    StoredPair& pair = m_storedBuffer[k];
    if (!pair.valid)
        Store(k, pair);
    return pair.bytes;
}

void SkidMarkExtruder::Render()
{
    SkidMarkBackEnd::BeginPlatformRender();
    g_hwCamera.SetWorldMatrix(KoMatrix44Constants::IDENTITY());
    // Must precede the strips, or Stored could return pairs built for the previous offset or
    // width.
    KeepStoredPairsOfThisShape();
    ForEachStrip([this](KoRenderMaterial* material, uint32_t first, uint32_t count) {
        void* p = SkidMarkBackEnd::BeginTrail(material, 2 * count);
        if (p == nullptr)
            return;
        // The trail's budget is exactly its vertices: each sample's pair is
        // copied in whole and given its alpha.
        constexpr uint32_t kAlpha = KoPlatformImmediatePrimitive::kVertexPUCAlphaByte;
        auto* out = static_cast<uint8_t*>(p);
        // Relies on count being at least 1; zero would wrap the unsigned sum when first is 0.
        const uint32_t last = first + count - 1;
        for (uint32_t k = first; k <= last; ++k) {
            std::memcpy(out, Stored(k), kPairBytes);
            const auto alpha = static_cast<uint8_t>(VertexAlpha(k, k == first || k == last));
            out[kAlpha] = alpha;
            out[KoPlatformImmediatePrimitive::kVertexPUCBytes + kAlpha] = alpha;
            out += kPairBytes;
        }
        // EndTrail receives the position just past the last vertex written.
        p = out;
        SkidMarkBackEnd::EndTrail(p);
    });
    SkidMarkBackEnd::EndPlatformRender();
}
