// Building and releasing the vehicle's sounds: the driver's effects, the
// simulated engine and the surfaces' road, skid, spin-out and landing sounds.
#include <cstdio>
#include <cstring>
#include <iterator>

#include "audio/al0/XoAL0_Hash.h"
#include "audio/al0/XoAL0_Misc.h"
#include "audio/al2/vehicle/XoAL2_Component_Mechanics.h"
#include "audio/al2/vehicle/XoAL2_EngineSim.h"
#include "audio/al2/XoAL2_Noise.h"
#include "audio/al2/vehicle/XoAL2_Part_Engine.h"
#include "audio/al2/vehicle/XoAL2_Part_Exhaust.h"
#include "audio/al2/vehicle/XoAL2_Part_Gearbox.h"
#include "audio/al2/vehicle/XoAL2_Part_Supercharger.h"
#include "audio/al2/vehicle/XoAL2_Part_Turbo.h"
#include "audio/interface/XoAudioInterface.h"
#include "collision/body/SurfaceType.h"
#include "foundation/DebugTTY.h"
#include "foundation/VornHash.h"
#include "framework/Settings.h"
#include "platform/DebugChannels.h"
#include "resources/setup/RacerSetup.h"
#include "vehicle/RacerBody.h"
#include "vehicle/Vehicle.h"
#include "vehicle/services/VehicleAudioNames.h"
#include "vehicle/services/VehicleSoundHooks.h"

#define AUDIO_LOG(...) DebugTTYPrint(tty::kAudio, __VA_ARGS__)

namespace {

// A name's place in this table is its index in m_NoiseCommon, so reordering the names moves the
// sounds to other slots.
constexpr const char* kCommonNoiseNames[Vehicle::kNumCommonNoises] = {
    "COMMON_FLIPOUT",      "COMMON_FALLOUT",   "COMMON_SQUISH",       "COMMON_UNSQUISH",
    "COMMON_AIRTIME_LOOP", "COMMON_DRIFT_AIR", "COMMON_DRIFT_GROUND",
};
// Names holding "COMMON" are looked up as they stand; "_HORN" is a suffix that needs the racer's
// prefix in front.
constexpr const char* kCharacterNoiseNames[Vehicle::kNumCharacterNoises] = {
    "COMMON_BOOST_S", "COMMON_BOOST_L", "COMMON_BOOST_E", "_HORN"};
// The index of "_HORN" in the table above; the two must change together.
constexpr uint32_t kHornNoise = 3;
// The horn every kart falls back on.
constexpr uint32_t kFallbackHornHash = 0x64F98FE5u;
constexpr float kHornMinDistance = 50.0f;
constexpr float kHornMaxDistance = 100.0f;

// The engine range without a simulator configuration.
constexpr float kHumanRpmMin = 1000.0f;
// The full engine falls back on 1000 to 4000 rpm, the reduced one on 1000 to 8000.
constexpr float kHumanRpmMax = 4000.0f;
constexpr float kReducedRpmMax = 8000.0f;
// Added to the top of the range given to the mechanics component, and taken off the full exhaust's
// fallback top.
constexpr float kRpmHeadroom = 500.0f;
constexpr float kSmoothing = 0.5f;

// The sound of event `name`, upper-cased; a private instance unless shared.
XoAL2_Noise* FindNamedSound(const char* name, bool instance)
{
    // Upper-casing writes in place, so the name is copied first and the caller's string is left
    // alone. Anything past 254 characters is cut off before hashing.
    char upper[255];
    std::snprintf(upper, sizeof(upper), "%s", name);
    Xo_strupr(upper);
    return VehicleSoundHooks::Get().FindSound(XoAL0_Hash_String(upper), instance);
}

// `prefix` then `suffix`, upper-cased, instanced.
XoAL2_Noise* FindPrefixedSound(const char* prefix, const char* suffix)
{
    char name[255];
    std::snprintf(name, sizeof(name), "%s%s", prefix, suffix);
    return FindNamedSound(name, true);
}

// A character sound: the common ones as named, the others after the prefix.
XoAL2_Noise* FindCharacterSound(const char* prefix, const char* name)
{
    // Tested before the prefix, so a racer without one still gets its common sounds and lacks only
    // the prefixed ones.
    if (std::strstr(name, "COMMON") != nullptr)
        return FindNamedSound(name, true);
    return prefix != nullptr ? FindPrefixedSound(prefix, name) : nullptr;
}

// Callers take a null result as "no configuration" and use the fallback rpm range.
const XoAL2_EngineSim::Config* FindEngineConfig(const char* prefix, const char* suffix)
{
    char name[255];
    std::snprintf(name, sizeof(name), "%s%s", prefix, suffix);
    Xo_strupr(name);
    return VehicleSoundHooks::Get().FindEngineConfig(XoAL0_Hash_String(name));
}

// One sound of an engine part: "<prefix><suffix>", Doppler on; a missing one
// says so. The part tells its layers apart by the sounds' hashes (0: none).
XoAL2_Noise* AddPartSound(XoAL2_Part_Base& part, const char* prefix, const char* suffix, const char* setupName)
{
    // The noise returned is already in the part's list, so a caller may drop it, as the gearbox
    // does, or keep its hash. On null nothing was added, and HashOf turns that into 0.
    XoAL2_Noise* noise = FindPrefixedSound(prefix, suffix);
    if (noise == nullptr) {
        AUDIO_LOG("XoA: Error %s Could not be loaded for: %s\n", suffix, setupName);
        return nullptr;
    }
    noise->DopplerEnable(true);
    // Instancing locked the heap the part's list grows in.
    VehicleSoundHooks::Get().SetBuildingSounds(true);
    part.AddNoise(noise);
    return noise;
}

uint32_t HashOf(const XoAL2_Noise* noise) { return noise != nullptr ? noise->GetHash() : 0; }

// Takes the slot by reference so that the member itself is cleared. The noise is stopped if
// playing, but not deleted here.
void StopAndForget(XoAL2_Noise*& noise)
{
    if (noise != nullptr && noise->IsPlaying())
        noise->Stop();
    noise = nullptr;
}

} // namespace

// Picks one of three builds by who drives. A human gets the full set; a remote racer, a human
// under audio.forcereduce and every other driver type get the reduced set; a vehicle of type none
// gets a single traffic engine loop, provided it has a prefix.
void Vehicle::AudioFixup()
{
    RacerBody& racer = *m_pRacer;
    const sAudioNameMap* row = FindAudioNameMap(m_pRacerSetup != nullptr ? m_pRacerSetup->m_sName : nullptr);
    // Set before any sound is looked up, since the builders below read the prefix from this
    // member. It stays null when no row matches.
    m_szAudioPrefix = row != nullptr ? row->szEventNamePrefix : nullptr;
    SetupVoices();

    const ControlType_t type = racer.GetControlType();
    const bool forceReduce = g_GameSettings.Get(Hash("audio.forcereduce")).get<int>() != 0;
    const bool remote = type == kControlType_Remote;
    if (type == kControlType_Human || remote) {
        if (forceReduce || remote) {
            // A remote racer passes true for both flags; forceHumanUse wins in
            // Audio_FixupNewAIEngine, so it gets the "_RED" sounds and not the "_RED2" ones.
            AudioFixup_AI(true, remote);
            return;
        }
        AUDIO_LOG("XoA: Vehicle::AudioFixup_Human() - %s\n", m_szAudioPrefix != nullptr ? m_szAudioPrefix : "");
        for (uint32_t i = 0; i < kNumCommonNoises; ++i)
            m_NoiseCommon[i] = FindNamedSound(kCommonNoiseNames[i], true);
        for (uint32_t i = 0; i < kNumCharacterNoises; ++i)
            m_NoiseCharacterCommon[i] = FindCharacterSound(m_szAudioPrefix, kCharacterNoiseNames[i]);
        // Audio_FixupNewEngine formats the prefix without testing it, so this check is its
        // precondition.
        if (m_szAudioPrefix != nullptr)
            Audio_FixupNewEngine();
        Audio_FixUpSurfaces();
    } else if (type != kControlType_None) {
        // Other drivers use the "_RED2" engine only while audio.forcereduce is on.
        AudioFixup_AI(false, forceReduce);
    } else if (m_szAudioPrefix != nullptr) {
        AUDIO_LOG("XoA: Vehicle::AudioFixupTraffic() - %s\n", m_szAudioPrefix);
        char name[255];
        std::snprintf(name, sizeof(name), "TRFC_%s_EN", m_szAudioPrefix);
        m_pTrafficEngine = FindNamedSound(name, true);
        if (m_pTrafficEngine == nullptr)
            AUDIO_LOG("XoA: Error '%s' Could not be loaded\n", name);
        else
            m_pTrafficEngine->DopplerEnable(true);
    }
}

void Vehicle::AudioFixup_AI(bool forceHumanUse, bool usesSetRed2)
{
    AUDIO_LOG("XoA: Vehicle::AudioFixup_AI( forceHumanUse:%c, usesSetRed2:%c ) - %s\n", forceHumanUse ? 'y' : 'n',
              usesSetRed2 ? 'y' : 'n', m_szAudioPrefix != nullptr ? m_szAudioPrefix : "");
    for (uint32_t i = 0; i < kNumCharacterNoises; ++i)
        m_NoiseCharacterCommon[i] = FindCharacterSound(m_szAudioPrefix, kCharacterNoiseNames[i]);
    // A reference into the array, so each fallback below fills the slot itself. The order is
    // "<prefix>_HORN", then "<prefix>_RED_HORN", then the shared horn, each tried only while the
    // slot is still null.
    XoAL2_Noise*& horn = m_NoiseCharacterCommon[kHornNoise];
    if (horn == nullptr && m_szAudioPrefix != nullptr) {
        char name[255];
        std::snprintf(name, sizeof(name), "%s_RED%s", m_szAudioPrefix, "_HORN");
        horn = FindNamedSound(name, true);
    }
    if (horn == nullptr)
        horn = VehicleSoundHooks::Get().FindSound(kFallbackHornHash, true);
    // Applies to whichever horn was found, and only in this reduced build; the full human build
    // leaves the horn's distances as they are.
    if (horn != nullptr)
        horn->SetMinMaxDistance(kHornMinDistance, kHornMaxDistance);
    for (uint32_t i = 0; i < kNumCommonNoises; ++i)
        m_NoiseCommon[i] = FindNamedSound(kCommonNoiseNames[i], true);
    Audio_FixUpSurfaces();
    Audio_FixupNewAIEngine(forceHumanUse, usesSetRed2);
}

// Fills parallel arrays in which one index stands for one kind of surface sound.
// m_NoiseListIterator is the number of rows in use and also bounds the release in CleanupAudio.
void Vehicle::Audio_FixUpSurfaces()
{
    m_NoiseListIterator = 0;
    for (SurfaceType* surface = g_surfaceTypesLookup.First(); surface != nullptr && m_NoiseListIterator < kMaxSurfaceNoises;
         surface = decltype(g_surfaceTypesLookup)::Next(surface)) {
        // Surfaces with the same audio event share one row. The comparison covers only the rows
        // kept so far.
        bool known = false;
        for (uint32_t i = 0; i < m_NoiseListIterator; ++i)
            known = known || m_SurfaceType[i]->mAudioEventHash == surface->mAudioEventHash;
        if (known)
            continue;
        const uint32_t n = m_NoiseListIterator;
        // Slots and suffixes pair up by index, so both lists must keep the same order.
        XoAL2_Noise** sounds[] = {&m_NoiseSkidSide[n], &m_NoiseRoad[n], &m_NoiseSpinout[n], &m_NoiseLanding[n]};
        const char* suffixes[] = {"_SKID_SIDE", "_ROADNOISE", "_SPINOUT", "_LANDING"};
        for (uint32_t i = 0; i < std::size(sounds); ++i) {
            *sounds[i] = FindPrefixedSound(surface->mAudioEventName, suffixes[i]);
            if (*sounds[i] != nullptr)
                (*sounds[i])->DopplerEnable(true);
        }
        // A row counts only if it has a skid or a road sound; otherwise the next new surface
        // writes over it. If A has a road sound it takes row 0; if B has only a landing sound it
        // is written to row 1 but not counted, and C then takes row 1.
        if (m_NoiseSkidSide[n] != nullptr || m_NoiseRoad[n] != nullptr)
            m_SurfaceType[m_NoiseListIterator++] = surface;
    }
}

// Builds from the outside in: the simulator, the mechanics component that holds the parts, then
// each part with its sounds. Needs a non-null m_szAudioPrefix. A missing sound is logged and
// leaves a hash of 0 without stopping the build.
bool Vehicle::Audio_FixupNewEngine()
{
    const char* prefix = m_szAudioPrefix;
    const char* setupName = m_pRacerSetup != nullptr ? m_pRacerSetup->m_sName : "";
    const XoAL2_EngineSim::Config* config = FindEngineConfig(prefix, "_EN_SIM");
    // The simulator is created even when no configuration was found, and gets the null pointer
    // then.
    m_AudioEngineSim = new XoAL2_EngineSim(config);
    const float rpmMin = config != nullptr ? config->rpmMin : kHumanRpmMin;
    const float rpmMax = config != nullptr ? config->rpmMax : kHumanRpmMax;

    char name[255];
    std::snprintf(name, sizeof(name), "TestComp_Mech_%s", setupName);
    m_PartHashList[0] = XoAL0_Hash_String(name);
    // Switched on before the component and parts are allocated, and off again once the last part
    // is in.
    VehicleSoundHooks::Get().SetBuildingSounds(true);
    m_AudioComponent_Mechanics = new XoAL2_Component_Mechanics(name, XoAudioInterface::m_AudioManager);
    // The component's range ends 500 above the engine's, so the fallback range becomes 1000 to
    // 4500.
    m_AudioComponent_Mechanics->Init(rpmMin, rpmMax + kRpmHeadroom);
    m_AudioComponent_Mechanics->SetLerpRatio_Rpm(kSmoothing);
    m_AudioComponent_Mechanics->SetLerpRatio_Throttle(kSmoothing);

    // Slot 0 of m_PartHashList belongs to the component, so parts count from 1 there and from 0 in
    // m_AudioParts: the turbo, index 4, lands in m_AudioParts[3]. The last three numbers are
    // passed on to AddPart with the part.
    auto addPart = [&](uint32_t index, XoAL2_Part_Base* part, float x, float y, float z) {
        m_PartHashList[index] = part->GetHash();
        m_AudioParts[index - 1] = part;
        m_AudioComponent_Mechanics->AddPart(part, x, y, z);
    };
    auto sound = [&](XoAL2_Part_Base* part, const char* suffix) {
        return AddPartSound(*part, prefix, suffix, setupName);
    };
    std::snprintf(name, sizeof(name), "TestPart_Eng_%s", setupName);
    auto* engine = new XoAL2_Part_Engine(name);
    engine->Init();
    engine->m_EngStartHash = HashOf(sound(engine, "_ENG_STRT"));
    engine->m_EngMaxHash = HashOf(sound(engine, "_EN_MAX"));
    engine->m_EngMinHash = HashOf(sound(engine, "_EN_MIN"));
    addPart(1, engine, 1.0f, 0.0f, 1.0f);

    std::snprintf(name, sizeof(name), "TestPart_Ex_%s", setupName);
    auto* exhaust = new XoAL2_Part_Exhaust(name);
    // The upper rpm goes in before the lower one. Without a configuration they are 3500 and 1000,
    // so the upper value sits 500 below the engine's own top.
    exhaust->Init(0.6f, config != nullptr ? rpmMax : kHumanRpmMax - kRpmHeadroom,
                  config != nullptr ? rpmMin : kHumanRpmMin, 500.0f, 1000.0f);
    exhaust->m_ExhStartHash = HashOf(sound(exhaust, "_EXH_STRT"));
    exhaust->m_ExMaxHash = HashOf(sound(exhaust, "_EX_MAX"));
    exhaust->m_ExMinHash = HashOf(sound(exhaust, "_EX_MIN"));
    exhaust->m_ExBlatsHash = HashOf(sound(exhaust, "_EX_BLATS"));
    addPart(2, exhaust, -1.0f, 0.0f, 1.0f);

    std::snprintf(name, sizeof(name), "TestPart_Gears_%s", setupName);
    auto* gears = new XoAL2_Part_Gearbox(name);
    gears->Init(0.0f, 0.01f, 150.0f, 150.0f);
    sound(gears, "_GEAR_CHANGE");
    addPart(3, gears, 0.0f, 0.0f, 0.0f);

    const uint32_t engineType = m_pRacerSetup != nullptr ? m_pRacerSetup->m_EngineParams.uAudioEngineType : 0;
    // Type 1 adds a turbo and type 2 a supercharger, never both; any other value, or a missing
    // setup, adds neither and leaves slots 4 and 5 unwritten.
    if (engineType == 1) {
        std::snprintf(name, sizeof(name), "TestPart_Turbo_%s", setupName);
        auto* turbo = new XoAL2_Part_Turbo(name);
        turbo->Init(0.1f, 0.9f, 5000, 3000, 900, 5000, 1.25f, 0.75f);
        turbo->m_TurboHash = HashOf(sound(turbo, "_TURBO"));
        // One valve sound for every dump as the throttle lifts (the turbo
        // sets its level by how far the spool had climbed), another for the
        // dumps at gear changes.
        turbo->m_DumpValveSmall = sound(turbo, "_DUMP_VALVE");
        turbo->m_DumpValveMedium = turbo->m_DumpValveSmall;
        turbo->m_DumpValveLarge = turbo->m_DumpValveSmall;
        turbo->m_GRDumpValves = sound(turbo, "_GRDUMP_VALVES");
        addPart(4, turbo, 0.0f, 0.0f, 0.0f);
    } else if (engineType == 2) {
        std::snprintf(name, sizeof(name), "TestPart_Supercharger_%s", setupName);
        auto* supercharger = new XoAL2_Part_Supercharger(name);
        // The setup can be read without a test here, because a null one gives type 0 and never
        // reaches this branch.
        supercharger->Init(m_pRacerSetup->m_EngineParams.fAudioSuperchargerVolume.v,
                           m_pRacerSetup->m_EngineParams.fAudioSuperchargerIntensity.v);
        // The supercharger's sound is looked up under the same "_TURBO" suffix as the turbo's.
        supercharger->m_SuperchargerHash = HashOf(sound(supercharger, "_TURBO"));
        addPart(5, supercharger, 0.0f, 0.0f, 0.0f);
    }
    VehicleSoundHooks::Get().SetBuildingSounds(false);
    return true;
}

// The reduced engine: one exhaust part carries the combined engine and exhaust layers in place of
// the separate parts. Like the full build it returns true even when sounds are missing.
bool Vehicle::Audio_FixupNewAIEngine(bool forceHumanUse, bool usesSetRed2)
{
    // The second reduced set needs usesSetRed2 without forceHumanUse, so a human or remote racer
    // stays on "_RED".
    const bool red2 = usesSetRed2 && !forceHumanUse;
    // An empty string replaces a null prefix, so the names can still be formatted; they then
    // consist of the suffix alone.
    const char* prefix = m_szAudioPrefix != nullptr ? m_szAudioPrefix : "";
    const char* setupName = m_pRacerSetup != nullptr ? m_pRacerSetup->m_sName : "";
    const XoAL2_EngineSim::Config* config = FindEngineConfig(prefix, red2 ? "_RED2_EN_SIM" : "_RED_EN_SIM");
    m_AudioEngineSim = new XoAL2_EngineSim(config);
    const float rpmMin = config != nullptr ? config->rpmMin : kHumanRpmMin;
    const float rpmMax = config != nullptr ? config->rpmMax : kReducedRpmMax;

    char name[255];
    std::snprintf(name, sizeof(name), "AI_TestComp_Mech_%s", setupName);
    m_PartHashList[0] = XoAL0_Hash_String(name);
    VehicleSoundHooks::Get().SetBuildingSounds(true);
    m_AudioComponent_Mechanics = new XoAL2_Component_Mechanics(name, XoAudioInterface::m_AudioManager);
    m_AudioComponent_Mechanics->Init(rpmMin, rpmMax + kRpmHeadroom);
    m_AudioComponent_Mechanics->SetLerpRatio_Rpm(kSmoothing);
    m_AudioComponent_Mechanics->SetLerpRatio_Throttle(kSmoothing);

    std::snprintf(name, sizeof(name), "AI_TestPart_EnEx_%s", setupName);
    auto* part = new XoAL2_Part_Exhaust(name);
    part->Init(0.6f, rpmMax, rpmMin, 250.0f, 500.0f);
    // The same slots the full build gives its exhaust, 2 in the hash list and 1 in m_AudioParts.
    // The other part slots are not written here.
    m_PartHashList[2] = part->GetHash();
    m_AudioParts[1] = part;
    part->m_ExMaxHash = HashOf(AddPartSound(*part, prefix, red2 ? "_RED2_ENEX_MAX" : "_RED_ENEX_MAX", setupName));
    part->m_ExMinHash = HashOf(AddPartSound(*part, prefix, red2 ? "_RED2_ENEX_MIN" : "_RED_ENEX_MIN", setupName));
    // The "_RED2" set has no blats layer, so the part's m_ExBlatsHash is left as the part was
    // built.
    if (!red2)
        part->m_ExBlatsHash = HashOf(AddPartSound(*part, prefix, "_RED_ENEX_BLATS", setupName));
    m_AudioComponent_Mechanics->AddPart(part, -1.0f, 0.0f, 1.0f);
    VehicleSoundHooks::Get().SetBuildingSounds(false);
    return true;
}

// Undoes either engine build and the traffic one. Pointers and counts are reset as it goes, so a
// second call finds nothing left to release.
void Vehicle::CleanupAudio()
{
    for (XoAL2_Noise*& noise : m_NoiseCommon)
        StopAndForget(noise);
    for (XoAL2_Noise*& noise : m_NoiseCharacterCommon)
        StopAndForget(noise);
    for (XoAL2_Noise*& noise : m_NoiseCharVO)
        StopAndForget(noise);
    // Only the rows counted by Audio_FixUpSurfaces are walked, so the count must not be reset
    // until this loop is done.
    for (uint32_t i = 0; i < m_NoiseListIterator; ++i) {
        StopAndForget(m_NoiseRoad[i]);
        StopAndForget(m_NoiseSkidSide[i]);
        StopAndForget(m_NoiseSpinout[i]);
        StopAndForget(m_NoiseLanding[i]);
        m_SurfaceType[i] = nullptr;
    }
    m_NoiseListIterator = 0;
    // -1 stands for no surface, since the rows it could index are gone.
    m_iLastSurfaceIndex = -1;
    StopAndForget(m_pTrafficEngine);
    // The component goes before its parts: it was handed their pointers through AddPart, so it is
    // stopped and destroyed while they still exist.
    if (m_AudioComponent_Mechanics != nullptr) {
        m_AudioComponent_Mechanics->Stop();
        m_AudioComponent_Mechanics->Destroy();
        delete m_AudioComponent_Mechanics;
        m_AudioComponent_Mechanics = nullptr;
    }
    // Slots that no build filled hold null, and deleting null does nothing, so the loop need not
    // know which engine was built.
    for (XoAL2_Part_Base*& part : m_AudioParts) {
        delete part;
        part = nullptr;
    }
    delete m_AudioEngineSim;
    m_AudioEngineSim = nullptr;
}
