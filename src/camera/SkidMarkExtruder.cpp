#include "camera/SkidMarkExtruder.h"

#include "engine/camera/KoHWCamera.h"
#include "engine/debug/KoPlatformImmediatePrimitive.h"
#include "engine/effects/KoTrailBackEnd.h"
#include "foundation/maths/KoMatrix44.h"
#include "foundation/maths/KoVector2.h"
#include "framework/GameTime.h"

namespace {

constexpr uint32_t kShortCapacity = 16;
constexpr uint32_t kLongCapacity = 32;
constexpr float kMinSegmentSq = 0.001f;
constexpr float kTexCoordPerMetre = 0.5f;
// The oldest samples' alpha, whatever their place in a strip.
constexpr uint32_t kRampLength = 6;

uint32_t RampAlpha(uint32_t k) { return (static_cast<uint32_t>(51.2f * static_cast<float>(k)) * 255u) / 256u; }

} // namespace

void SkidMarkExtruder::Initialize(bool shortMarks)
{
    const uint32_t capacity = shortMarks ? kShortCapacity : kLongCapacity;
    m_pointBuffer.Reset(capacity);
    m_flagBuffer.Reset(capacity);
    m_materialBuffer.Reset(capacity);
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
    const KoVector3 previous = m_pointBuffer.Size() != 0 ? m_pointBuffer.Newest().vp : position;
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
        point.vSegmentDirection = KoVector3(0.0f, 0.0f, 0.0f);
        point.fSegmentLength = 0.0f;
    }
    m_fCurrentTexCoord += kTexCoordPerMetre * point.fSegmentLength;
}

// Inline: the renderer makes every sample's vertices every frame.
inline void SkidMarkExtruder::MakeVertices(const Point& p, uint32_t flags, uint32_t k, bool stripEnd,
                                           Vertex out[2]) const
{
    KoVector3 side = p.vn.CrossProduct(p.vSegmentDirection);
    if ((flags & kOtherSide) != 0)
        side = side * -1.0f;
    const uint32_t a = k < kRampLength ? RampAlpha(k) : stripEnd ? 0u : 255u;
    const uint32_t colour = ((a / 4u) << 24) | (p.m_color & 0x00FFFFFFu);
    out[0] = {p.vp + side * (m_fTangentOffset + m_fSkidMarkWidth * p.m_fWidth), 0.0f, p.fTexCoordV, colour};
    out[1] = {p.vp + side * m_fTangentOffset, 1.0f, p.fTexCoordV, colour};
}

void SkidMarkExtruder::MakeVertices(uint32_t k, bool stripEnd, Vertex out[2]) const
{
    MakeVertices(m_pointBuffer[k], m_flagBuffer[k], k, stripEnd, out);
}

void SkidMarkExtruder::Render()
{
    SkidMarkBackEnd::BeginPlatformRender();
    g_hwCamera.SetWorldMatrix(KoMatrix44Constants::IDENTITY());
    ForEachStrip([this](KoRenderMaterial* material, uint32_t first, uint32_t count) {
        void* p = SkidMarkBackEnd::BeginTrail(material, 2 * count);
        if (p == nullptr)
            return;
        // The trail's budget is exactly its vertices, so they are stored
        // straight, without SetVertexPUC's check of the budget per vertex.
        auto* out = static_cast<uint8_t*>(p);
        const uint32_t last = first + count - 1;
        for (uint32_t k = first; k <= last; ++k) {
            Vertex v[2];
            MakeVertices(m_pointBuffer[k], m_flagBuffer[k], k, k == first || k == last, v);
            for (const Vertex& vertex : v)
                out = KoPlatformImmediatePrimitive::StoreVertexPUC(out, vertex.position, KoVector2{vertex.u, vertex.v},
                                                                   vertex.colour);
        }
        p = out;
        SkidMarkBackEnd::EndTrail(p);
    });
    SkidMarkBackEnd::EndPlatformRender();
}
