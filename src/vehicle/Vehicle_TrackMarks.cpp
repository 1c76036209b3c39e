// The tyre marks the wheels leave on the track, laid once per rendered
// frame: tracks in the surface's own material, skid marks while sliding and
// wider blurred marks while drifting; where the wheels touch the ground for
// the blob shadow; then the developer's statistics lines.
#include <cstring>

#include "collision/body/SurfaceType.h"
#include "engine/forest/KoRenderForest.h"
#include "engine/light/KoLightManager.h"
#include "engine/light/KoSHSample.h"
#include "engine/material/KoRenderMaterial.h"
#include "engine/tree/KoCallBacks.h"
#include "engine/tree/KoRenderTree.h"
#include "foundation/VornHash.h"
#include "platform/gx/GX.h"
#include "resources/formats/ForestManager.h"
#include "resources/setup/RacerSetup.h"
#include "vehicle/RacerBody.h"
#include "vehicle/Vehicle.h"
#include "vehicle/services/VehicleMarkServices.h"

namespace {

constexpr uint32_t kDefaultMarks = 0x7D6EE1FC; // surfaces without their own skid marks
constexpr uint32_t kNoMarks = 0x987B66C0;      // a surface that leaves no tracks
static_assert(kDefaultMarks == Hash("default") && kNoMarks == Hash("none"));

// Slower than this, no marks.
constexpr float kMinMarkSpeedMph = 32.0f;
// Sliding this much at this share of top speed leaves skid marks.
constexpr float kSkidSlipFactor = 0.75f;
constexpr float kSkidSpeedFactor = 0.75f;
// The race's game type whose strips are kept short.
constexpr int32_t kShortMarksGameType = 1;
// Every mark bit: the wheels have left the ground.
constexpr uint8_t kAllMarksAirborne = 0x0F;
// Marks without a light sample are not darkened.
constexpr uint32_t kUnlitMarkColour = 0x00FFFFFF;

// Finds the first material of a name in the trees it is offered.
class MarkMaterialSearch final : public ITreeCallBack, IMaterialCallBack {
public:
    explicit MarkMaterialSearch(const char* name) : m_pName(name) {}
    bool Apply(KoRenderTree* tree) override
    {
        tree->ForAllMaterials(*this);
        return m_pFound == nullptr;
    }
    bool Apply(KoRenderMaterial* material) override
    {
        const char* name = material->m_pName.get();
        if (name == nullptr || std::strcmp(name, m_pName) != 0)
            return true;
        m_pFound = material;
        return false;
    }
    KoRenderMaterial* m_pFound = nullptr;

private:
    const char* m_pName;
};

// The material of that name in the first forest of that name; null when
// either is missing.
KoRenderMaterial* FindMarkMaterial(const KoWriteOnceString& forestName, const KoWriteOnceString& materialName)
{
    const char* forest = forestName.Get();
    const char* material = materialName.Get();
    if (forest == nullptr || material == nullptr)
        return nullptr;
    const ForestHeader* header = g_forestManager.FindForest(forest, 0u);
    if (header == nullptr || header->m_pForest.get() == nullptr)
        return nullptr;
    MarkMaterialSearch search(material);
    header->m_pForest->ForAllTrees(search);
    return search.m_pFound;
}

} // namespace

uint32_t Vehicle::GetNumTrackMarks() const
{
    return m_pOnWheelsParams != nullptr && m_pOnWheelsParams->eType == kMotorbike ? 2u : static_cast<uint32_t>(kMaxNumWheels);
}

void Vehicle::SetupTrackMarks(RacerSetup* setup)
{
    if (setup == nullptr)
        return;
    const RacerTrackMarkParams& params = setup->m_trackMarkParams;
    for (TrackMarkSurfaceDef* d = params.m_surfaceTrackMarkDefs.First(); d != nullptr;
         d = decltype(params.m_surfaceTrackMarkDefs)::Next(d)) {
        KoRenderMaterial* material = FindMarkMaterial(d->m_forestName, d->m_materialName);
        KoRenderMaterial* blurry = FindMarkMaterial(d->m_blurryForestName, d->m_blurryMaterialName);
        if (material == nullptr && blurry == nullptr)
            continue;
        auto* def = new TrackMarkDef;
        def->m_surfaceHash = d->m_surfaceHash;
        def->m_pMaterial = material;
        def->m_pBlurryMaterial = blurry != nullptr ? blurry : material;
        if (!m_trackMarkDefs.Insert(def))
            delete def;
    }

    CleanupTrackMarks();
    if (VehicleMarkServices::ms_pCreateSkidMark == nullptr)
        return;
    const bool debug = VehicleMarkServices::ms_pAllowDebugFunctionality != nullptr &&
                       VehicleMarkServices::ms_pAllowDebugFunctionality();
    const bool shortMarks =
        m_pRacer->GetGameType() == kShortMarksGameType || (debug && m_pRacer->GetNumPlayers() > 1);
    const bool motorbike = setup->m_VehicleOnWheelsParams.eType == kMotorbike;
    for (uint32_t k = 0; k < kMaxNumWheels; ++k) {
        VehicleSkidMark* mark = VehicleMarkServices::ms_pCreateSkidMark();
        m_aSkidMarks[k] = mark;
        if (mark == nullptr)
            continue;
        mark->Initialize(shortMarks);
        // The left wheels' strips lie the other way across the contact line.
        const float width = k == kWheelFL || k == kWheelRL ? -setup->m_VehicleParams.fWheelWidth[k].v
                                                           : setup->m_VehicleParams.fWheelWidth[k].v;
        mark->SetShape(width, motorbike ? -0.5f * width : 0.0f);
    }
}

void Vehicle::ResetTrackMarks()
{
    for (uint32_t k = 0; k < GetNumTrackMarks(); ++k)
        if (m_aSkidMarks[k] != nullptr)
            m_aSkidMarks[k]->Clear();
}

void Vehicle::CleanupTrackMarks()
{
    for (VehicleSkidMark*& mark : m_aSkidMarks) {
        delete mark;
        mark = nullptr;
    }
}

void Vehicle::FreeTrackMarkDefs()
{
    while (TrackMarkDef* def = m_trackMarkDefs.m_pHead) {
        m_trackMarkDefs.Remove(def);
        delete def;
    }
}

void Vehicle::RenderTrackMarks()
{
    if (m_pRacer->m_bIsTraffic)
        return;
    for (uint32_t k = 0; k < GetNumTrackMarks(); ++k)
        if (m_aSkidMarks[k] != nullptr)
            m_aSkidMarks[k]->Render();
}

KoVector3 Vehicle::GetWheelPosForTrackMark(int mark, const KoFloatInVec& t) const
{
    KoVector3 sum(0.0f, 0.0f, 0.0f);
    if (mark < 0 || static_cast<uint32_t>(mark) >= GetNumTrackMarks())
        return sum;
    // A motorbike's mark k runs between wheels k and k + 2.
    const bool pair = GetNumTrackMarks() == 2;
    const uint32_t first = static_cast<uint32_t>(mark);
    const uint32_t last = pair ? first + 2 : first;
    for (uint32_t w = first; w <= last; w += 2) {
        const WheelData_t& wheel = m_wheel[w];
        // A wheel that was in the air starts at its contact, not between it
        // and a stale one.
        sum += (m_uWasAirborneLastFrame & (1u << w)) != 0
                   ? wheel.m_vHitGroundPos
                   : wheel.m_vOldHitGroundPos + (wheel.m_vHitGroundPos - wheel.m_vOldHitGroundPos) * t;
        // The contact was lowered by the surface's sink; the mark lies on
        // the visible surface.
        if (wheel.m_pSurface != nullptr)
            sum += wheel.m_vHitGroundNormal * wheel.m_pSurface->fSink;
    }
    return pair ? sum * 0.5f : sum;
}

void Vehicle::PrepareForRenderingOnWheels(uint32_t view, const KoFloatInVec& t)
{
    // Marks and the shadow's ground are laid for the picture alone.
    const bool drawn = GXDrawsRead();
    if (m_bEnableTyreMarks && drawn)
        LayTrackMarks(t);
    if (m_pOcclusionShadow != nullptr && drawn) {
        for (uint32_t k = 0; k < GetNumTrackMarks(); ++k) {
            const WheelData_t& wheel = m_wheel[k];
            const KoVector3 p = wheel.m_bOnGround && wheel.m_pSurface != nullptr
                                    ? GetWheelPosForTrackMark(static_cast<int>(k), t)
                                    : wheel.m_vOldHitGroundPos + (wheel.m_vHitGroundPos - wheel.m_vOldHitGroundPos) * t;
            m_pOcclusionShadow->UpdateWheelGroundPosition(static_cast<VehicleWheel_t>(k), &p, &wheel.m_vHitGroundNormal);
        }
    }
    PrintOnWheelsStats(view);
}

void Vehicle::EndTrackMark(uint32_t mark)
{
    if (m_aSkidMarks[mark] != nullptr)
        m_aSkidMarks[mark]->Update();
}

KoRenderMaterial* Vehicle::TrackMarkMaterial(const WheelData_t& wheel, TrackMarkKind kind) const
{
    const SurfaceType* surface = wheel.m_pSurface;
    if (surface == nullptr)
        return nullptr;
    if (kind == kMarkTracks) {
        if (surface->mTrackMarkHash == kNoMarks)
            return nullptr;
        const TrackMarkDef* def = m_trackMarkDefs.Find(surface->mTrackMarkHash);
        return def != nullptr ? def->m_pMaterial : nullptr;
    }
    if (!surface->mbApplySkidMark)
        return nullptr;
    const TrackMarkDef* def = m_trackMarkDefs.Find(surface->mNameHash);
    if (def == nullptr)
        def = m_trackMarkDefs.Find(kDefaultMarks);
    if (def == nullptr)
        return nullptr;
    return kind == kMarkDrift ? def->m_pBlurryMaterial : def->m_pMaterial;
}

void Vehicle::LayTrackMarks(const KoFloatInVec& t)
{
    RacerBody& racer = *m_pRacer;
    const uint32_t n = GetNumTrackMarks();
    const bool airborne = IsAirborne();
    if (airborne)
        m_uWasAirborneLastFrame = kAllMarksAirborne;
    if (airborne || racer.m_fSpeedMPH < kMinMarkSpeedMph) {
        for (uint32_t k = 0; k < n; ++k)
            EndTrackMark(k);
        return;
    }
    const TrackMarkKind kind = m_eDriftState != kNoDrift ? kMarkDrift
                               : m_fSlipAngleFactor > kSkidSlipFactor && m_fSpeedFactor > kSkidSpeedFactor
                                   ? kMarkSkid
                                   : kMarkTracks;
    const float widthScale =
        kind == kMarkDrift && m_pRacerSetup != nullptr
            ? 1.0f + racer.m_fDriftAmount.v * m_pRacerSetup->m_trackMarkParams.m_fTrackMarkWidthFactor
            : 1.0f;
    bool coloured = false;
    uint32_t colour = kUnlitMarkColour;
    for (uint32_t k = 0; k < n; ++k) {
        const WheelData_t& wheel = m_wheel[k];
        const uint8_t bit = static_cast<uint8_t>(1u << k);
        if (!wheel.m_bOnGround) {
            m_uWasAirborneLastFrame |= bit;
            EndTrackMark(k);
            continue;
        }
        KoRenderMaterial* material = TrackMarkMaterial(wheel, kind);
        if (material == nullptr || m_aSkidMarks[k] == nullptr) {
            EndTrackMark(k);
            m_uWasAirborneLastFrame &= static_cast<uint8_t>(~bit);
            continue;
        }
        const KoVector3 p = GetWheelPosForTrackMark(static_cast<int>(k), t);
        // One light sample per frame, toward the ground under the first mark.
        if (!coloured) {
            coloured = true;
            if (const KoSHSample* light = KoLightManager::ms_pPCRT_SHSample; light != nullptr)
                colour = static_cast<uint32_t>(light->Evaluate(-wheel.m_vHitGroundNormal)) >> 8;
        }
        m_aSkidMarks[k]->Update(p, wheel.m_vHitGroundNormal, 1.0f, widthScale, material, racer.IsReversing(), colour);
        m_uWasAirborneLastFrame &= static_cast<uint8_t>(~bit);
    }
}
