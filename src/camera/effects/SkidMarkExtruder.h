#pragma once

#include <cstdint>
#include <memory>

#include "camera/FixedCircularBuffer.h"
#include "engine/debug/KoPlatformImmediatePrimitive.h"
#include "foundation/maths/KoVector3.h"
#include "vehicle/services/VehicleMarkServices.h"

struct KoRenderMaterial;

// A flat tyre-mark strip along the contact points of one wheel: each frame
// the wheel adds its contact point or breaks the mark. A change of surface
// material starts a new strip that overlaps the old one by a quad, so one
// fades out as the other fades in. The oldest samples fade in by a fixed
// ramp, so the mark's tail never ends sharply.
class SkidMarkExtruder final : public VehicleSkidMark {
public:
    // Point flags.
    static constexpr uint32_t kFirst = 1;
    static constexpr uint32_t kLast = 2;
    static constexpr uint32_t kOtherSide = 4;

    struct Point {
        KoVector3 vp{0.0f, 0.0f, 0.0f};                // position
        KoVector3 vn{0.0f, 0.0f, 0.0f};                // surface normal
        KoVector3 vSegmentDirection{0.0f, 0.0f, 0.0f}; // unit, back to the previous sample, or zero
        float m_fWidth = 0.0f;                         // width factor
        float fSegmentLength = 0.0f;
        float fTexCoordV = 0.0f;
        uint32_t m_color = 0; // 0x00RRGGBB; the alpha byte is not used
    };

    // One vertex pair of a drawn strip; the test and the renderer share it.
    struct Vertex {
        KoVector3 position;
        float u, v;
        uint32_t colour; // 0xAARRGGBB
    };

    SkidMarkExtruder() = default;

    // Makes the vehicles' tyre marks of this kind.
    static void InstallCreator();

    // 16 samples with `shortMarks`, else 32.
    void Initialize(bool shortMarks) override;
    // The strip's width (negative: on the other side of the contact line)
    // and its inner edge's offset from it.
    void SetShape(float width, float tangentOffset) override
    {
        m_fSkidMarkWidth = width;
        m_fTangentOffset = tangentOffset;
    }
    // Breaks the mark.
    void Update() override;
    // Adds a sample; `alpha` is not used in drawing.
    void Update(const KoVector3& position, const KoVector3& normal, float alpha, float width,
                KoRenderMaterial* material, bool reversed, uint32_t colour) override;
    void Clear() override;
    void Render() override;

    // The most samples a mark holds.
    static constexpr uint32_t kMaxSamples = 32;

    // Calls strip(material, first, count) for every strip of two samples or
    // more, oldest first, and fills `out` with sample k's two vertices.
    template <typename Strip>
    void ForEachStrip(Strip strip) const;
    void MakeVertices(uint32_t k, bool stripEnd, Vertex out[2]) const;
    uint32_t NumSamples() const { return m_pointBuffer.Size(); }
    uint32_t Flags(uint32_t k) const { return m_flagBuffer[k]; }

    float m_fTangentOffset = 0.0f;
    float m_fCurrentTexCoord = 0.0f;
    float m_fSkidMarkWidth = 0.2f;
    bool m_bNextSegmentIsNew = true;

private:
    static constexpr uint32_t kPairBytes = 2 * KoPlatformImmediatePrimitive::kVertexPUCBytes;

    // The samples' vertex pairs, oldest first, kept from frame to frame: a
    // sample stays drawn for many frames, and of its vertices only the alpha
    // changes, with its place in the ring and in its strip. Each pair holds
    // the alpha of its place inside a strip, so a strip is one copy with its
    // two ends faded.
    void LayOutStoredPairs();
    void Store(uint32_t k, uint8_t* pair) const;
    // The stored pairs are of the shape they were made with.
    void KeepStoredPairsOfThisShape();

    FixedCircularBuffer<Point> m_pointBuffer;
    FixedCircularBuffer<uint32_t> m_flagBuffer;
    FixedCircularBuffer<KoRenderMaterial*> m_materialBuffer;
    std::unique_ptr<uint8_t[]> m_storedPairs;
    uint32_t m_uStoredCount = 0;  // pairs made, from the oldest sample
    uint32_t m_uStoredOffset = 0; // the oldest sample's pair; the ones before were dropped
    float m_fStoredTangentOffset = 0.0f;
    float m_fStoredSkidMarkWidth = 0.2f;
};

template <typename Strip>
void SkidMarkExtruder::ForEachStrip(Strip strip) const
{
    // Read in order once: indexing the rings for every sample was most of
    // the cost of walking a mark.
    uint32_t flagsOf[kMaxSamples];
    KoRenderMaterial* materials[kMaxSamples];
    const uint32_t n = m_flagBuffer.CopyOut(flagsOf);
    m_materialBuffer.CopyOut(materials);
    uint32_t start = 0;
    while (start < n) {
        KoRenderMaterial* material = materials[start];
        uint32_t end = start + 1; // one past the strip's last sample
        uint32_t next = n;
        for (uint32_t j = start + 1; j < n; ++j) {
            const uint32_t flags = flagsOf[j];
            if ((flags & kFirst) != 0) {
                next = j;
                break;
            }
            end = j + 1;
            if ((flags & kLast) != 0) {
                next = j + 1;
                break;
            }
            if (materials[j] != material) {
                // The strips overlap on j and j + 1.
                if (j + 2 < n)
                    end = j + 2;
                next = j;
                break;
            }
        }
        if (end - start >= 2)
            strip(material, start, end - start);
        start = next;
    }
}
