/*
 * Builds a racer definition in a known starting state, lets setters fill it, and frees what it
 * owns. Text setters share CopyName and both override lists share AddOverride, so the cutting and
 * capacity rules live in one place each. Blocks held by pointer stay null until something needs
 * them, and the destructor releases them. An override has to be added before its offset can be
 * set.
 */
#include "resources/setup/RacerSetup.h"

#include <cctype>
#include <cmath>
#include <cstring>

#include "foundation/Assert.h"
#include "foundation/DebugTTY.h"
#include "foundation/VornHash.h"

// One flag for all racers: left raised, it would send the next racer's handling attributes to its
// special-move blocks too.
bool RacerSetup::s_bRevengeOverride = false;

namespace {

// Copies as much of the name as fits, always terminated.
template <size_t N>
void CopyName(char (&dst)[N], const char* src)
{
    const size_t length = src != nullptr ? strnlen(src, N - 1) : 0;
    // The empty string stands in for null because memcpy must not be given a null pointer, even
    // for zero bytes.
    std::memcpy(dst, src != nullptr ? src : "", length);
    dst[length] = '\0';
}

void AddOverride(RacerProceduralAnimationOverride* entries, uint32_t& count, uint32_t nodeHash,
                 ProceduralAnimationOverride_t kind, uint32_t linkedNodeHash)
{
    if (count >= kMaxProceduralAnimationOverrides) {
        DebugTTYPrint(tty::kGame, "RacerSetup: more than %u procedural animation overrides, 0x%08X ignored\n",
                      kMaxProceduralAnimationOverrides, nodeHash);
        return;
    }
    RacerProceduralAnimationOverride& entry = entries[count++];
    entry.uNodeHash = nodeHash;
    entry.uLinkedNodeHash = linkedNodeHash;
    entry.eType = kind;
}

} // namespace

RacerTrackMarkParams::~RacerTrackMarkParams()
{
    // The head is read afresh each turn because removal can change it, and removal comes first
    // because the tree's link lies inside the definition.
    while (TrackMarkSurfaceDef* def = m_surfaceTrackMarkDefs.m_pHead) {
        m_surfaceTrackMarkDefs.Remove(def);
        delete def;
    }
}

// The blocks start at their defaults by their initialisers.
RacerSetup::RacerSetup(uint32_t nameHash) : CollidableBodySetup(nameHash)
{
    m_uClassNameFlag |= kClassBit;
    // During construction a virtual call stops at this class anyway, so an override in a derived
    // class would not run here.
    RacerSetup::Initialise();
}

RacerSetup::~RacerSetup()
{
    for (AnimatedObjectParams*& params : m_apAnimatedObjectParams) {
        delete params;
        params = nullptr;
    }
    delete m_pAnimNodeDictionary;
    m_pAnimNodeDictionary = nullptr;
    delete m_pRevengeVehicleParams;
    delete m_pRevengeVehicleOnWheelsParams;
    delete[] m_aRevengeVehicleProceduralAnimationOverrides;
    m_pRevengeVehicleParams = nullptr;
    m_pRevengeVehicleOnWheelsParams = nullptr;
    m_aRevengeVehicleProceduralAnimationOverrides = nullptr;
}

// Resets only what is assigned below. Tuning blocks, override counts and the animation dictionary
// keep their contents on a later call.
void RacerSetup::Initialise()
{
    m_uPhysBehaveType = 1;
    for (AnimatedObjectParams*& params : m_apAnimatedObjectParams) {
        delete params;
        params = nullptr;
    }
    m_uBodyShadowMaterialHash = Hash("BodyShadow");
    m_uWheelShadowMaterialHash = Hash("WheelShadow");
    CopyName(m_sLargeResultsPortrait, "Char_Cross.tga");
    CopyName(m_sIngameTextureFile, "Race_Results_Pobo");
    CopyName(m_sIngameTextureObject, "RACE_RESULTS_POBO");
    m_uRivalName = Hash("kivocar");
}

void RacerSetup::SetName(const char* name)
{
    CopyName(m_sName, name);
    // Hashes the stored, possibly cut name: a 40-character name is found by the hash of its first
    // 31 characters.
    m_uHash = Hash(m_sName);
}

void RacerSetup::SetDisplayName(const char* name) { CopyName(m_sDisplayName, name); }
void RacerSetup::SetResultsPortrait(const char* name) { CopyName(m_sResultsPortrait, name); }
void RacerSetup::SetLargeResultsPortrait(const char* name) { CopyName(m_sLargeResultsPortrait, name); }

void RacerSetup::SetIngameTextureObject(const char* name)
{
    CopyName(m_sIngameTextureFile, name);
    CopyName(m_sIngameTextureObject, name);
    // Runs over the whole buffer, as the terminator is unchanged by toupper. The unsigned char
    // cast matters because toupper is undefined for negative values.
    for (char& c : m_sIngameTextureObject)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
}

void RacerSetup::SetRivalNameHash(const char* name) { m_uRivalName = Hash(name != nullptr ? name : ""); }

uint32_t RacerSetup::GetPassengerModelFlags(uint32_t n) const
{
    // Testing n before adding 2 keeps a huge n from wrapping round to a valid slot; n = 2 reads
    // slot 4, the last.
    return n < 3 ? m_aRacerModelParams[2 + n].m_uFlags : 0;
}

void RacerSetup::SetModelOffset(uint32_t slot, float x, float y, float z)
{
    KART_ASSERT(slot < kNumRacerModels);
    if (slot < kNumRacerModels)
        m_aRacerModelParams[slot].m_vModelOffset = KoVector3(x, y, z);
}

void RacerSetup::SetOcclusionShadowParams(OcclusionShadow_t kind, float x, float y, OcclusionWheelPos_t wheelPos)
{
    m_OcclusionShadowParams.vBodyScale = KoVector2{x, y};
    m_OcclusionShadowParams.eType = kind;
    m_OcclusionShadowParams.eWheelPos = wheelPos;
}

void RacerSetup::AddVehicleProceduralAnimationOverride(uint32_t nodeHash, ProceduralAnimationOverride_t kind,
                                                       uint32_t linkedNodeHash)
{
    AddOverride(m_VehicleProceduralAnimationOverrides, m_uNumVehicleProcduralAnimationOverrides, nodeHash, kind,
                linkedNodeHash);
}

void RacerSetup::AddRevengeVehicleProceduralAnimationOverride(uint32_t nodeHash, ProceduralAnimationOverride_t kind,
                                                              uint32_t linkedNodeHash)
{
    // Allocated at full size once, so entries never move as more are added.
    if (m_aRevengeVehicleProceduralAnimationOverrides == nullptr)
        m_aRevengeVehicleProceduralAnimationOverrides =
            new RacerProceduralAnimationOverride[kMaxProceduralAnimationOverrides];
    AddOverride(m_aRevengeVehicleProceduralAnimationOverrides, m_uNumRevengeVehicleProcduralAnimationOverrides,
                nodeHash, kind, linkedNodeHash);
}

void RacerSetup::AddVehicleProceduralAnimationOffset(ProceduralAnimationOverride_t kind, float x, float y, float z)
{
    // Stops at the count because unused entries default to kFrontLeftWheel and would match that
    // kind.
    for (uint32_t i = 0; i < m_uNumVehicleProcduralAnimationOverrides; ++i) {
        if (m_VehicleProceduralAnimationOverrides[i].eType == kind) {
            m_VehicleProceduralAnimationOverrides[i].vOffset = KoVector3(x, y, z);
            return;
        }
    }
}

// Exactly 0.05 counts as moving, and so does -0.5; -0.03 counts as stopped.
bool RacerSetup::CheckIfStopped(const KoFloatInVec& speed) const { return std::fabs(speed.v) < 0.05f; }

const LookAtParams& RacerSetup::GetLookAtAttributes(AnimClass_t c) const
{
    const bool hasBlock = c >= kDriverAnim && c <= kPassenger2Anim;
    KART_ASSERT(hasBlock);
    // Class 4 reads block 3. Without the fallback, class 0 would wrap to 4294967295 in unsigned
    // arithmetic and index far outside the array.
    return m_LookAtParams[hasBlock ? c - kDriverAnim : 0];
}
