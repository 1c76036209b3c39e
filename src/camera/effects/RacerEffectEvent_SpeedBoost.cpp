/*
 * Picks the boost effect that each exhaust of a racer's vehicle shows and decides whether manga
 * lines appear in the views that follow the racer. InitArtistData reads the number of exhausts and
 * their particle scales from the vehicle model. Update then asks WantedState what the engine calls
 * for, swaps effects when that differs from m_eCurrentBoostState, hands the boost flag to
 * UpdateMangaLines and applies the scales. The effects form one flat array with kBoostFX_IDX_MAX
 * entries per exhaust, so the order of the sheet's cells decides which effect serves which state.
 */
#include "camera/effects/RacerEffectEvent_SpeedBoost.h"

#include <cstdio>

#include "camera/BKTCameraManager.h"
#include "camera/KoCameraManager.h"
#include "camera/cameras/RacerCamera.h"
#include "camera/effects/BKTEffect.h"
#include "camera/effects/EffectBlindData.h"
#include "camera/effects/ScreenSpaceEffectsManager.h"
#include "foundation/maths/KoTrigLookup.h"
#include "objects/BKTDynamicObject.h"
#include "racer/Racer.h"
#include "racer/services/RacerRaceServices.h"
#include "racer/presentation/RacerRenderComponent.h"
#include "racer/RevengeManagerBase.h"
#include "resources/setup/RacerSetup.h"
#include "vehicle/engine/BKTCarEngine.h"
#include "vehicle/Vehicle.h"

namespace {

// Compared with a squared length, so it stands for a speed of about 0.000345.
constexpr float kBoostFloatEpsilon = 1.19209e-07f;

bool RacerSeenThisFrame(const Racer& racer) { return racer.m_visibleThisFrame != 0 || racer.m_bForcePassVisibilityTest; }

} // namespace

void RacerEffectEvent_SpeedBoost::InitArtistData()
{
    const RacerRenderComponent* render = m_pRacer != nullptr ? m_pRacer->m_pRenderComponent : nullptr;
    const BKTDynamicObject* vehicle = render != nullptr ? render->GetVehicleModel() : nullptr;
    // Without a model instance there is no tree to read, and the exhaust count and scales stay as
    // they were.
    if (vehicle == nullptr || vehicle->m_pInstance == nullptr)
        return;
    const KoRenderTree& tree = *vehicle->m_pInstance->m_pTree;
    if (const KoNameFloatPairs* values = FindBranchFloatTable(tree, Hash("FXDATA_Vehicle"))) {
        float exhausts = 0.0f;
        if (values->GetValue(Hash("NumExhausts"), exhausts))
            m_uNumExhausts = FloatToU32(exhausts);
    }
    // Exhaust e plays effects 6e to 6e + 5: an exhaust the sheet gives no
    // full set of effects for would index past them.
    const uint32_t supplied = NumEffects() / kBoostFX_IDX_MAX;
    // The division rounds down, so an incomplete group does not count: 13 effects supply 2
    // exhausts, and a model that states 4 is held to 2.
    if (m_uNumExhausts > supplied)
        m_uNumExhausts = supplied;
    if (m_uNumExhausts > kMaxExhausts)
        m_uNumExhausts = kMaxExhausts;
    char branch[32];
    // The branches are numbered from 1 and the array from 0, so "FXDATA_Exhaust_1" fills entry 0.
    // The prefix takes 15 characters and a 32-bit number at most 10, which fits the buffer with
    // its terminator.
    for (uint32_t i = 1; i <= m_uNumExhausts; ++i) {
        std::snprintf(branch, sizeof branch, "FXDATA_Exhaust_%u", i);
        const KoNameFloatPairs* values = FindBranchFloatTable(tree, Hash(branch));
        // An exhaust without its own branch keeps the scales its entry already had.
        if (values == nullptr)
            continue;
        ArtistData& data = m_ExhaustArtistData[i - 1];
        values->GetValue(Hash("ParticleOpacity"), data.fParticleAlphaScale);
        values->GetValue(Hash("ParticleScale"), data.fParticleSizeScale);
        values->GetValue(Hash("ParticleLifespan"), data.fParticleLifeScale);
        values->GetValue(Hash("ParticleSpeed"), data.fParticleSpeedScale);
        values->GetValue(Hash("EmitterRate"), data.fEmissionRateScale);
    }
}

RacerEffectEvent_SpeedBoost::E_BOOST_FX_IDX RacerEffectEvent_SpeedBoost::WantedState() const
{
    const BKTCarEngine* engine = m_pRacer->GetVehicleEngine();
    if (engine == nullptr)
        return kBoostFX_IDX_None;
    // A running boost outranks a mini-boost that is still being scored, so these flags are tested
    // first. The ticking bomb status shows the same effect without any boost from the engine.
    if (engine->m_bDashActive || engine->m_bZipperDashActive || engine->m_bSuperDashActive ||
        engine->m_bMiniBoostActive || engine->m_bRevengeDashActive ||
        m_pRacer->HasStatusEffect(RacerBody::kStatusTickingBomb))
        return kBoostFX_IDX_BoostActive;
    // A level counts only while there is a score. Levels other than 0, 1 and 2 all show the level
    // 3 effect.
    if (engine->m_afTotalMiniBoostScore.GetAsFloat() > 0.0f) {
        switch (engine->m_iCurrentMiniBoostLevel) {
        case 0:
            return kBoostFX_IDX_Boost_Lvl0;
        case 1:
            return kBoostFX_IDX_Boost_Lvl1;
        case 2:
            return kBoostFX_IDX_Boost_Lvl2;
        default:
            return kBoostFX_IDX_Boost_Lvl3;
        }
    }
    return kBoostFX_IDX_None;
}

void RacerEffectEvent_SpeedBoost::Update()
{
    const uint32_t groupEffects = m_uNumExhausts * kBoostFX_IDX_MAX;
    for (uint32_t i = 0; i < groupEffects; ++i)
        if (BKTEffect* effect = EffectAt(i); effect != nullptr && effect->IsRunning())
            effect->Update();

    // When disabled, the shown effect is let go and the state returns to none, so the first seen
    // update after enabling again counts as a change and starts the wanted effect.
    if (!m_bEnabled) {
        if (m_eCurrentBoostState != kBoostFX_IDX_None)
            for (uint32_t e = 0; e < m_uNumExhausts; ++e)
                if (BKTEffect* shown = ExhaustEffect(e, m_eCurrentBoostState))
                    shown->Deactivate(false);
        m_eCurrentBoostState = kBoostFX_IDX_None;
        return;
    }

    // Stays false for a racer that is not seen, which makes UpdateMangaLines switch the lines off
    // in its views.
    bool boosting = false;
    if (RacerSeenThisFrame(*m_pRacer)) {
        const E_BOOST_FX_IDX wanted = WantedState();
        boosting = wanted == kBoostFX_IDX_BoostActive;
        const BKTCarEngine* engine = m_pRacer->GetVehicleEngine();
        // A second boost that starts during the first leaves the state unchanged, so it is
        // recognised by its later start frame. The engine is read only when `boosting` is true,
        // and WantedState gives that only with an engine.
        const bool newBoost = boosting && m_eCurrentBoostState == kBoostFX_IDX_BoostActive &&
                              engine->m_uBoostStartedLogicFrame > m_uBoostStartedLogicFrame;
        if (wanted != m_eCurrentBoostState || newBoost) {
            // Remembers which boost is being shown; without this the same boost would look new on
            // each update and restart its effects every time.
            if (boosting)
                m_uBoostStartedLogicFrame = engine->m_uBoostStartedLogicFrame;
            for (uint32_t e = 0; e < m_uNumExhausts; ++e) {
                // Leaving any shown state fires the flare once, also when the new state is none.
                // Going from level 1 to an active boost ends the level 1 effect, plays the flare
                // and loops the boost effect; going from none to level 0 plays no flare.
                if (m_eCurrentBoostState != kBoostFX_IDX_None) {
                    if (BKTEffect* shown = ExhaustEffect(e, m_eCurrentBoostState))
                        shown->Deactivate(false);
                    if (BKTEffect* flare = ExhaustEffect(e, kBoostFX_IDX_Flare))
                        flare->Activate(false, false);
                }
                if (wanted != kBoostFX_IDX_None)
                    if (BKTEffect* next = ExhaustEffect(e, wanted))
                        next->Activate(false, true);
            }
            m_eCurrentBoostState = wanted;
        }
    } else {
        End();
    }
    UpdateMangaLines(boosting);

    // Without a vehicle the factor is 0, which leaves the emission rate at the artist's scale.
    const float s = m_pRacer->m_pVehicle != nullptr ? m_pRacer->m_pVehicle->m_fSpeedFactor.GetAsFloat() : 0.0f;
    for (uint32_t e = 0; e < m_uNumExhausts; ++e) {
        const ArtistData& data = m_ExhaustArtistData[e];
        for (uint32_t state = 0; state < kBoostFX_IDX_MAX; ++state) {
            BKTEffect* effect = ExhaustEffect(e, state);
            if (effect == nullptr || !effect->IsRunning())
                continue;
            effect->m_fAlphaControl = data.fParticleAlphaScale;
            // Only the emission rate follows the speed: a factor of 0.5 with a scale of 2 gives 3.
            // The other controls take the artist's scales directly.
            effect->m_fRateControl = (1.0f + s) * data.fEmissionRateScale;
            effect->m_fLifeControl = data.fParticleLifeScale;
            effect->m_fSizeControl = data.fParticleSizeScale;
            effect->m_fSpeedControl = data.fParticleSpeedScale;
            effect->Update();
        }
    }
}

void RacerEffectEvent_SpeedBoost::UpdateMangaLines(bool boosting)
{
    ScreenSpaceEffectsManager& screen = ScreenSpaceEffectsManager::Instance();
    RacerRaceServices& race = RacerRaceServices::Get();
    // The view number indexes ms_pRacers, so the count is held to kMaxViews.
    const uint32_t views = KoCameraManager::ms_uNumViews < BKTCameraManager::kMaxViews ? KoCameraManager::ms_uNumViews
                                                                                       : BKTCameraManager::kMaxViews;
    for (uint32_t view = 0; view < views; ++view) {
        // The loop goes on after a match, so a racer shown in several views has the lines set in
        // each of them.
        if (BKTCameraManager::ms_pRacers[view] != m_pRacer)
            continue;
        RacerCamera* camera = BKTCameraManager::GetCameraFromRacer(m_pRacer);
        if (camera == nullptr || race.IsFinished(*m_pRacer)) {
            screen.DeactivateEffect(ScreenSpaceEffectsManager::kMangaLines, view);
            continue;
        }
        // Brings the camera up to date before its view matrix is read below.
        camera->BringUpToDate();
        KoVector3 direction = m_pRacer->m_vTravelVelocity;
        // A racer that hardly moves has no direction to normalise. The zero vector gives a dot
        // product of 0, which is treated as a right angle to the view.
        if (direction.GetLengthSquared().v <= kBoostFloatEpsilon)
            direction = KoVector3(0.0f, 0.0f, 0.0f);
        else
            direction.Normalise();
        const KoMatrix44& m = camera->m_ViewMat;
        // The negated third column of the view matrix is taken as the direction the camera looks
        // in, so the angle is between the travel and the view, not the way the vehicle points.
        const KoVector3 forward(-m.GetRowX().z, -m.GetRowY().z, -m.GetRowZ().z);
        float d = direction.DotProduct(forward).v;
        // Rounding can take the product of two unit vectors slightly outside -1 to 1, where the
        // arc cosine is undefined; 1.0000001 becomes 0.99999.
        d = d < -0.99999f ? -0.99999f : (d > 0.99999f ? 0.99999f : d);
        const bool angleOk = KoAcosLookup(d) < kBoostMangaLines_fMaxAngle;

        // A special move that takes over the camera shows the lines only when
        // the racer's set-up asks for them.
        const eRevengeMode_t mode = m_pRacer->m_pRevengeManager->m_eRevengeMode;
        const bool moveShowing = mode == kRevengeCutscene || mode == kRevengePlaying || mode == kRevengeEnding;
        const RacerSetup* setup = m_pRacer->GetRacerSetup();
        // Outside the three modes the set-up is not consulted. During them a racer without a
        // set-up gets no lines.
        const bool moveOk = !moveShowing || (setup != nullptr && setup->m_revengeEffectParams.m_bUseMangaLines);

        const float speedFactor = m_pRacer->m_pVehicle != nullptr ? m_pRacer->m_pVehicle->m_fSpeedFactor.GetAsFloat() : 0.0f;
        // All four conditions must hold. They are tested afresh on each call, so the lines go as
        // soon as the boost ends, the speed drops or the camera turns too far from the travel.
        if (angleOk && boosting && moveOk && speedFactor > kBoostMangaLines_fMinSpeedFactor)
            screen.ActivateEffect(ScreenSpaceEffectsManager::kMangaLines, view);
        else
            screen.DeactivateEffect(ScreenSpaceEffectsManager::kMangaLines, view);
        m_bPrevAngleOk = angleOk;
    }
    m_bPrevBoosting = boosting;
}
