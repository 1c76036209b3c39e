/*
 * Builds the camera's effects from two worksheets, finds them by name hash and steps them by type,
 * summing their offsets. SetupWobbleEffects has to fill the array before a lookup can find
 * anything; until then the loops run over whatever count is held. The road and landing effects are
 * driven from the vehicle's state, and a missing effect is skipped. Sine wave offsets are applied
 * to the camera's pose here, while UpdateEffects hands the sums of a type to its caller.
 */
#include <algorithm>

#include "camera/cameras/RacerCamera.h"
#include "camera/cameras/RacerCameraEffect.h"
#include "foundation/DebugTTY.h"
#include "foundation/VornHash.h"
#include "framework/GameTime.h"
#include "racer/Racer.h"
#include "resources/formats/ExcelData.h"
#include "resources/setup/SetupManager.h"
#include "vehicle/Vehicle.h"

RacerCamera::EffectsMenuHook RacerCamera::ms_pEffectsMenuHook = nullptr;

namespace {

// The effects the camera drives itself.
constexpr uint32_t kRoadEffect = 0xC3429255u;    // WBL_ROAD
constexpr uint32_t kLandingEffect = 0x651053D4u; // WBL_LANDING
constexpr uint32_t kTornadoEffect = 0x98C1756Au; // WBL_TORNADO
// The road rumble is full from this speed.
constexpr float kFullRumbleMPH = 150.0f;
// Each octave doubles the noise's frequency: past this many they add only
// cost (every octave is summed each step, for each wave).
constexpr uint32_t kMaxOctaves = 16;

void LoadWave(EffectsWave& wave, const Column& column)
{
    wave.m_hashName = column.hash_name;
    wave.m_enableWave = column.GetUint("Enable Wave", 0) != 0;
    wave.m_frequency = column.GetFloat("Frequency", 0.0f);
    wave.m_magnitude = column.GetFloat("Magnitude", 0.0f);
    wave.m_phase = column.GetFloat("Phase", 0.0f);
    const uint32_t octaves = column.GetUint("Octaves", 0);
    if (octaves > kMaxOctaves)
        DebugTTYPrint(tty::kGame, "Wobble wave 0x%08X: %u octaves, taken as %u\n", column.hash_name, octaves,
                      kMaxOctaves);
    // The limit is applied while the value is still unsigned, so 4294967295 becomes 16 and cannot
    // turn negative in the cast.
    wave.m_iOctaves = static_cast<int32_t>(std::min(octaves, kMaxOctaves));
    wave.m_fFreqPersistance = column.GetFloat("Frequency Persistance", 0.0f);
    wave.m_fMagPersistance = column.GetFloat("Magnitude Persistance", 0.0f);
    ADSREnvelope& e = wave.m_ADSREnvelope;
    e.m_attack = column.GetFloat("ADSR_Attack", 0.0f);
    e.m_decay = column.GetFloat("ADSR_Decay", 0.0f);
    e.m_sustain = column.GetFloat("ADSR_Sustain", 0.0f);
    e.m_sustainLevel = column.GetFloat("ADSR_SustainLevel", 0.0f);
    e.m_release = column.GetFloat("ADSR_Release", 0.0f);
}

} // namespace

void RacerCamera::SetupWobbleEffects()
{
    // Set before the sheets are checked, so a missing sheet also counts as done; the effects
    // already loaded then stay.
    m_bHaveSetWobbleParamsFromSpreadsheet = true;
    const ExcelData& table = SetupManager::GetEffectsParams();
    const Worksheet* effects = table.GetWorksheet("WobbleEffects");
    const Worksheet* waves = table.GetWorksheet("WobbleWaves");
    if (effects == nullptr || waves == nullptr)
        return;
    // Pointers handed out by GetEffect or GetEffectByIndex end here and must be looked up again.
    delete[] m_pWobblerEffects;
    // The column count is an upper limit. Columns without a name are skipped, so an effect's index
    // can be lower than its column's: if column 1 has no name, column 2 becomes effect 1.
    m_uMaxWobblerEffects = effects->num_columns;
    m_uNumWobblerEffects = 0;
    m_pWobblerEffects = new RacerCameraEffect[m_uMaxWobblerEffects];
    static const char* const kWaveRows[RacerCameraEffect::kNumWaves] = {"Wave1", "Wave2", "Wave3"};
    for (uint32_t c = 0; c < effects->num_columns && m_uNumWobblerEffects < m_uMaxWobblerEffects; ++c) {
        const Column& column = *effects->Columns()[c];
        const char* name = column.GetString("Name", nullptr);
        if (name == nullptr)
            continue;
        RacerCameraEffect& effect = m_pWobblerEffects[m_uNumWobblerEffects++];
        effect.m_Name = Hash(name);
        effect.m_szName = name;
        effect.m_Type = column.GetUint("Type", 0);
        // Each row holds the name hash of a column in the waves sheet. Where none matches, the
        // wave keeps its default values.
        for (uint32_t w = 0; w < RacerCameraEffect::kNumWaves; ++w)
            if (const Column* wave = waves->GetColumnByName(column.GetUint(kWaveRows[w], 0)))
                LoadWave(effect.m_wave[w], *wave);
    }
}

RacerCameraEffect* RacerCamera::GetEffect(uint32_t nameHash) const
{
    // With duplicate names the first one loaded is found.
    for (uint32_t i = 0; i < m_uNumWobblerEffects; ++i)
        if (m_pWobblerEffects[i].m_Name == nameHash)
            return &m_pWobblerEffects[i];
    return nullptr;
}

RacerCameraEffect* RacerCamera::GetEffectByIndex(uint32_t index) const
{
    // Checked against the effects loaded, not the array's size, which can be larger.
    return index < m_uNumWobblerEffects ? &m_pWobblerEffects[index] : nullptr;
}

KoVector3 RacerCamera::UpdateEffects(uint32_t type)
{
    KoVector3 sum(0.0f, 0.0f, 0.0f);
    for (uint32_t i = 0; i < m_uNumWobblerEffects; ++i) {
        RacerCameraEffect& effect = m_pWobblerEffects[i];
        if (effect.m_Type != type)
            continue;
        // Each call moves the waves on by a frame's time, so a second call for the same type in
        // one step would run them at double speed. Effects with a multiplier of 0 are stepped too.
        effect.Update(GameTime::ms_fLastFrameTime);
        sum += KoVector3(effect.m_xOffset, effect.m_yOffset, effect.m_zOffset);
    }
    return sum;
}

void RacerCamera::DriveRoadEffects()
{
    const Vehicle& vehicle = *m_pRacer->m_pVehicle;
    const bool airborne = vehicle.IsAirborne();
    if (RacerCameraEffect* road = GetEffect(kRoadEffect)) {
        if (airborne || m_pRacer->m_fCollisionTimer.v != 0.0f) {
            road->m_fMagMul = 0.0f;
        } else {
            // Squaring keeps the rumble low at small speeds: 75 mph gives c = 0.5, and with a
            // bumpiness of 0.8 the multiplier is 0.25 * 0.8 = 0.2.
            const float c = std::clamp(m_pRacer->m_fSpeedMPH.v / kFullRumbleMPH, 0.0f, 1.0f);
            road->m_fMagMul = c * c * std::abs(vehicle.GetSurfaceBumpiness().v);
        }
    }
    // Ending it on every airborne step keeps the shake of one landing from running on into the
    // next jump.
    if (airborne)
        if (RacerCameraEffect* landing = GetEffect(kLandingEffect))
            landing->EndNow();
}

void RacerCamera::RestartEffects()
{
    for (uint32_t i = 0; i < m_uNumWobblerEffects; ++i)
        m_pWobblerEffects[i].EndNow();
    // These two start running but silent: their multiplier stays 0 until it is raised, as
    // DriveRoadEffects does for the road.
    for (const uint32_t name : {kRoadEffect, kTornadoEffect})
        if (RacerCameraEffect* effect = GetEffect(name)) {
            effect->m_fMagMul = 0.0f;
            effect->Begin(true);
        }
}

void RacerCamera::ApplySinWaveEffects()
{
    const KoVector3 offsets = UpdateEffects(RacerCameraEffect::kTypeSinWave);
    // The offsets are along the chase frame's axes and are turned into world axes before they are
    // added.
    const KoVector3 shift = offsets.MatrixMultiply33(m_chaseMatrix);
    // Position and target get the same shift, so the view slides without turning. Shifting the old
    // pose as well leaves the movement between the two poses unchanged.
    m_Position += shift;
    m_Target += shift;
    m_vOldPosition += shift;
    m_vOldTarget += shift;
}
