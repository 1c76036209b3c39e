// The level's post-effect presets and gravity, set at every race set-up.
#include <cstring>

#include "foundation/DebugTTY.h"
#include "foundation/VornHash.h"
#include "resources/setup/TrackSetup.h"
#include "track/circuit/Circuit.h"
#include "track/circuit/TrackGameServices.h"

namespace {

// The character count is taken with sizeof minus 1 where this name is added, so it has to stay an
// array and not become a pointer.
constexpr char kDefaultName[] = "Default";
constexpr uint32_t kDefaultHash = Hash(kDefaultName);

// The presets a kind gets when the track names none.
BloomParameters DefaultBloom()
{
    BloomParameters p;
    // Both the dim and the bright side of a pair get one value, so the default look does not
    // depend on which side applies.
    p.m_vDimFakeBloomBrightnessThreshold = p.m_vBrightFakeBloomBrightnessThreshold = KoVector4(0.995f);
    p.m_vDimFakeBloomMultiplier = p.m_vBrightFakeBloomMultiplier = KoVector4(0.067f);
    p.m_vDimBloomPersistence = p.m_vBrightBloomPersistence = KoVector4(0.125f);
    p.m_fLowerThreshold = p.m_fUpperThreshold = 0.0f;
    p.m_fDimBloomSaturation = p.m_fBrightBloomSaturation = 1.0f;
    p.m_bFakeBloom = false;
    return p;
}

FogParameters DefaultFog()
{
    FogParameters p;
    p.m_startDistance = 0.0f;
    // The ramp ends at 1e14 while the far clip plane below lies at 10000, so the full end density
    // of 1 belongs to a distance far beyond the clip plane.
    p.m_endDistance = 1e14f;
    p.m_startDensity = 0.0f;
    p.m_endDensity = 1.0f;
    p.r = p.g = p.b = 0.0f;
    p.m_farClipPlane = 10000.0f;
    return p;
}

ExposureParameters DefaultExposure()
{
    ExposureParameters p; // the ambient-shadow values start at 0
    p.m_fContrastMultiplier = 1.0f;
    p.m_fBrightnessBias = 0.0f;
    p.m_fSaturation = 1.0f;
    p.m_bDoToneMapping = false;
    p.m_iLuminanceFifoLength = 16;
    p.m_fLowerThreshold = p.m_fUpperThreshold = 0.0f;
    p.m_fDimToneMappingExposure = p.m_fBrightToneMappingExposure = 1.575f;
    p.m_fDimLightRange = p.m_fBrightLightRange = 2.0f;
    p.m_fDimLuminanceContributionWeight = p.m_fBrightLuminanceContributionWeight = 0.01f;
    p.m_fDimMinLuminanceContribution = p.m_fBrightMinLuminanceContribution = 0.0f;
    p.m_fDimMaxLuminanceContribution = p.m_fBrightMaxLuminanceContribution = 2.0f;
    return p;
}

// Searches the filled part of the table only. The count is read through the list's pointer, so
// definitions added earlier in the same Fill are seen, as are those that were there before it. An
// empty table gives false.
template <typename Parameters>
bool Contains(const PostEffectDefinitionList<Parameters>& list, uint32_t hash)
{
    for (uint32_t i = 0; i < *list.m_pNumDefinitions; ++i)
        if (list.m_pDefinitions[i].m_nameHash == hash)
            return true;
    return false;
}

// Appends a definition unless the table is full; the name is cut to fit.
template <typename Parameters>
void Add(const PostEffectDefinitionList<Parameters>& list, const char* name, size_t length, uint32_t hash,
         float interpolationTime, const Parameters& data)
{
    // A definition that finds the table full is dropped without a message, and the caller is not
    // told.
    if (*list.m_pNumDefinitions >= list.m_uCapacity)
        return;
    // Takes the slot at the old count and raises the count in one step. The count lives behind a
    // pointer, so it changes although the list itself is const.
    PostEffectAttributeDefinition<Parameters>& d = list.m_pDefinitions[(*list.m_pNumDefinitions)++];
    // One byte is kept for the terminator: were m_name 8 bytes long, a name of 10 characters would
    // keep 7.
    const size_t kept = length < sizeof d.m_name - 1 ? length : sizeof d.m_name - 1;
    std::memcpy(d.m_name, name, kept);
    d.m_name[kept] = '\0';
    // The hash comes from the caller and covers the uncut name, so long names that look alike
    // after the cut still have their own hashes.
    d.m_nameHash = hash;
    d.m_fInterpolationTime = interpolationTime;
    d.m_data = data;
}

// The kind's named presets in index order, each under the hash of its whole
// name; "Default" when the track names none. The exposure table keeps one
// definition of a name.
template <typename Parameters>
void Fill(const PostEffectDefinitionList<Parameters>& list, const PostEffectPreset<Parameters>* (TrackSetup::*get)(uint32_t) const,
          const TrackSetup& setup, bool unique, const Parameters& defaults)
{
    // Must come first: Contains and Add read the count through the list's pointer without a test
    // of their own.
    if (!list.IsPresent())
        return;
    bool named = false;
    for (uint32_t i = 0; i < TrackSetup::kNumPresets; ++i) {
        const PostEffectPreset<Parameters>* preset = (setup.*get)(i);
        // The length is bounded by the array, so a name that fills it with no terminator is still
        // measured correctly.
        const size_t length = strnlen(preset->m_sName, sizeof preset->m_sName);
        // An unnamed slot is passed over and does not end the loop, so named presets may have gaps
        // between them.
        if (length == 0)
            continue;
        // Set before the duplicate and capacity tests: a track that names a preset gets no
        // "Default", even if its own was not added.
        named = true;
        const uint32_t hash = vornhash(reinterpret_cast<const unsigned char*>(preset->m_sName),
                                       static_cast<unsigned int>(length), kVornHashInitial);
        // The first definition under a hash wins, including one that was in the table before this
        // call.
        if (unique && Contains(list, hash))
            continue;
        Add(list, preset->m_sName, length, hash, preset->m_fInterpolationTime, preset->params);
    }
    if (!named && !(unique && Contains(list, kDefaultHash)))
        Add(list, kDefaultName, sizeof kDefaultName - 1, kDefaultHash, 0.0f, defaults);
}

constexpr char kGravityDashes[] = "------------------------------------------------";

} // namespace

void Circuit::SetupPostProcessPresets()
{
    const TrackSetup* setup = GetTrackSetup();
    // Without a track set-up the tables are left as they are; not even "Default" is added.
    if (setup == nullptr)
        return;
    TrackGameServices& services = TrackGameServices::Get();
    Fill(services.GetBloomDefinitions(), &TrackSetup::GetBloomSetup, *setup, false, DefaultBloom());
    Fill(services.GetFogDefinitions(), &TrackSetup::GetFogSetup, *setup, false, DefaultFog());
    Fill(services.GetExposureDefinitions(), &TrackSetup::GetExposureSetup, *setup, true, DefaultExposure());
}

void Circuit::SetupGravity()
{
    // The defaults go in first, so a level with no entry of its own does not keep the gravity of
    // the level before it.
    SetGravity(s_fDefaultGravity);
    SetDoubleGravity(s_fDefaultDoubleGravity);
    const TrackSetup* setup = GetTrackSetup();
    const char* name = setup != nullptr ? setup->m_sTrackName : "";
    DebugTTYPrint(tty::kGame, "%s\nLevel specific gravity - %s\n", kGravityDashes, name);
    float gravity = 0.0f, doubleGravity = 0.0f;
    // The two values are used only when the lookup succeeds; on failure the zeros they start with
    // never reach the circuit.
    if (TrackGameServices::Get().GetLevelGravity(Hash(name), gravity, doubleGravity)) {
        SetGravity(gravity);
        SetDoubleGravity(doubleGravity);
        DebugTTYPrint(tty::kGame, "Setting fGravity\t\t= %3.3f\n", static_cast<double>(gravity));
        DebugTTYPrint(tty::kGame, "Setting fDoubleGravity\t= %3.3f\n", static_cast<double>(doubleGravity));
    } else {
        DebugTTYPrint(tty::kGame, "Not changed from default\n");
    }
    DebugTTYPrint(tty::kGame, "%s\n", kGravityDashes);
}
