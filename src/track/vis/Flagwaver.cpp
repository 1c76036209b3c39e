/*
 * Runs the two flag wavers of a race, one for the start and one for the finish, each an item with
 * an optional effect. Initialise builds a locator for each from the start line marker, makes the
 * items and then hangs the effects on them. SetActivation shows or hides a waver, UpdateLogic
 * brings out the finish waver on the last stretch and fades the effects, and SendFlagWaveEvent
 * passes race events to the item's script. Cleanup switches both off, and TearDown then frees what
 * was built; m_bFlagwaversActive gates most of the calls between.
 */
#include "track/vis/Flagwaver.h"

#include <cmath>
#include <initializer_list>
#include <utility>

#include "foundation/VornHash.h"
#include "foundation/maths/KoMatrix33.h"
#include "foundation/maths/KoQuaternion.h"
#include "framework/GameTime.h"
#include "objects/BKTDynamicObject.h"
#include "resources/formats/ForestManager.h"
#include "resources/formats/LogicDataImage.h"
#include "resources/setup/TrackSetup.h"
#include "script/VrnScriptVMArrayTypeHandler.h"
#include "track/circuit/Circuit.h"
#include "track/nav/NavData.h"
#include "track/circuit/TrackGameServices.h"
#include "track/circuit/TrackItemServices.h"

namespace {

using Viff::LogicData::Locator;
using Viff::NavData::Navigation;
using Viff::NavData::NavTrackMarker;

// Game types and mission rules that decide whether a race has wavers.
constexpr uint32_t kGameRace = 1;
constexpr uint32_t kGameTimeTrial = 2;
constexpr uint32_t kGameOnline = 5;
constexpr uint32_t kScoreTypeEliminator = 28;
constexpr uint32_t kScoreTypeRace = 44;
constexpr uint32_t kScoreTypeTutorial = 53;

constexpr uint32_t kLocatorFlags = 0x20;
constexpr uint32_t kSingleInstanceAnimator = 0xA12CD244;
constexpr uint32_t kLoopForever = 0x7FFFFFFF;
constexpr float kEffectFadeTime = 5.0f;       // seconds of effect after the emitters stop
constexpr float kFlightDescentStep = 0.075f;  // metres of ground offset a logic step
constexpr float kFlightStartSpeed = 0.001f;   // metres a logic step
constexpr float kDefaultMaxSpeedKPH = 550.0f; // an item without a set-up
constexpr float kKPHToMetresPerSecond = 0.277778f;
constexpr float kLastStretch = 0.1f; // of the lap, before the line, that shows the finish waver
constexpr float kCos45 = 0.70710678f;

// The point `offset` away from `origin` in the frame's rows.
KoVector3 InFrame(const KoVector3& origin, const KoMatrix33& frame, const KoVector3& offset)
{
    // The offset is measured along the frame's own axes, not the world's: its x runs along row X,
    // its y along row Y and its z along row Z.
    return origin + frame.GetRowX() * offset.x + frame.GetRowY() * offset.y + frame.GetRowZ() * offset.z;
}

// Each row (x, y, z) of the frame turned 45 degrees about the world's y axis.
KoMatrix33 TurnedAboutWorldY(const KoMatrix33& frame)
{
    const auto turn = [](const KoVector3& r) {
        // Row (0, 0, 1) becomes about (0.707, 0, 0.707) and row (1, 0, 0) about (0.707, 0,
        // -0.707); the height part y is untouched.
        return KoVector3(r.x * kCos45 + r.z * kCos45, r.y, -r.x * kCos45 + r.z * kCos45);
    };
    return KoMatrix33(turn(frame.GetRowX()), turn(frame.GetRowY()), turn(frame.GetRowZ()));
}

void Place(Locator& locator, const KoVector3& position, const KoMatrix33& frame)
{
    // The locator holds its rotation as a quaternion, so the frame's rows must be perpendicular
    // unit vectors for the conversion to mean a pure turn.
    KoQuaternion rotation;
    rotation.SetTo(frame);
    const KoVector4& q = rotation.GetAsVector4();
    locator.m_fPositionAsFloats[0] = position.x;
    locator.m_fPositionAsFloats[1] = position.y;
    locator.m_fPositionAsFloats[2] = position.z;
    locator.m_fPositionAsFloats[3] = 1.0f;
    locator.m_fRotationAsFloats[0] = q.x;
    locator.m_fRotationAsFloats[1] = q.y;
    locator.m_fRotationAsFloats[2] = q.z;
    locator.m_fRotationAsFloats[3] = q.w;
}

Locator* MakeLocator(const char* name, uint32_t setup)
{
    // Ownership goes to the caller: the two results are kept in the pLocator members until
    // TearDown deletes them.
    auto* locator = new Locator{};
    locator->m_uGroupNameHash = Hash("l_Flagwavers");
    locator->m_uLocatorNameHash = Hash(name);
    locator->m_uMeshTreeNameHash = Hash(Flagwaver::kWaverTree);
    locator->m_uMeshForestNameHash = Hash(Flagwaver::kWaverForest);
    locator->m_uSetupObjectNameHash = setup;
    locator->m_uFlags = kLocatorFlags;
    return locator;
}

bool IsActive(const BKTDynamicObject* effect) { return (effect->m_uFlags & BKTDynamicObject::kEnabled) != 0; }

} // namespace

bool Flagwaver::RaceHasWavers()
{
    const TrackGameServices& race = TrackGameServices::Get();
    const uint32_t type = race.GetGameType();
    if (type == kGameTimeTrial || type == kGameOnline)
        return true;
    // A plain race with the tutorial rule is not refused here: it falls through and still has
    // wavers if the race or eliminator rule is installed as well. Other game types depend on those
    // two rules alone.
    if (type == kGameRace && !race.IsMissionRuleInstalled(kScoreTypeTutorial))
        return true;
    return race.IsMissionRuleInstalled(kScoreTypeRace) || race.IsMissionRuleInstalled(kScoreTypeEliminator);
}

void Flagwaver::Initialise()
{
    // Reset before the guard, so a call that finds the wavers already set up still starts with a
    // clean record of who was waved home.
    m_bRaceEnded = false;
    m_uRacersWavedHome = 0;
    m_bFinishLineWaverInFlightMode = false;
    if (!g_bAllowFlagWavers || m_bFlagwaversSetup || !RaceHasWavers())
        return;
    // Raised before anything is built. If a locator or an item cannot be made, control drops to
    // the Cleanup call at the end, which lowers it again and removes the one item that may exist.
    m_bFlagwaversActive = true;
    if (BuildLocators()) {
        TrackItemServices& items = TrackItemServices::Get();
        m_pFlagwaver_StartLine = items.InstanceLocatorAsItem(*pLocatorStartWaver);
        m_pFlagwaver_FinishLine = items.InstanceLocatorAsItem(*pLocatorFinishWaver);
        for (Item* item : {m_pFlagwaver_StartLine, m_pFlagwaver_FinishLine})
            if (item != nullptr)
                items.SetItemGroundContactNormal(item, m_vFlagwaverUpVec);
        if (m_pFlagwaver_StartLine != nullptr && m_pFlagwaver_FinishLine != nullptr) {
            m_bFlagwaversSetup = true;
            // The effects come last because they attach to the items. They are not needed for
            // success: a waver without one still works.
            CreateEffects();
            return;
        }
    }
    Cleanup(false);
}

bool Flagwaver::BuildLocators()
{
    // Both wavers stand at this one marker, the finish waver included. Without navigation data or
    // the marker there is nowhere to put them, and the set-up fails.
    const NavTrackMarker* marker =
        Navigation::s_pNavigation != nullptr ? Navigation::s_pNavigation->FindTrackMarker(NavTrackMarker::START_LINE)
                                             : nullptr;
    if (marker == nullptr)
        return false;
    const KoVector3 dir = marker->m_vDir.Get();
    m_vFlagwaverUpVec = marker->m_vUp.Get();
    // The rows are dir x up, up and -dir, a right-handed set when dir and up are perpendicular
    // unit vectors. Row Z points against the marker's direction, so a positive z offset moves a
    // waver back from the line.
    const KoMatrix33 frame(dir.CrossProduct(m_vFlagwaverUpVec).GetNormalised(), m_vFlagwaverUpVec, dir * -1.0f);

    // Without a track set-up both offsets stay zero, which puts the wavers on the marker itself,
    // and the flight height and warp-in flag keep the values they had.
    KoVector3 startOffset(0.0f, 0.0f, 0.0f), finishOffset(0.0f, 0.0f, 0.0f);
    const Circuit* circuit = TrackGameServices::Get().GetCircuit();
    if (const TrackSetup* setup = circuit != nullptr ? circuit->GetTrackSetup() : nullptr) {
        startOffset = setup->m_vStartLineFlagwaverOffset;
        finishOffset = setup->m_vFinishLineFlagwaverOffset;
        m_fTargetFlightGroundOffset = setup->m_fFlagWaverFlyingHeight.GetAsFloat();
        m_bMovingWarpInAllowed = setup->m_bMovingWarpInAllowed;
    }
    const KoVector3 line = marker->m_vPos.Get();
    m_vStartLinePos = InFrame(line, frame, startOffset);
    m_vFinishLinePos = InFrame(line, frame, finishOffset);

    pLocatorStartWaver = MakeLocator(kStartLineLocator, kStartLineSetup);
    Place(*pLocatorStartWaver, m_vStartLinePos, frame);
    pLocatorFinishWaver = MakeLocator(kFinishLineLocator, kFinishLineSetup);
    // Only the finish waver is turned; its position still comes from the unturned frame, so the
    // turn does not shift it.
    Place(*pLocatorFinishWaver, m_vFinishLinePos, TurnedAboutWorldY(frame));
    return true;
}

void Flagwaver::CreateEffects()
{
    m_fFlagwaver_StartLineEffectFadeTimer = 0.0f;
    m_fFlagwaver_FinishLineEffectFadeTimer = 0.0f;
    KoRenderTree* tree = nullptr;
    // Leaving here is no failure: the code that uses the effect pointers tests them for null.
    if (g_forestManager.FindForestAndTree(Hash(kEffectForest), Hash(kEffectTree), &tree) == nullptr)
        return;
    TrackItemServices& items = TrackItemServices::Get();
    const auto make = [&](Item* waver, const char* name) {
        // A model without the branch leaves the effect where it was made.
        BKTDynamicObject* effect =
            BKTDynamicObject::CreateObject(tree, name, items.GetItemBranchMatrix(waver, Hash("Pelvis")));
        // Made switched off; SetActivation enables it together with its waver.
        if (effect != nullptr) {
            effect->SetAnimator(kSingleInstanceAnimator);
            effect->Disable();
        }
        return effect;
    };
    m_pFlagwaver_StartLineEffect = make(m_pFlagwaver_StartLine, "Flagwaver_StartLineEffect");
    m_pFlagwaver_FinishLineEffect = make(m_pFlagwaver_FinishLine, "Flagwaver_FinishLineEffect");
}

void Flagwaver::SetActivationStartLineWaver(bool on, bool quiet) { SetActivation(true, on, quiet); }

void Flagwaver::SetActivationFinishLineWaver(bool on, bool quiet)
{
    SetActivation(false, on, quiet);
    // Cleared on switching on as well as off, so a flight has to be started after the waver is
    // activated, not before.
    m_bFinishLineWaverInFlightMode = false;
}

void Flagwaver::SetActivation(bool startLine, bool on, bool quiet)
{
    Item* item = startLine ? m_pFlagwaver_StartLine : m_pFlagwaver_FinishLine;
    BKTDynamicObject* effect = startLine ? m_pFlagwaver_StartLineEffect : m_pFlagwaver_FinishLineEffect;
    // References, so the writes below land in the chosen waver's own members.
    bool& active = startLine ? m_bStartLineWaverActive : m_bFinishLineWaverActive;
    float& fade = startLine ? m_fFlagwaver_StartLineEffectFadeTimer : m_fFlagwaver_FinishLineEffectFadeTimer;
    TrackItemServices& items = TrackItemServices::Get();
    if (on) {
        // A refused switch-on changes nothing: the active flag, the fade and the effect stay as
        // they were.
        if (!m_bFlagwaversActive || item == nullptr)
            return;
        // The start waver's return means a new start, so UpdateLogic may bring out the finish
        // waver again.
        if (startLine)
            m_bRaceEnded = false;
        items.SetItemScale(item, KoVector3(1.0f, 1.0f, 1.0f));
        items.ChangeItemState(item, TrackItemServices::kStateActivate);
        if (!startLine)
            items.SetItemFiredBackDownTrack(item, false);
        // The effect is wound back to its beginning before it is enabled and its emitters started,
        // so a waver shown a second time does not carry on from its last appearance.
        if (effect != nullptr) {
            effect->ResetAllMatrices();
            effect->RestartAnims();
            effect->ResetProceduralAnimator();
            effect->Enable();
            effect->InvalidateEmitters();
            effect->EnableEmitters();
            effect->PlayAnimation(Hash("Auto"), 1.0f, 0.0f, kLoopForever, 0.0f);
        }
        // A fade left from an earlier switch-off would put the new effect out.
        fade = 0.0f;
        active = true;
        return;
    }
    if (item != nullptr) {
        items.SetItemScale(item, KoVector3(1.0f, 1.0f, 1.0f));
        // quiet is for RegisterDeactivationEvent, where the item's deactivation is what led here
        // and must not be asked for again.
        if (!quiet)
            items.ChangeItemState(item, TrackItemServices::kStateDeactivate);
    }
    if (effect != nullptr) {
        // The first switch-off only stops the emitters and leaves UpdateLogic to disable the
        // effect after 5 seconds. A further one during that fade finds active already false and
        // disables the effect at once.
        if (active) {
            effect->DisableEmitters();
            fade = kEffectFadeTime;
        } else {
            effect->Disable();
        }
    }
    active = false;
}

void Flagwaver::StartFinishLineWaverFlight()
{
    // Set even when there is no item; UpdateLogic tests both before it lowers the waver.
    m_bFinishLineWaverInFlightMode = true;
    if (m_pFlagwaver_FinishLine == nullptr)
        return;
    TrackItemServices& items = TrackItemServices::Get();
    KoMatrix44 transform;
    KoVector3 facing(0.0f, 0.0f, 0.0f);
    if (items.GetItemWorldTransform(m_pFlagwaver_FinishLine, transform))
        facing = transform.GetRowZ().AsKoVector3();
    // A missing transform leaves facing at zero, and this test keeps such a vector from being
    // normalised by a length of about 0.
    if (facing.GetLengthSquared().GetAsFloat() > 1e-7f)
        facing.Normalise();
    facing *= kFlightStartSpeed;
    const float step = GameTime::ms_fLogicTime.GetAsFloat();
    // Catches a facing that came out as infinity or NaN, which would otherwise reach the item's
    // motion; the waver then starts with no velocity.
    const bool finite = std::isfinite(facing.x) && std::isfinite(facing.y) && std::isfinite(facing.z);
    const KoVector3 velocity = finite ? facing * (1.0f / step) : KoVector3(0.0f, 0.0f, 0.0f);
    // The default has to be in place before the call, whose result is not tested: an item without
    // a set-up keeps it.
    float kph = kDefaultMaxSpeedKPH;
    items.GetItemSetupMaxSpeedKPH(m_pFlagwaver_FinishLine, kph);
    // The velocity is per second but both speeds are per logic step. With a step of 0.02 the
    // velocity is 0.001 / 0.02 = 0.05 along facing, and 550 km/h becomes about 152.78 x 0.02 =
    // 3.06 metres a step.
    items.SetItemMotion(m_pFlagwaver_FinishLine, velocity, kFlightStartSpeed, kph * kKPHToMetresPerSecond * step);
}

void Flagwaver::UpdateLogic()
{
    if (!m_bFlagwaversActive)
        return;
    TrackItemServices& items = TrackItemServices::Get();
    if (m_bFinishLineWaverInFlightMode && m_pFlagwaver_FinishLine != nullptr) {
        // Sinks by one fixed step while above the target, and may end up to a step below it: from
        // 1.2 with a target of 1.0 it goes to 1.125, 1.05 and 0.975, then stays.
        const float offset = items.GetItemFollowGroundOffset(m_pFlagwaver_FinishLine);
        if (offset > m_fTargetFlightGroundOffset)
            items.SetItemFollowGroundOffset(m_pFlagwaver_FinishLine, offset - kFlightDescentStep);
    }

    const TrackGameServices& race = TrackGameServices::Get();
    const Navigation* nav = Navigation::s_pNavigation;
    // The search ends once the waver is out, since activating it sets m_bFinishLineWaverActive.
    // m_bRaceEnded keeps it from coming back after the race, and a time trial never brings it out
    // from here.
    if (!m_bRaceEnded && race.GetGameType() != kGameTimeTrial && !m_bFinishLineWaverActive && nav != nullptr) {
        // On a lap of 4000 a racer counts when less than 400 is left, so beyond 3600. Distance
        // alone is not enough: the racer must be on the last lap and past the first checkpoint.
        // One such racer will do.
        const float lap = nav->m_fTotalTrackDist;
        for (uint32_t id = 0; id < race.GetNumActiveRacers(); ++id) {
            TrackGameServices::RacerLapState state;
            if (race.GetRacerLapState(id, state) && state.passedFirstCheckpoint && state.onLastLap &&
                lap - state.trackDistance < kLastStretch * lap) {
                SetActivationFinishLineWaver(true, false);
                break;
            }
        }
    }

    const float frame = GameTime::ms_fLastFrameTime;
    // Each effect is paired with a pointer to its timer, so that counting down changes the member
    // and not a copy.
    for (auto [effect, fade] : {std::pair{m_pFlagwaver_StartLineEffect, &m_fFlagwaver_StartLineEffectFadeTimer},
                                std::pair{m_pFlagwaver_FinishLineEffect, &m_fFlagwaver_FinishLineEffectFadeTimer}}) {
        // An effect that is disabled can still have time on its timer, and is then updated until
        // that runs out.
        if (effect == nullptr || (!IsActive(effect) && *fade <= 0.0f))
            continue;
        effect->Update(true);
        // Only a switch-off sets the timer above 0. A waver that is showing has 0 here, so its
        // effect is updated but not disabled.
        if (*fade > 0.0f) {
            *fade -= frame;
            if (*fade <= 0.0f)
                effect->Disable();
        }
    }
}

void Flagwaver::PrepareForRendering(const KoFloatInVec& t)
{
    // A fading effect is not disabled yet, so it is still prepared and drawn until its timer runs
    // out.
    for (BKTDynamicObject* effect : {m_pFlagwaver_StartLineEffect, m_pFlagwaver_FinishLineEffect})
        if (effect != nullptr && IsActive(effect))
            effect->PrepareForRendering(t, 0);
}

void Flagwaver::Render()
{
    for (BKTDynamicObject* effect : {m_pFlagwaver_StartLineEffect, m_pFlagwaver_FinishLineEffect})
        if (effect != nullptr && IsActive(effect))
            effect->Render();
}

void Flagwaver::SendFlagWaveEvent(bool startLine, uint32_t eventHash, uint32_t racerId)
{
    if (!m_bFlagwaversActive)
        return;
    // The mask has 32 bits, one for each racer id from 0 to 31, and a shift by 32 or more would be
    // undefined. Larger ids, kNoRacer among them, are not remembered and so not filtered.
    if (eventHash == Hash(kRacerPassedLine) && racerId < 32) {
        const uint32_t bit = 1u << racerId;
        if ((m_uRacersWavedHome & bit) != 0)
            return;
        // Racer 3 sets bit 0x8. It is marked before the waver is looked at, so a passing dropped
        // below because the waver is hidden still counts as waved.
        m_uRacersWavedHome |= bit;
    }
    // Swapped only after the test above, which looks for the event as the caller sent it. A best
    // lap gets its own variant where the moving warp-in is not allowed, and a race start gets one
    // in a time trial.
    if (eventHash == Hash(kTimeTrialBestLap) && !m_bMovingWarpInAllowed)
        eventHash = Hash(kTimeTrialBestLapNoMovingWarpIn);
    else if (eventHash == Hash(kRaceStart) && TrackGameServices::Get().GetGameType() == kGameTimeTrial)
        eventHash = Hash(kTimetrialStart);
    Item* waver = startLine ? m_pFlagwaver_StartLine : m_pFlagwaver_FinishLine;
    const bool active = startLine ? m_bStartLineWaverActive : m_bFinishLineWaverActive;
    if (waver == nullptr || !active)
        return;
    // The item goes first: the item manager puts it there.
    VrnScriptVM::VMValue args;
    if (!VrnScriptVMArrayTypeHandler::CreateArray(&args, 2))
        return;
    VrnScriptVM::VMValue event;
    // The script receives the hash as a signed int, so one above 0x7FFFFFFF arrives as a negative
    // number.
    event = static_cast<int>(eventHash);
    VrnScriptVMArrayTypeHandler::Set(args, 0, event);
    // Without a racer slot 1 is left as CreateArray made it; the array has two entries either way.
    if (racerId != kNoRacer)
        VrnScriptVMArrayTypeHandler::Set(args, 1, TrackGameServices::Get().GetRacerScriptValue(racerId));
    TrackItemServices::Get().CallItemScriptFunction(waver, "TriggerFlagwaveEvent", args);
}

bool Flagwaver::FindLastRacerHome(uint32_t& place, uint32_t& racerId)
{
    const TrackGameServices& race = TrackGameServices::Get();
    // Tests before it counts down: 3 finishers are tried as places 2, 1 and 0, and 0 finishers end
    // the loop at once. After a false result place has wrapped past 0 and racerId may hold someone
    // who did not complete, so use both only on true.
    for (place = race.GetNumFinishers(); place-- > 0;) {
        bool completed = false;
        if (race.GetFinisher(place, racerId, completed) && completed)
            return true;
    }
    return false;
}

void Flagwaver::HandleRaceEnd()
{
    if (!m_bFlagwaversActive)
        return;
    uint32_t place = 0;
    uint32_t racerId = kNoRacer;
    if (FindLastRacerHome(place, racerId)) {
        // Racers home in the last racer's step hear of it only next step:
        // they are waved past the line first, in their order, and not again.
        const TrackGameServices& race = TrackGameServices::Get();
        // With the last racer home in place 2, places 0 and 1 are offered here. Those already
        // waved are dropped by the mask in SendFlagWaveEvent, so only the late ones reach the
        // script.
        for (uint32_t ahead = 0; ahead < place; ++ahead) {
            uint32_t id = kNoRacer;
            bool completed = false;
            if (race.GetFinisher(ahead, id, completed) && completed)
                SendFlagWaveEvent(false, Hash(kRacerPassedLine), id);
        }
        SendFlagWaveEvent(false, Hash(kRaceEnded), racerId);
    } else
        SendFlagWaveEvent(false, Hash(kTimeTrialNormalLap), kNoRacer);
}

// The search stops before the last racer's own place, so that racer gets false, as does one who is
// listed without having completed or is not listed.
bool Flagwaver::FinishedAheadOfLastRacerHome(uint32_t racerId)
{
    uint32_t last = 0;
    uint32_t lastId = kNoRacer;
    if (!FindLastRacerHome(last, lastId))
        return false;
    const TrackGameServices& race = TrackGameServices::Get();
    for (uint32_t place = 0; place < last; ++place) {
        uint32_t id = kNoRacer;
        bool completed = false;
        if (race.GetFinisher(place, id, completed) && id == racerId)
            return completed;
    }
    return false;
}

void Flagwaver::ResetFinishLineWaverScaleForRaceEnd()
{
    // The scale is not touched here. The flag stops UpdateLogic from bringing out the finish waver
    // until Initialise, Cleanup or the start waver's activation lowers it.
    if (m_bFlagwaversActive && m_pFlagwaver_FinishLine != nullptr)
        m_bRaceEnded = true;
}

void Flagwaver::RegisterDeletionEvent(const Item* item)
{
    if (item == nullptr || (item != m_pFlagwaver_StartLine && item != m_pFlagwaver_FinishLine))
        return;
    // Forgotten before the clean-up, so that switching off makes no call on an item that is being
    // deleted. Losing either item ends both wavers, and TearDown(false) asks for no removal.
    m_pFlagwaver_StartLine = nullptr;
    m_pFlagwaver_FinishLine = nullptr;
    Cleanup(true);
    TearDown(false);
}

void Flagwaver::RegisterDeactivationEvent(const Item* item)
{
    if (item == nullptr)
        return;
    // The waver's own flag and effect follow the item, without sending a state change back to it.
    if (item == m_pFlagwaver_StartLine)
        SetActivation(true, false, true);
    else if (item == m_pFlagwaver_FinishLine)
        SetActivationFinishLineWaver(false, true);
}

void Flagwaver::Cleanup(bool keepObjects)
{
    // Switching off needs the items and effects, so it comes before TearDown clears them. The
    // start waver's fade begun here lasts only if keepObjects leaves the effects alive.
    SetActivationStartLineWaver(false, false);
    SetActivationFinishLineWaver(false, false);
    m_bRaceEnded = false;
    m_uRacersWavedHome = 0;
    m_bFlagwaversActive = false;
    if (!keepObjects)
        TearDown(true);
}

void Flagwaver::TearDown(bool removeItems)
{
    m_bFlagwaversSetup = false;
    m_bMovingWarpInAllowed = false;
    // Back to the values that hold for a next track without a set-up of its own.
    m_fTargetFlightGroundOffset = 1.0f;
    if (removeItems)
        for (Item* item : {m_pFlagwaver_StartLine, m_pFlagwaver_FinishLine})
            if (item != nullptr)
                TrackItemServices::Get().RemoveItem(item);
    m_pFlagwaver_StartLine = nullptr;
    m_pFlagwaver_FinishLine = nullptr;
    // The items go first, then the locators they were made from. Clearing the pointers lets
    // TearDown run again without harm, as deleting null does nothing.
    delete pLocatorStartWaver;
    delete pLocatorFinishWaver;
    pLocatorStartWaver = nullptr;
    pLocatorFinishWaver = nullptr;
    delete m_pFlagwaver_StartLineEffect;
    delete m_pFlagwaver_FinishLineEffect;
    m_pFlagwaver_StartLineEffect = nullptr;
    m_pFlagwaver_FinishLineEffect = nullptr;
    m_fFlagwaver_StartLineEffectFadeTimer = 0.0f;
    m_fFlagwaver_FinishLineEffectFadeTimer = 0.0f;
}
