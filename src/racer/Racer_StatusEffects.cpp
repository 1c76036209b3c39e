/*
 * Starts, times and ends the afflictions a racer can suffer. Each effect has a bit in
 * m_uStatusEffectFlag, a timer and a fade-out length: SetNewStatusEffect fills them and sets off
 * the camera, HUD, sound and control changes, UpdateAllStatusEffects counts the timer down and
 * ClearStatusEffect undoes the changes. The bit, not the timer, decides whether an effect is on.
 * The ticking bomb shares the bit but is neither timed nor ended here.
 */
#include <algorithm>
#include <cmath>

#include "audio/al2/XoAL2_Noise.h"
#include "foundation/VornHash.h"
#include "framework/FEMessagePort.h"
#include "framework/GameTime.h"
#include "framework/MessageManager.h"
#include "racer/Racer.h"
#include "racer/RacerControlBase.h"
#include "racer/services/RacerRaceServices.h"
#include "racer/presentation/RacerRenderComponent.h"
#include "racer/RevengeManagerBase.h"
#include "script/VrnScriptVMArrayTypeHandler.h"

namespace {

// A repeated hit tops the time left up to this, never past it.
constexpr float kMaxRepeatSeconds = 5.0f;
// Effects shorter than a second fade over this; longer ones over a fifth.
constexpr float kShortFadeOut = 0.2f;
// Camera roll of a screen flip (one and a half turns) and of its return.
constexpr float kFlipRotation = 9.424778f;
// Both angles are in radians: 3 pi for the flip, 2 pi here.
constexpr float kUnflipRotation = 6.283185f;
// Controller bits the dance and the reversed controls disable.
constexpr uint32_t kDisabledDance = 0x4;
// Each effect owns its own bit of m_uDisabledFlags, so ending one does not give back what the
// other still disables. UpdateStuntStatus starts no stunt or wheelie while the word is non-zero.
constexpr uint32_t kDisabledReversed = 0x8;

// HUD messages of the rainbow and the spray.
constexpr uint32_t kHudRainbowStart = 0xB0F6EEDF;
constexpr uint32_t kHudRainbowEnd = 0x3F0652CB;
constexpr uint32_t kHudRainbowProgress = 0x23D64A12;
constexpr uint32_t kHudSprayStart = 0xDD761549;
constexpr uint32_t kHudSprayEndInstant = 0x668AD159;
constexpr uint32_t kHudSprayEndTimed = 0xE2A0E0A1;

// The icon an affliction shows over the racer; 0 for none. The item seal's
// takes the second slot.
uint32_t StatusIconOf(RacerBody::StatusEffects_t effect)
{
    using R = RacerRenderComponent;
    switch (effect) {
    case RacerBody::kStatusScreenFlip: return R::kScreenFlipIcon;
    case RacerBody::kStatusTornadoFlip: return R::kTornadoIcon;
    case RacerBody::kStatusRainbow: return R::kRainbowIcon;
    case RacerBody::kStatusItemSeal: return R::kItemSealIcon;
    case RacerBody::kStatusSprayScreen: return R::kSprayIcon;
    case RacerBody::kStatusValtorZarella: return R::kDanceIcon;
    default: return 0;
    }
}

void PostHud(uint32_t message, const VrnScriptVM::VMValue& value)
{
    FEMessagePort::Post(0, Hash("hud"), message, value);
}

void PostHud(uint32_t message, uint32_t racerId)
{
    VrnScriptVM::VMValue value;
    value = static_cast<unsigned int>(racerId);
    // The argument is a VMValue now, so this reaches the overload above and does not recurse.
    PostHud(message, value);
}

// [racer id, second] to the HUD.
void PostHudPair(uint32_t message, uint32_t racerId, const VrnScriptVM::VMValue& second)
{
    VrnScriptVM::VMValue array;
    // Without an array the message is dropped, and the HUD simply misses this update.
    if (!VrnScriptVMArrayTypeHandler::CreateArray(&array, 2))
        return;
    VrnScriptVM::VMValue id;
    id = static_cast<unsigned int>(racerId);
    VrnScriptVMArrayTypeHandler::Set(array, 0, id);
    VrnScriptVMArrayTypeHandler::Set(array, 1, second);
    PostHud(message, array);
}

} // namespace

// Refused during a revenge or after the finish. The value argument matters only to the spray,
// which passes it to the HUD.
void Racer::SetNewStatusEffect(StatusEffects_t effect, const KoFloatInVec& seconds, bool showIcon, int32_t value)
{
    if (effect >= kStatusEffectsMax || m_pRevengeManager->GetIsRevengeOn() || IsFinished())
        return;
    KoFloatInVec& timer = m_fStatusEffectTimers[effect];
    if (HasStatusEffect(effect)) {
        // With 2 s left, a new hit of 3 s gives 3 and one of 8 s gives 5; with 6 s left nothing
        // changes. A first hit is not capped, and a repeat sends no messages and keeps the old
        // fade-out length.
        if (timer < seconds && timer < kMaxRepeatSeconds)
            timer = std::min(seconds.v, kMaxRepeatSeconds);
        return;
    }
    // Set before the switch, so that the ticking bomb's early return still leaves its effect
    // marked as on.
    m_uStatusEffectFlag |= 1u << effect;
    if (showIcon && m_pRenderComponent != nullptr && StatusIconOf(effect) != 0)
        m_pRenderComponent->ShowOverHeadIcon(StatusIconOf(effect), effect == kStatusItemSeal);
    switch (effect) {
    case kStatusScreenFlip:
    case kStatusTornadoFlip:
        RacerRaceServices::Get().SetRacerCameraRotation(*this, kFlipRotation, 1.0f);
        MessageManager::Send(MSG_RACER_HIT_BY_SCREEN_FLIP, nullptr, this, 0, 1);
        break;
    case kStatusRainbow:
        PostHud(kHudRainbowStart, m_uRacerID);
        MessageManager::Send(MSG_RACER_HIT_BY_RAINBOW, nullptr, this, 0, 1);
        if (m_pRainbowEffect != nullptr)
            m_pRainbowEffect->Start();
        break;
    case kStatusTickingBomb:
        return; // the bomb's gadget counts it down
    case kStatusSprayScreen:
        // An AI racer gets a message to its control in place of the HUD spray; ClearStatusEffect
        // makes the same split.
        if (IsControlType_AI()) {
            MessageManager::Send(MSG_SWITCH_AUTOPILOT_ERRATIC_ON, this, m_pControl, 0, 1);
        } else {
            VrnScriptVM::VMValue amount;
            amount = static_cast<int>(value);
            PostHudPair(kHudSprayStart, m_uRacerID, amount);
        }
        break;
    case kStatusReversedControls:
        m_uDisabledFlags |= kDisabledReversed;
        MessageManager::Send(MSG_RACER_HIT_BY_SCREEN_FLIP, nullptr, this, 0, 1);
        break;
    case kStatusValtorZarella:
        m_uDisabledFlags |= kDisabledDance;
        if (m_pControl != nullptr)
            MessageManager::Send(MSG_SWITCH_AUTOPILOT_ERRATIC_ON, nullptr, m_pControl, 0, 1);
        break;
    case kStatusHitByExplosion:
        // The blur starts from nothing; UpdateAllStatusEffects ramps it up and down again.
        m_fExplosionHitBlurAmount = 0.0f;
        break;
    default:
        break;
    }
    timer = seconds;
    // 5 s fades over 1 s and 0.5 s over 0.2 s. The two rules meet at 1 s, where a fifth is also
    // 0.2. An effect shorter than 0.2 s is fading from its first step.
    m_fStatusEffectTimerFadeOutVals[effect] = seconds >= 1.0f ? seconds.v / 5.0f : kShortFadeOut;
}

// Ends one effect and reverses what SetNewStatusEffect did for it. The instant flag changes the
// camera's return and which spray message the HUD gets.
void Racer::ClearStatusEffect(StatusEffects_t effect, bool instant)
{
    if (effect >= kStatusEffectsMax)
        return;
    if (!HasStatusEffect(effect)) {
        m_fStatusEffectTimers[effect] = 0.0f;
        return;
    }
    switch (effect) {
    case kStatusScreenFlip:
    case kStatusTornadoFlip:
        RacerRaceServices::Get().SetRacerCameraRotation(*this, kUnflipRotation, instant ? 0.01f : 1.0f);
        break;
    case kStatusRainbow:
        PostHud(kHudRainbowEnd, m_uRacerID);
        if (m_pRainbowEffect != nullptr)
            m_pRainbowEffect->Stop();
        break;
    // The return comes before the bit is dropped, so ClearAllStatusEffects leaves this effect on
    // as well.
    case kStatusTickingBomb:
        return; // the bomb's gadget ends it
    case kStatusSprayScreen:
        if (IsControlType_AI())
            MessageManager::Send(MSG_SWITCH_AUTOPILOT_ERRATIC_OFF, this, m_pControl, 0, 1);
        else
            PostHud(instant ? kHudSprayEndInstant : kHudSprayEndTimed, m_uRacerID);
        break;
    case kStatusReversedControls:
        m_uDisabledFlags &= ~kDisabledReversed;
        break;
    case kStatusValtorZarella:
        if (m_pControl != nullptr)
            MessageManager::Send(MSG_SWITCH_AUTOPILOT_ERRATIC_OFF, nullptr, m_pControl, 0, 1);
        m_uDisabledFlags &= ~kDisabledDance;
        break;
    case kStatusHitByExplosion:
        m_fExplosionHitBlurAmount = 0.0f;
        break;
    default:
        break;
    }
    // Dropped before the icon code below, whose test for no effects left must not count this one.
    m_uStatusEffectFlag &= ~(1u << effect);
    if (RacerRenderComponent* render = m_pRenderComponent; render != nullptr) {
        // The affliction's icon goes; with none left the held gadget's
        // icon comes back.
        const bool second = effect == kStatusItemSeal;
        // The slot is emptied only if it still shows this effect's icon; a later affliction may
        // have put its own there.
        if (StatusIconOf(effect) != 0 && render->GetOverHeadIconHash(second) == StatusIconOf(effect))
            render->ShowOverHeadIcon(RacerRenderComponent::kNoIcon, second);
        // The randomiser's hash in the gadget field does not count as a held gadget, so no icon is
        // put back for it.
        const bool heldGadget = m_uGadgetTypeHash != 0 && m_uGadgetTypeHash != RacerRenderComponent::kRandomiserIcon;
        if (m_uStatusEffectFlag == 0 && heldGadget)
            render->ShowOverHeadIcon(m_uGadgetTypeHash, false);
    }
    m_fStatusEffectTimers[effect] = 0.0f;
}

void Racer::ClearAllStatusEffects()
{
    for (uint32_t e = 0; e < kStatusEffectsMax; ++e)
        ClearStatusEffect(static_cast<StatusEffects_t>(e), true);
}

void Racer::UpdateAllStatusEffects()
{
    for (uint32_t e = 0; e < kStatusEffectsMax; ++e) {
        const auto effect = static_cast<StatusEffects_t>(e);
        if (!HasStatusEffect(effect))
            continue;
        // Effects do not outlast the finish: they end at once, without their timed ending.
        if (IsFinished()) {
            ClearStatusEffect(effect, true);
            continue;
        }
        KoFloatInVec& timer = m_fStatusEffectTimers[e];
        const float fadeOut = m_fStatusEffectTimerFadeOutVals[e].v;
        // An effect whose bit is set with no time on its timer is not expired here; it stays until
        // something else clears it.
        if (timer <= 0.0f || effect == kStatusTickingBomb)
            continue;
        if (effect == kStatusRainbow) {
            // Stays at 1 until the fade-out, then falls to 0: a 5 s rainbow fades over 1 s, so
            // 0.25 s left sends 0.25.
            const float fraction = timer < fadeOut ? timer.v / fadeOut : 1.0f;
            // A dash jumps to the start of the fade-out. The fraction was taken before this, so
            // the HUD sees the change from the next step.
            if (m_bUsedDashGadgetThisFrame)
                timer = fadeOut;
            VrnScriptVM::VMValue progress;
            progress = fraction;
            PostHudPair(kHudRainbowProgress, m_uRacerID, progress);
            if (m_pRainbowEffect != nullptr) {
                // One sweep across the speakers per second left.
                m_pRainbowEffect->SetPan(std::sin(timer.v * 360.0f * 0.0175f));
                // Passes 0 until the last second, then climbs towards 5000: 0.5 s left gives 2500.
                // The timer is above zero here, so the result fits 16 bits.
                m_pRainbowEffect->SetVolume(
                    timer > 1.0f ? 0 : static_cast<uint16_t>(static_cast<int32_t>((1.0f - timer.v) * 5000.0f)));
            }
        } else if (effect == kStatusHitByExplosion) {
            // Climbs at 5 per second, so it is full after about 0.2 s, then follows the timer
            // down. A 2 s hit fades over 0.4 s, and 0.2 s left gives 0.5.
            if (timer < fadeOut)
                m_fExplosionHitBlurAmount = timer.v / fadeOut;
            else if (m_fExplosionHitBlurAmount < 1.0f)
                m_fExplosionHitBlurAmount += 5.0f * GameTime::ms_fLastFrameTime;
        }
        timer -= GameTime::ms_fLogicTime;
        // Not instant, so a timed-out effect takes the slower camera return and the timed spray
        // message.
        if (timer <= 0.0f)
            ClearStatusEffect(effect, false);
    }
}
