// The racer's small public face: track distances, who drives it, its
// boosts, the boost and special-move triggers and its debug drawing.
#include <cmath>

#include "engine/debug/KoDebugPrims.h"
#include "engine/debug/KoDebugPrint.h"
#include "foundation/VornHash.h"
#include "framework/FEMessagePort.h"
#include "framework/GameTime.h"
#include "racer/Racer.h"
#include "racer/RacerControlBase.h"
#include "racer/services/RacerItemServices.h"
#include "racer/services/RacerNetServices.h"
#include "racer/services/RacerProgressServices.h"
#include "racer/services/RacerRaceServices.h"
#include "racer/services/RacerToolServices.h"
#include "racer/RevengeManagerBase.h"
#include "resources/setup/RacerSetup.h"
#include "track/nav/NavData.h"
#include "track/circuit/RaceSwitches.h"
#include "vehicle/engine/BKTCarEngine.h"
#include "vehicle/Vehicle.h"

namespace {

using Viff::NavData::Navigation;

// The distance reported between racers in the car viewer, where racers do
// not race.
constexpr float kCarViewerTrackDist = 2048.0f;
constexpr int32_t kViewerGameType = 6;
// A boost animation starts only in the first half second of its boost.
constexpr float kBoostAnimWindow = 0.5f;
// Sizes the colour table and bounds its index: DebugRender skips a racer whose id is 8 or more
// rather than read past the end.
constexpr uint32_t kMaxChartedRacers = 8;

// The racers' debug colours by id, 0xRRGGBBAA.
constexpr uint32_t kRacerColours[kMaxChartedRacers] = {0xFF0000FF, 0x00FF00FF, 0x0000FFFF, 0xFFFF00FF,
                                                       0x00FFFFFF, 0xFF00FFFF, 0xFF7F00FF, 0xFFFFFFFF};

// GetCatchupScore returns a reference, so its fallback needs storage that outlives the call; a
// local zero would dangle.
const KoFloatInVec g_zeroScore{0.0f};

} // namespace

float Racer::GetTrackDist() const { return m_pControl != nullptr ? m_pControl->m_RacingLineTracker.GetTrackDist() : 0.0f; }

// Both distances are measured along the racing line; without navigation data or a tracker the
// answer is 0, which a caller can't tell from being level.
float Racer::GetTrackDistTo(const NavRacingLineTracker* tracker) const
{
    if (Navigation::s_pNavigation == nullptr || tracker == nullptr)
        return 0.0f;
    return Navigation::GetTrackDistTo(GetTrackDist(), tracker->GetTrackDist());
}

// Signed shortest way round the lap to the other racer, positive when it is ahead. The car viewer
// test comes first, so there even a null racer gives the fixed distance.
float Racer::GetTrackDistTo(const Racer* other) const
{
    if (RacerRaceServices::Get().IsCarViewerActive())
        return kCarViewerTrackDist;
    if (other == nullptr)
        return 0.0f;
    const float d = other->GetTrackDist() - GetTrackDist();
    // Without navigation there is no lap length to wrap by, so the plain difference has to do.
    if (Navigation::s_pNavigation == nullptr)
        return d;
    const float lap = Navigation::s_pNavigation->m_fTotalTrackDist;
    // A gap over half a lap is shorter the other way round. On a lap of 1000, from 950 to 50 gives
    // d = -900, below -500, so the result is 100 ahead; from 50 to 950 gives 900 and so -100. One
    // correction is enough as long as both distances lie within one lap. A gap of exactly half a
    // lap stays as it is.
    return d > 0.5f * lap ? d - lap : d < -0.5f * lap ? d + lap : d;
}

float Racer::GetRaceDist() { return RacerRaceServices::Get().GetRaceDist(m_uRacerID); }

// The pointer leads into the vehicle itself, so writes through it move the vehicle's own matrix
// and it must not be kept beyond the vehicle's life.
KoMatrix44* Racer::GetBaseTransform() const { return m_pVehicle != nullptr ? &m_pVehicle->m_mBaseTransform : nullptr; }

KoMatrix44* Racer::GetTravelTransform() const
{
    return m_pVehicle != nullptr ? &m_pVehicle->m_mTravelTransform : nullptr;
}

void Racer::CalculateTravelDirection()
{
    // Without a vehicle the last direction is kept, not zeroed.
    if (m_pVehicle != nullptr)
        m_vTravelDirection = m_pVehicle->CalculateWheelForceDirection();
}

// Folds two cases into one null, no vehicle and a vehicle without an engine, so the boost and
// state queries below need a single test.
BKTCarEngine* Racer::GetVehicleEngine() const { return m_pVehicle != nullptr ? m_pVehicle->m_pCarEngine : nullptr; }

bool Racer::IsReversing() const
{
    const BKTCarEngine* engine = GetVehicleEngine();
    return engine != nullptr && engine->m_bReversing;
}

bool Racer::GetIsStalling() const
{
    const BKTCarEngine* engine = GetVehicleEngine();
    return engine != nullptr && engine->m_bStallActive;
}

bool Racer::GetHistoryText(char* text, size_t size) const
{
    // The tests run left to right, so a null or empty buffer never reaches the vehicle; the text
    // is then left untouched and must not be read.
    return m_pVehicle != nullptr && text != nullptr && size != 0 && m_pVehicle->GetHistoryText(text, size);
}

bool Racer::GetIsBoosting() const
{
    const BKTCarEngine* engine = GetVehicleEngine();
    return engine != nullptr && !m_bIsTraffic && engine->IsDashing();
}

uint32_t Racer::GetBoostingSecondaryCount() const
{
    const BKTCarEngine* engine = GetVehicleEngine();
    return engine != nullptr && !m_bIsTraffic ? engine->m_DashActiveSecondaryCount : 0;
}

bool Racer::GetIsJoltBoosting() const
{
    if (m_bIsTraffic)
        return false;
    // During a network collision the stored flag replaces the engine's state entirely, so the
    // answer holds even if there is no engine.
    if (m_bPerformingNetCollision)
        return m_bNetCollJoltBoosting;
    const BKTCarEngine* engine = GetVehicleEngine();
    return engine != nullptr && engine->IsJoltBoosting();
}

bool Racer::GetIsMiniBoosting() const
{
    const BKTCarEngine* engine = GetVehicleEngine();
    return engine != nullptr && !m_bIsTraffic && engine->m_bMiniBoostActive;
}

// Not a plain query: when it answers false it also clears the engine's request, so later calls
// stay false until the flag is set again. A boost duration of 0.49 still passes, 0.5 does not, and
// any wheelie stunt counted or completed cancels the request at once.
bool Racer::IsPlayIntoBoostAnim()
{
    BKTCarEngine* engine = GetVehicleEngine();
    if (engine == nullptr)
        return false;
    if (engine->m_bPlayIntoBoostAnim && engine->m_fCurrentBoostDuration < kBoostAnimWindow &&
        m_uWheelieStuntCount == 0 && m_uWheelieStuntsCompleted == 0)
        return true;
    // Too late, or a wheelie holds the animation: this boost plays none.
    engine->m_bPlayIntoBoostAnim = false;
    return false;
}

// A running dash takes precedence over the mini boost. Unlike IsPlayIntoBoostAnim this changes
// nothing, so it can be asked repeatedly.
bool Racer::IsPlayIntoMiniBoostAnim() const
{
    const BKTCarEngine* engine = GetVehicleEngine();
    return engine != nullptr && !engine->IsDashing() && engine->m_bMiniBoostActive &&
           engine->m_fMiniBoostTime < kBoostAnimWindow;
}

const KoFloatInVec& Racer::GetCatchupScore() const
{
    const BKTCarEngine* engine = GetVehicleEngine();
    return engine != nullptr ? engine->m_fCatchupScore : g_zeroScore;
}

bool Racer::GetIsRevengeVehicleTrailEnabled() const
{
    // The comparison relies on the order of the mode values: every mode up to and including idle
    // counts as no revenge under way. The manager is read without a test, so it must exist.
    return m_pRevengeManager->m_eRevengeMode <= kRevengeIdle || m_pRevengeManager->GetDisplayVehicleTrails();
}

bool Racer::IsRevengeAvailableToTrigger() const
{
    // A racer without a control skips the on-track test and is judged by the revenge mode alone.
    if (m_pControl != nullptr && !m_pControl->m_RacingLineTracker.IsOnTrack())
        return false;
    return m_pRevengeManager->m_eRevengeMode <= kRevengeIdle;
}

bool Racer::IsUsingRevengeVehicle() const
{
    return m_pVehicle != nullptr && (m_pVehicle->m_uFlags & Vehicle::kUseRevengeVehicle) != 0;
}

bool Racer::IsLocalControl() { return RacerNetServices::Get().IsLocalControl(m_uRacerID); }

bool Racer::GetIsNetworkRacer() { return !RacerNetServices::Get().IsLocal(m_uRacerID); }

// Human means a person drives, here or on another console, so a remote racer passes both this test
// and IsControlType_Remote.
bool Racer::IsControlType_Human() const
{
    return m_pControl != nullptr &&
           (m_pControl->m_eControlType == kControlType_Human || m_pControl->m_eControlType == kControlType_Remote);
}

bool Racer::IsControlType_AI() const { return m_pControl != nullptr && m_pControl->m_eControlType == kControlType_Ai; }

bool Racer::IsControlType_Remote() const
{
    if (m_pControl == nullptr)
        return false;
    if (m_pControl->m_eControlType == kControlType_Remote)
        return true;
    if (m_pControl->m_eControlType != kControlType_Ai)
        return false;
    // A computer player races on the console of the person that hosts it;
    // the network layer holds the one rule of which console that is.
    return !RacerNetServices::Get().IsLocalControl(m_uRacerID);
}

bool Racer::IsAirborne() const { return m_pVehicle != nullptr && m_pVehicle->IsAirborne(); }

// Without a vehicle both this and IsAirborne are false, so neither can stand for the negation of
// the other.
bool Racer::IsOnGround() const { return m_pVehicle != nullptr && m_pVehicle->m_bOnGround; }

// The first argument is ignored. The reaction and the gadget flag follow even when there is no
// engine to launch the dash.
void Racer::TriggerDash(bool, const KoFloatInVec& time, bool playIntoBoostAnim)
{
    if (BKTCarEngine* engine = GetVehicleEngine(); engine != nullptr)
        engine->LaunchDash(time, playIntoBoostAnim);
    RequestReaction(Hash("Boost"), nullptr, 0.0f);
    m_bUsedDashGadgetThisFrame = true;
}

void Racer::TriggerSuperDash(bool)
{
    if (BKTCarEngine* engine = GetVehicleEngine(); engine != nullptr)
        engine->LaunchSuperDash();
    RequestReaction(Hash("Boost"), nullptr, 0.0f);
    m_bUsedDashGadgetThisFrame = true;
}

// Does not ask IsRevengeAvailableToTrigger itself, so a caller that cares must do so first. Only
// the voice line depends on a vehicle; the warning, the manager's preparation and the progress
// counts happen regardless.
void Racer::TriggerRevenge()
{
    VrnScriptVM::VMValue id;
    id = static_cast<unsigned int>(m_uRacerID);
    FEMessagePort::Post(Hash("Racer"), Hash("hud"), Hash("REVENGE_WARNING"), id);
    m_pRevengeManager->PrepareForRevenge();
    m_bRevengeMoveCompleted = false;
    if (m_pVehicle != nullptr)
        m_pVehicle->VOTriggerValtorx();
    RacerProgressServices& progress = RacerProgressServices::Get();
    progress.AchievementNotification(RacerProgressServices::Achievement::ZentrixMoveStarted, *this);
    progress.IncrementValtorMoves(*this);
}

void Racer::SetUseRevengeVehicle(bool use)
{
    const RacerSetup* setup = GetRacerSetup();
    // A setup that does not use a revenge vehicle blocks both directions, switching off as well as
    // on.
    if (setup == nullptr || setup->m_eVehicleRevengeMode == kNotUsed || m_pVehicle == nullptr)
        return;
    // The vehicle is called only on a real change, so repeating the same request costs nothing.
    if (use != IsUsingRevengeVehicle())
        m_pVehicle->SetUseRevengeVehicle(use);
}

void Racer::InjectAverageVelocityValue(float v)
{
    // A jump that the speed history's average sees once, cancelled a little
    // later, so the online update reads it as a burst.
    dvs[0] = v;
    // With v = 10, slots 11 to 13 each become -10 while slot 0 holds 10; the other slots keep
    // their values. The history must therefore have at least 14 entries.
    dvs[11] = -v;
    dvs[12] = -v;
    dvs[13] = -v;
}

void Racer::DebugRender()
{
    RacerRaceServices& race = RacerRaceServices::Get();
    if (RaceSwitches::g_bShowDebugHud)
        RacerNetServices::Get().NetworkRender(*this);
    if (m_pControl != nullptr && m_eState >= kRacer_Active)
        m_pControl->RenderDebugLabels();
    // Everything above runs for each racer this is called on; from here on only the viewed racer
    // continues, so the chart of all racers is drawn once and not once per racer.
    if (static_cast<int32_t>(m_uRacerID) != race.GetCurrentView() || m_eState < kRacer_Active ||
        race.GetGameType() == kViewerGameType)
        return;
    if (ms_bRevengeDebugRender)
        m_pRevengeManager->DebugRender();
    if (m_pControl != nullptr)
        m_pControl->OnRenderDebug();
    if (m_pVehicle != nullptr)
        m_pVehicle->DebugRender();
    if (g_bShowAnimList && m_pRenderComponent != nullptr)
        m_pRenderComponent->RenderAnimLists(2, 8);

    if (RaceSwitches::g_bShowDebugData && !RacerToolServices::Get().IsDebugMenuShown()) {
        for (uint32_t i = 0; i < race.GetNumActiveRacers(); ++i) {
            const Racer* r = race.GetRacer(i);
            if (r == nullptr || r->m_uRacerID >= kMaxChartedRacers)
                continue;
            // Rows go by racer id, not loop index, so a racer keeps its place when others are
            // missing. Id 3 gives 60: its speed bar starts at y 160 and its top speed bar at 168,
            // each 8 high, leaving a gap of 4 before the next row.
            const float row = 20.0f * static_cast<float>(r->m_uRacerID);
            const uint32_t colour = kRacerColours[r->m_uRacerID];
            const float speed = (r->m_vLinearVelocity * GameTime::ms_fLogicTime).GetLength().v;
            Debug_DrawRect2D(32.0f, 100.0f + row, 20.0f * speed, 8.0f, colour);
            if (r->m_pVehicle != nullptr) {
                const float top = r->m_pVehicle->GetMaxSpeedMps() * GameTime::ms_fLastFrameTime;
                const RacerSetup* setup = r->GetRacerSetup();
                // With no setup the multiplier of 1 gives the grey bar a width of zero.
                const float revenge = setup != nullptr ? setup->m_RevengeParams.fMaxSpeedMultiplier.v : 1.0f;
                Debug_DrawRect2D(32.0f, 108.0f + row, 20.0f * top, 8.0f, 0x000000FF);
                // Grey extends the black bar by what revenge adds. At 60 metres per second and a
                // frame of 1/60 second, top is 1 and the black bar 20 wide; a multiplier of 1.5
                // adds 10 more from x 52.
                Debug_DrawRect2D(32.0f + 20.0f * top, 108.0f + row, 20.0f * (top * revenge - top), 8.0f, 0x404040FF);
            }
            float x = 0.0f, y = 0.0f;
            // The square is centred on the racer's screen x and starts 8 below its y, in the
            // colour of its speed bar, which ties the two together.
            if (race.GetScreenPosition(r->m_vPositionForModels, x, y))
                Debug_DrawRect2D(x - 8.0f, y + 8.0f, 16.0f, 16.0f, colour);
        }
    }

    struct StatusLine {
        uint32_t effects; // bits of m_uStatusEffectFlag
        StatusEffects_t timer;
        const char* format;
    };
    static constexpr StatusLine kStatusLines[] = {
        {(1u << kStatusScreenFlip) | (1u << kStatusTornadoFlip), kStatusScreenFlip, "(Racer %d) Status: Screen Flip(%.1f)"},
        {1u << kStatusRainbow, kStatusRainbow, "(Racer %d) Status: Rainbow(%.1f)"},
        {1u << kStatusTickingBomb, kStatusTickingBomb, "(Racer %d) Status: Ticking Bomb(%.1f)"},
        {1u << kStatusItemSeal, kStatusItemSeal, "(Racer %d) Status: Item Seal(%.1f)"},
    };
    // Four rows are reserved per racer, one for each table entry, so racer 2 owns rows 38 to 41.
    // An inactive effect leaves its row blank instead of shifting the others. A new entry needs
    // both this stride and the loop count raised.
    const int row = 30 + 4 * static_cast<int>(m_uRacerID);
    for (int i = 0; i < 4; ++i) {
        const StatusLine& line = kStatusLines[i];
        if ((m_uStatusEffectFlag & line.effects) != 0)
            KoDebugPrint(1, row + i, KoDebugPrintColour::stdColours[7], line.format, static_cast<int>(m_uRacerID),
                         static_cast<double>(m_fStatusEffectTimers[line.timer].v));
    }
    if (RacerHistory::ms_bShow && race.IsFirstRacerCameraTarget(*this))
        m_History.OnRender();
}

void Racer::DebugAddRevengeToRacer(uint32_t racerId)
{
    Racer* racer = RacerRaceServices::Get().GetRacer(racerId);
    if (racer == nullptr || racer->m_bIsGhostCar)
        return;
    // Emptying the gadgets first leaves no older one for the use call below to pick up.
    racer->ClearGadgets(true);
    racer->AddGadgets(kRevengeGadgetHash, 0, 0.25f, true);
    racer->UseCurrentGadget(0, false, false);
    // Closing the menu and lifting both pause and frame stepping lets game time run, so the move
    // plays at once. A missing racer or ghost car returned earlier, leaving the pause as it was.
    RacerToolServices::Get().ShowDebugMenu(false);
    GameTime::ms_bPausedUpdate = false;
    GameTime::ms_bFrameSteppingMode = false;
}

void Racer::DebugForceRevengeEndPlaying()
{
    // Acts on racer 0 only, whichever racer is being viewed.
    if (Racer* racer = RacerRaceServices::Get().GetRacer(0); racer != nullptr)
        racer->m_pRevengeManager->ForceEndRevengePlaying();
}
