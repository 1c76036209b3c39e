// Controller rumble: the surface under the wheels and the one-shot effects,
// each an envelope pair read by name from the rumble tuning table.
#include <algorithm>

#include "collision/body/SurfaceType.h"
#include "foundation/VornHash.h"
#include "framework/GameTime.h"
#include "resources/formats/ExcelData.h"
#include "resources/setup/SetupManager.h"
#include "vehicle/ControlData.h"
#include "vehicle/RacerBody.h"
#include "vehicle/Vehicle.h"
#include "vehicle/services/VehicleInputHooks.h"

namespace {

// Turns tuning rows into pad vibration, with a slot number for each kind of effect so that a new
// one replaces only its own kind. The one-shot starters check that the racer may rumble, then pass
// a row hash and a slot to Rumble_StartEffect, which loads two envelopes into m_vibrationAnims and
// hands them to the input hooks. The surface rumble is instead kept up by an update that compares
// the surface under the wheels with m_pRumbleSurfaceType and rescales the volume by speed.
// Rumble_Reset clears that memory along with the slots.
enum RumbleSlot : uint32_t {
    kSlotSurface = 1,
    kSlotCollision = 4,
    kSlotLanding = 5,
    kSlotGadget = 6,
};
// One more than the highest slot, so the loop in Rumble_Reset reaches kSlotGadget. A slot added
// past 6 needs this raised and room for two more envelopes in m_vibrationAnims.
constexpr uint32_t kNumSlots = 7;

// The surface rumble grows from nothing at this speed to full over this span.
constexpr float kRumbleQuietMph = 40.0f;
constexpr float kRumbleRangeMph = 150.0f;

constexpr uint32_t kNoneHash = Hash("none");

// One cell of the "CoreEffects" worksheet; false when the worksheet, the
// column or the row is missing.
bool ReadCell(uint32_t column, uint32_t row, float& value)
{
    const Worksheet* sheet = SetupManager::GetRumbleParams().GetWorksheet(Hash("CoreEffects"));
    const Column* cells = sheet != nullptr ? sheet->GetColumnByName(column) : nullptr;
    if (cells == nullptr)
        return false;
    for (uint32_t i = 0; i < cells->num_values; ++i) {
        const ExcelCellData& cell = cells->Cells()[i];
        if (cell.name != row)
            continue;
        // The cell holds raw 32-bit data, and its type hash decides how the bits are read. Any
        // other type counts as a failed read and leaves `value` untouched.
        if (cell.type == Hash("float"))
            value = std::bit_cast<float>(cell.value);
        else if (cell.type == Hash("int"))
            value = static_cast<float>(static_cast<int32_t>(cell.value));
        else if (cell.type == Hash("uint"))
            value = static_cast<float>(cell.value);
        else
            return false;
        return true;
    }
    return false;
}

// Seconds to logic steps; a negative time lasts for ever.
uint32_t ReadSteps(uint32_t column, uint32_t row)
{
    float seconds = 0.0f;
    // A missing cell gives zero steps, so one absent column does not reject the whole effect.
    if (!ReadCell(column, row, seconds))
        return 0;
    if (seconds < 0.0f)
        return kRumbleLoopForever;
    // The cap is the largest float below 2^32; converting anything bigger to uint32_t would be
    // undefined. Fractions of a step are dropped.
    return static_cast<uint32_t>(std::min(seconds * static_cast<float>(GameTime::ms_uiLogicRate), 4294967040.0f));
}

RumbleASDR ReadEnvelope(uint32_t row, const uint32_t (&columns)[5])
{
    RumbleASDR envelope{};
    float volume = 0.0f;
    envelope.m_fVolume = ReadCell(columns[0], row, volume) ? volume : 0.0f;
    envelope.m_uAttack = ReadSteps(columns[1], row);
    envelope.m_uSustain = ReadSteps(columns[2], row);
    envelope.m_uDecay = ReadSteps(columns[3], row);
    envelope.m_uLoopCount = ReadSteps(columns[4], row);
    return envelope;
}

constexpr uint32_t kEnvelope1[5] = {Hash("Volume1"), Hash("Attack1"), Hash("Sustain1"), Hash("Decay1"), Hash("Loop1")};
constexpr uint32_t kEnvelope2[5] = {Hash("Volume2"), Hash("Attack2"), Hash("Sustain2"), Hash("Decay2"), Hash("Loop2")};

} // namespace

bool Vehicle::Rumble_ReadEffect(uint32_t rowHash, uint32_t slot)
{
    float volume = 0.0f;
    // The first volume cell decides whether the row exists. Failing here, before any write, keeps
    // the slot's previous envelopes.
    if (!ReadCell(kEnvelope1[0], rowHash, volume))
        return false;
    RumbleASDR* envelopes = &m_vibrationAnims[0][0];
    // The array is indexed flat, two envelopes to a slot, with the second set of columns at the
    // even index: slot 5 uses 11 for the first set and 10 for the second.
    envelopes[2 * slot + 1] = ReadEnvelope(rowHash, kEnvelope1);
    envelopes[2 * slot] = ReadEnvelope(rowHash, kEnvelope2);
    return true;
}

// Callers take a negative result as no pad and skip the input calls.
int32_t Vehicle::RumblePad() const
{
    return m_pControlData != nullptr && m_pControlData->m_uiPadNum < ControlData::kNoPad
               ? static_cast<int32_t>(m_pControlData->m_uiPadNum)
               : -1;
}

bool Vehicle::Rumble_CanStartEffect() const
{
    const RacerBody& racer = *m_pRacer;
    return racer.GetViewNumber() >= 0 && racer.IsRacing() && !racer.IsFinished();
}

void Vehicle::Rumble_StartEffect(uint32_t rowHash, uint32_t slot)
{
    const int32_t pad = RumblePad();
    // The row is read before the stop below, so an unknown row leaves the slot's running vibration
    // alone.
    if (pad < 0 || !Rumble_ReadEffect(rowHash, slot))
        return;
    const RumbleASDR* envelopes = &m_vibrationAnims[0][0];
    VehicleInputHooks& input = VehicleInputHooks::Get();
    input.StopVibration(pad, static_cast<int32_t>(slot), false);
    input.StartVibration(pad, static_cast<int32_t>(slot), &envelopes[2 * slot], &envelopes[2 * slot + 1], 1.0f);
}

void Vehicle::Rumble_Reset()
{
    // Forgotten even without a pad, so the next surface found counts as a change and starts its
    // effect anew.
    m_pRumbleSurfaceType = nullptr;
    const int32_t pad = RumblePad();
    if (pad < 0)
        return;
    VehicleInputHooks& input = VehicleInputHooks::Get();
    input.StopVibration(pad, kSlotSurface, false);
    for (uint32_t slot = 0; slot < kNumSlots; ++slot)
        input.StopVibration(pad, static_cast<int32_t>(slot), false);
}

void Vehicle::Rumble_UpdateSurfaceVibration()
{
    RacerBody& racer = *m_pRacer;
    const int32_t pad = RumblePad();
    if (!racer.IsControlType_Human() || racer.m_bIsGhostCar || pad < 0)
        return;
    VehicleInputHooks& input = VehicleInputHooks::Get();
    if (!racer.IsRacing() || (!m_bOnGround && !m_bVehicleLanded)) {
        input.StopVibration(pad, kSlotSurface, false);
        m_pRumbleSurfaceType = nullptr;
        return;
    }
    bool handled = false;
    // The first wheel in this order with a surface decides for the whole vehicle; the rest are not
    // looked at.
    for (uint32_t wheel : {kWheelFL, kWheelRL, kWheelFR, kWheelRR}) {
        SurfaceType* surface = m_wheel[wheel].m_pSurface;
        if (surface == nullptr || m_eMode != kOnWheels)
            continue;
        // The effect restarts only on a change of surface, as restarting it each update would keep
        // its envelope from getting past the beginning.
        if (surface != m_pRumbleSurfaceType) {
            if (surface->mRumbleType == kNoneHash)
                input.StopVibration(pad, kSlotSurface, false);
            else if (Rumble_CanStartEffect())
                Rumble_StartEffect(surface->mRumbleType, kSlotSurface);
            m_pRumbleSurfaceType = surface;
        }
        handled = true;
        break;
    }
    // Reached when no wheel has a surface or the vehicle is not in kOnWheels mode.
    if (!handled) {
        input.StopVibration(pad, kSlotSurface, false);
        m_pRumbleSurfaceType = nullptr;
    }
    // At 40 mph this gives 0, at 115 mph 0.5 and at 190 mph 1; the clamp holds it there beyond
    // either end.
    const float volume = (racer.m_fSpeedMPH.v - kRumbleQuietMph) / kRumbleRangeMph;
    input.SetVibrationVolume(pad, kSlotSurface, std::clamp(volume, 0.0f, 1.0f));
}

void Vehicle::Rumble_StartUseGadgetVibration()
{
    if (Rumble_CanStartEffect())
        Rumble_StartEffect(Hash("Launch_Weapon"), kSlotGadget);
}

void Vehicle::Rumble_StartLandVibration(float)
{
    if (Rumble_CanStartEffect())
        Rumble_StartEffect(Hash("Collision_Landing"), kSlotLanding);
}

void Vehicle::Rumble_StartCollisionVibration()
{
    // Indexed by m_eCollisionType, so the order must match that enum. Entry 0 names no row.
    static constexpr uint32_t kCollisionRows[] = {0, Hash("Collision_Glance"), Hash("Collision_Shunt"),
                                                  Hash("Collision_Spin"), Hash("Collision_Flipout"),
                                                  Hash("Collision_Flatten")};
    const uint32_t kind = m_pRacer->m_eCollisionType;
    // The size check keeps kinds of 6 and above from reading past the table.
    if (kind == RacerBody::kNoCollision || kind >= std::size(kCollisionRows) || !Rumble_CanStartEffect())
        return;
    Rumble_StartEffect(kCollisionRows[kind], kSlotCollision);
}
