// The running race: the phases the application calls each logic step, in
// order (race state, logic, physics, post-physics), and the frame's
// preparation and drawing. Each phase waits until the race is initialised.
#include "race/manager/RaceManager.h"

#include "camera/BKTCameraManager.h"
#include "camera/KoCameraManager.h"
#include "camera/cameras/RacerCamera.h"
#include "camera/effects/SnowManager.h"
#include "audio/al1/XoAL1_AudioManager.h"
#include "audio/al1/XoAL1_Group.h"
#include "audio/al2/XoAL2_Noise.h"
#include "audio/interface/XoAudioInterface.h"
#include "collision/body/BKTPhysics.h"
#include "collision/world/CollisionEventManager.h"
#include "collision/world/EmCollisionWorld.h"
#include "control/ai/AIRacing_PackManager.h"
#include "control/TrafficSpawner.h"
#include "engine/debug/KoDebugPrint.h"
#include "engine/light/KoLightManager.h"
#include "engine/state/WiiFrameState.h"
#include "engine/state/WiiPerfMarkers.h"
#include "framework/GameTime.h"
#include "framework/determinism/DeterministicEventManager.h"
#include "framework/determinism/DeterministicObjectManager.h"
#include "objects/BKTRenderCommandManager.h"
#include "race/GhostData.h"
#include "race/handler/RaceHandler.h"
#include "race/handler/RaceItemServices.h"
#include "race/handler/RaceNetServices.h"
#include "race/states/NetRaceStates.h"
#include "racer/Racer.h"
#include "racer/RacerControlBase.h"
#include "racer/services/RacerAvatarHooks.h"
#include "racer/services/RacerRaceServices.h"
#include "track/circuit/Circuit.h"
#include "track/vis/Flagwaver.h"
#include "track/nav/NavData.h"
#include "track/nav/NavRacingLineTracker.h"
#include "track/triggers/TriggerManager.h"
#include "track/vis/VisManager.h"
#include "vehicle/Vehicle.h"
#include "vehicle/engine/BKTCarEngine.h"

namespace {

// Light groups the race draws under.
constexpr uint32_t kRaceLightGroup = 0x72A0994Bu;
constexpr uint32_t kCircuitLightGroup = 0x4F786326u;
constexpr uint32_t kTrackMarksLightGroup = 0x772FE8E2u;

// Sets a light group for its scope and restores the previous one after.
class ScopedLightGroup {
public:
    // The initialiser list runs before the body, so the old group is saved before the new one
    // replaces it.
    explicit ScopedLightGroup(uint32_t hash) : m_previous(KoLightManager::GetCurrentLightGroup())
    {
        KoLightManager::SetCurrentLightGroup(hash);
    }
    // Nested scopes unwind in reverse order, so each puts back the group that was current when it
    // began. An early return inside a scope restores it too.
    ~ScopedLightGroup() { KoLightManager::SetCurrentLightGroup(m_previous); }
    ScopedLightGroup(const ScopedLightGroup&) = delete;
    ScopedLightGroup& operator=(const ScopedLightGroup&) = delete;

private:
    KoLightGroup* m_previous;
};

// A racer seen in any view this frame, or forced through the test.
bool IsVisibleOrForced(const Racer& racer)
{
    return racer.m_visibleThisFrame != 0 || racer.m_bForcePassVisibilityTest;
}

} // namespace

// Calls step on the active racers in slot order. The logic passes ask for the half-speed rule;
// physics and drawing don't, so a half-speed racer still gets both on the steps where it doesn't
// think.
template <typename Step> void RaceManager::ForEachRacer(bool halfSpeedRule, Step step)
{
    // Half-speed racers run every second logic step.
    const bool evenStep = (GameTime::ms_uiLogicFrameCount & 1u) == 0;
    for (uint32_t slot = 0; slot < m_uNumActiveRacers; ++slot) {
        Racer& racer = m_aRacer[slot];
        // On logic step 6 the low bit is 0 and everyone runs; on step 7 the half-speed racers are
        // passed over.
        if (halfSpeedRule && racer.GetFlag(CollidableBody::kHalfSpeed) && !evenStep)
            continue;
        step(racer);
    }
}

template <typename Step> void RaceManager::ForEachTraffic(Step step)
{
    for (uint32_t i = 0; m_aTraffic != nullptr && i < m_uNumActiveTraffic; ++i)
        step(m_aTraffic[i]);
}

// Runs without testing whether the race is initialised, unlike the physics phases, so the race's
// states advance before that too.
void RaceManager::UpdateRaceState()
{
    UpdateNetRaceAbandon();
    RaceHandler::Update();
}

// The order matters: scripts and crowd first, then thinking, items and circuit, then the cars'
// logic, and events last, so that events are handled after the cars have acted on this step.
void RaceManager::UpdateLogic()
{
    UpdateScriptVM();

    // A finished fade-out silences the crowd.
    if (m_bCrowdFadeActive && !m_bCrowdFadingIn && m_pCrowdNoise != nullptr &&
        (m_pCrowdGroup == nullptr || !m_pCrowdGroup->IsFading())) {
        // Without a mix group the noise stops at once; with one it waits until the group has
        // stopped fading. Clearing the flag keeps Stop from being called again on the next step.
        m_pCrowdNoise->Stop();
        m_bCrowdFadeActive = false;
    }
    if (XoAL1_AudioManager* audio = XoAudioInterface::m_AudioManager)
        audio->SetDebugDisplays(g_bAudioEnableChannelDebug, g_bAudioEnableGroupDebug, g_bAudioEnableStreamerDebug);

    if (IsRaceInitialised()) {
        AIRacing_PackManager::OnUpdate();
        TrafficSpawner::OnUpdate();
        // Racers and traffic think in a first pass and run their logic in a second, so no car's
        // logic runs while others have yet to think.
        ForEachRacer(true, [](Racer& racer) { racer.Think(); });
        ForEachTraffic([](Racer& car) {
            // Traffic keeps to the racing line it first finds itself on.
            if (car.m_pControl == nullptr)
                return;
            NavRacingLineTracker& tracker = car.m_pControl->m_RacingLineTracker;
            // With no valid line yet the tracker stays unfixed and the search is made again next
            // step; the car thinks either way. Once set, the line isn't searched for again here.
            if (tracker.m_pFixedRacingLine == nullptr)
                if (Viff::NavData::NavRacingLine* line = tracker.GetBestValidRacingLine())
                    tracker.SetFixedRacingLine(line);
            car.Think();
        });
        RaceItemServices::Get().UpdateLogic();
        Flagwaver::UpdateLogic();
        m_pCircuit->UpdateLogicWhenVisible();
        m_pCircuit->UpdateLogicAlways();
        const auto logic = [](Racer& racer) {
            if (IsVisibleOrForced(racer))
                racer.UpdateLogicWhenVisible();
            racer.UpdateLogicAlways();
        };
        ForEachRacer(true, logic);
        ForEachTraffic(logic);

        // The special-move lock counts down only while racing.
        if (m_bRevengeLocked && RaceHandler::GetIsRacing()) {
            // With 0.05 left and steps of 0.02 the timer goes 0.03, 0.01, then below 0: the third
            // step unlocks and sets it back to exactly 0.
            m_fRevengeUnlockTimer = KoFloatInVec(m_fRevengeUnlockTimer.v - GameTime::ms_fLogicTime.v);
            // Because the test is "not greater than 0", a NaN would also release the lock instead
            // of holding it for good.
            if (!(m_fRevengeUnlockTimer.v > 0.0f)) {
                m_bRevengeLocked = false;
                m_fRevengeUnlockTimer = KoFloatInVec(0.0f);
            }
        }
        UpdateEffects();
    }

    // Counts down once a logic step with or without a race, and Render shows its message while it
    // is not 0. The test keeps the unsigned count from wrapping below 0.
    if (s_uReloadSetupDataCount != 0)
        --s_uReloadSetupDataCount;

    if (!m_bCarViewerActive && IsRaceInitialised())
        UpdateEvents();
}

void RaceManager::UpdateEvents()
{
    // Every step: an online race's event manager itself holds its events
    // outside a running lock-step turn.
    if (m_pEventManager == nullptr || m_pObjectManager == nullptr)
        return;
    // The inner call runs first: the event manager delivers what is due, and the objects are then
    // stepped with the value it returned.
    m_pObjectManager->Update(m_pEventManager->UpdateEvents());
}

void RaceManager::DoPhysicsUpdate()
{
    if (!IsRaceInitialised())
        return;
    m_pCircuit->DoPhysicsUpdate();
    ForEachRacer(false, [](Racer& racer) { racer.DoPhysicsUpdate(); });
    ForEachTraffic([](Racer& car) { car.DoPhysicsUpdate(); });
    RaceItemServices::Get().DoPhysicsUpdate();
    if (m_pCollisionWorld != nullptr) {
        // The world is updated once the circuit, cars and items have had their physics step, and
        // the solver then takes the results of that update. Solving first would work on the
        // previous step's contacts.
        m_pCollisionWorld->Update();
        BKTPhysics::SolveConstraints(&m_pCollisionWorld->GetResults());
    }
}

void RaceManager::PostPhysicsUpdate()
{
    if (!IsRaceInitialised())
        return;
    // Each view's camera volume (-1 outside every volume, or without the
    // track's visibility data: such a view sees everything).
    const uint32_t numViews = KoCameraManager::ms_uNumViews < 4 ? KoCameraManager::ms_uNumViews : 4;
    // Four is the size of this array and the reason the view count is clamped. With two views,
    // entries 2 and 3 stay -1, as does a view without a camera.
    int32_t volumes[4] = {-1, -1, -1, -1};
    for (uint32_t view = 0; view < numViews; ++view)
        if (KoCamera* camera = KoCameraManager::ms_Cameras[view]; camera != nullptr)
            volumes[view] = g_VisManager.FindCameraVolume(camera);
    // The visibility check comes second, so it judges the car after its post-physics update. The
    // volumes are found once above and shared by all cars.
    const auto post = [&](Racer& racer) {
        racer.PostPhysicsUpdate(numViews, volumes);
        racer.CheckVisibility(numViews, volumes);
    };
    ForEachRacer(false, post);
    ForEachTraffic(post);
    RaceItemServices::Get().PostPhysicsUpdate(numViews, volumes);
    m_pCollisionEventManager->Update();
}

// Tests no race state of its own: a full cleanup sets the racer count to 0, and the loop then does
// nothing.
void RaceManager::UpdateGhosts()
{
    for (uint32_t slot = 0; slot < m_uNumActiveRacers; ++slot) {
        Racer& racer = m_aRacer[slot];
        if (racer.m_eState == RacerBody::kRacer_Active && racer.GetGhostData() != nullptr)
            racer.GetGhostData()->Update();
    }
}

void RaceManager::PrepareForRendering(const KoFloatInVec& timeStep)
{
    if (m_bRenderingEnabled) {
        // Clearing the flag keeps Render from drawing a race that was not prepared this frame.
        if (IsRaceInitialised())
            PrepareRaceForRendering(timeStep);
        else
            m_bRenderThisFrame = false;
    }
    if (ms_pfnScriptsPrepareForRendering != nullptr)
        ms_pfnScriptsPrepareForRendering();
}

void RaceManager::PrepareRaceForRendering(const KoFloatInVec& timeStep)
{
    BKTRenderCommandManager* commands = m_pRenderCommandManager.get();
    commands->Start(BKTRenderCommandManager::kPrepareForRendering);
    const auto queue = [&](Racer& racer) { racer.AddPrepareForRenderingCommands(commands, timeStep); };
    ForEachRacer(false, queue);
    ForEachTraffic(queue);
    m_pCircuit->PrepareForRendering(timeStep);
    RaceItemServices::Get().PrepareForRendering(timeStep);
    Flagwaver::PrepareForRendering(timeStep);
    commands->ProcessCommands(BKTRenderCommandManager::kPrepareForRendering);
    const auto post = [&](Racer& racer) { racer.PostPrepareForRendering(timeStep); };
    ForEachRacer(false, post);
    ForEachTraffic(post);
    PrepareEffects(timeStep);
    // Set last, once all is prepared, as Render's permission to draw the race.
    m_bRenderThisFrame = true;
}

void RaceManager::PostCameraPrepareForRendering(const KoFloatInVec& timeStep)
{
    // The snow follows the cameras, so it moves after they have.
    if (m_bRenderingEnabled && IsSnowing())
        SnowManager::Instance().PrepareForRendering(timeStep);
}

void RaceManager::Render()
{
    if (m_bRenderingEnabled) {
        // Set without a scope, so it is what the scoped groups below return to, and it stays
        // current after Render returns.
        KoLightManager::SetCurrentLightGroup(kRaceLightGroup);
        if (m_bRenderThisFrame) {
            // The count thins out detail: up to two players get occlusion shadows, fewer than two
            // get skid marks as well, and three or more get neither.
            const uint32_t players = BKTCameraManager::ms_uNumPlayers;
            RenderCircuitWiiMarker = GPUPerfCount[FrameCounter & 1];
            if (!g_bHideCircuit) {
                ScopedLightGroup circuit(kCircuitLightGroup);
                m_pCircuit->Render();
                if (ms_pfnRenderProjectedShadows != nullptr)
                    ms_pfnRenderProjectedShadows();
                if (players <= 2)
                    ForEachRacer(false, [](Racer& racer) { racer.RenderOcclusionShadow(); });
            }
            AddCPUGPUPerfMarker("Render Circuit 3d End", GXColor{255, 0, 0, 200});
            BKTRenderCommandManager* commands = m_pRenderCommandManager.get();
            // From here the cars record commands; what they record is drawn by ProcessCommands
            // below, under the circuit's light group.
            commands->Start(BKTRenderCommandManager::kRender);
            // Racers keep to the levels of detail they have while the race runs.
            const StateID state = RaceHandler::GetCurrentState();
            const bool racing = state == STATE_Racing || state == STATE_Countdown;
            ForEachRacer(false, [&](Racer& racer) { racer.AddRenderCommands(commands, racing); });
            ForEachRacer(false, [](Racer& racer) { racer.DebugRender(); });
            ForEachTraffic([&](Racer& car) { car.AddRenderCommands(commands, false); });
            {
                ScopedLightGroup cars(kCircuitLightGroup);
                commands->ProcessCommands(BKTRenderCommandManager::kRender);
                RenderMiisOpaque();
            }
            AddCPUGPUPerfMarker("Render Cars 3d End", GXColor{0, 255, 0, 200});
            if (players < 2 && !g_bFastRendering && g_bRenderSkidMarks) {
                ScopedLightGroup marks(kTrackMarksLightGroup);
                ForEachRacer(false, [](Racer& racer) { racer.RenderTrackMarks(); });
            }
            {
                ScopedLightGroup items(kCircuitLightGroup);
                RaceHandler::Render();
                RaceItemServices::Get().Render();
                AddCPUGPUPerfMarker("Item Manager Render 3d End", GXColor{0, 255, 255, 200});
                Flagwaver::Render();
                RenderEffects();
            }
            if (m_pCollisionWorld != nullptr && (g_bShowCollision || g_bShowRespot || g_bShowSurfaceSpeeds))
                m_pCollisionWorld->DebugRender();
            if (m_pCollisionWorld != nullptr && g_bShowCollisionExtra)
                m_pCollisionWorld->DebugRenderExtra();
            m_pTriggerManager->DebugRender();
            Viff::NavData::Navigation::RenderDebug();
            if (g_bShowTorqueCurve)
                RenderTorqueCurve();
            if (IsSnowing())
                SnowManager::Instance().Render();
            // The vehicles' statistics lines start at the top again next frame.
            Racer::m_uDebugNumStats = 0;
        }
        // Outside the prepared-frame test, so the overlays still draw while the race is not yet
        // initialised, as long as rendering is enabled.
        RaceNetServices::Get().RenderOverlays();
    }
    if (s_uReloadSetupDataCount != 0)
        KoDebugPrint(24, 24, "SelectViewerCamera Data Loaded");
}

void RaceManager::RenderTorqueCurve()
{
    // The racer the tweak windows edit: the one the first view follows.
    const RacerCamera* camera = BKTCameraManager::ms_pRacerCameras[0];
    const Racer* racer = camera != nullptr ? camera->GetTarget() : nullptr;
    if (racer != nullptr && racer->m_pVehicle != nullptr && racer->m_pVehicle->m_pCarEngine != nullptr)
        racer->m_pVehicle->m_pCarEngine->OnRenderDebug();
}

void RaceManager::RenderMiisOpaque()
{
    RacerAvatarHooks& avatars = RacerAvatarHooks::Get();
    // The null test comes first because IsBuilt is handed the dereferenced model.
    const auto wanted = [&avatars](const Racer& racer, int slot) {
        const MiiModelInfo* head = racer.m_pMiiModel[slot];
        return head != nullptr && racer.m_MiiNeedsRender[slot] && avatars.IsBuilt(*head);
    };
    // Nothing to do unless some driver's own head is to be drawn.
    bool any = false;
    // Asks about slot 0 alone, so wanted heads in other slots aren't drawn when no racer wants
    // slot 0. ForEachRacer can't stop early, but once the flag is true the test itself is skipped.
    ForEachRacer(false, [&](Racer& racer) { any = any || wanted(racer, 0); });
    if (!any)
        return;
    const RacerRaceServices& race = RacerRaceServices::Get();
    const int32_t view = race.GetCurrentView();
    ForEachRacer(false, [&](Racer& racer) {
        // A poltergeist shows its head only in its own view.
        if (racer.m_bPoltergeist && race.GetViewNumber(racer) != view)
            return;
        for (int slot = 0; slot < Racer::kNumMiiSlots; ++slot) {
            if (!wanted(racer, slot))
                continue;
            // The matrix is worked out before the attachment is tested, so the test sees the
            // pointer as the calculation left it; null skips this slot alone.
            racer.CalcMiiRenderMatrix(slot);
            if (racer.m_pAttachMiiMatrix[slot] == nullptr)
                continue;
            ScopedLightGroup lights(racer.m_uDefaultLightGroupNameHash);
            avatars.DrawHeadOpaque(*racer.m_pMiiModel[slot], racer.m_MiiRenderMat[slot]);
        }
    });
}
