/*
 * Places racers, lap ticks, the finish line and manual rockets on the race progress bar. Each is
 * moved by setting its group to a fraction between two key frames. In single view the bar is a
 * window reaching m_ftFixedDistance either side of the followed player, with ticks that are
 * recycled as they leave it; in split screen it spans the whole race and the ticks stay put.
 * InitaliseProgressBar finds the objects and runs one update, after which UpdateProgressBar
 * repeats it while the race is under way. Each update stores the racers' distances and the
 * player's first, because the marker methods compute their fractions from them.
 */
#include <cmath>
#include <cstdio>

#include "control/ControlItemServices.h"
#include "foundation/DebugTTY.h"
#include "foundation/VornHash.h"
#include "race/HUDController.h"
#include "race/handler/RaceHandler.h"
#include "race/manager/RaceManager.h"
#include "race/RaceMission.h"
#include "race/RaceTypes.h"
#include "race/RacerInfo.h"
#include "racer/Racer.h"
#include "racer/RevengeManagerBase.h"
#include "track/circuit/Circuit.h"
#include "track/nav/NavData.h"
#include "track/nav/NavRacingLineTracker.h"
#include "ui/objects/CGroupObject.h"
#include "ui/scenes/SceneManager.h"

using Viff::NavData::Navigation;

namespace {

constexpr uint32_t kBarAnimStart = 0xB2244A6D;
constexpr uint32_t kBarAnimEnd = 0x02F0B24C;
constexpr uint32_t kRevengeMarkerTexture = 0x5B4CDCF8;
constexpr uint32_t kRevengeAnimA = 0x3A5CFB7D;
constexpr uint32_t kRevengeAnimB = 0x335ED81E;
constexpr uint32_t kHeadIdleKey = 0xE3CB897E;
constexpr uint32_t kSpinAnimEnd = 0xB9A9FAC4;
// Mission rules whose races have no finish line to show.
constexpr uint32_t kNoFinishLineRules[] = {46, 50, 28};
// A racer's head spins while one or more of these four bits is set in its invulnerability flags.
constexpr uint32_t kSpinBits = 0xF000;
// Five laps need four dividing ticks, which is exactly kNumLapMarkers.
constexpr uint32_t kMaxSplitLaps = 5;
// A rocket's distance jumping by more than this in one frame has crossed
// the start line.
constexpr float kLapJump = 250.0f;

const RacerInfo* InfoOf(const Racer& racer) { return RaceHandler::GetRacerInfo(racer.m_uRacerID); }

float RaceDistance(const Racer& racer)
{
    const RacerInfo* info = InfoOf(racer);
    return info != nullptr ? info->GetCurrentTrackDistance() : 0.0f;
}

float Clamp01(float f) { return f < 0.0f ? 0.0f : (f > 1.0f ? 1.0f : f); }

// Converts to the base class, which needs the full CGroupObject definition; a null group stays
// null.
CObjectEntry* Entry(CGroupObject* group) { return group; }

void Show(CObjectEntry* object, bool show)
{
    if (object == nullptr)
        return;
    if (show)
        object->ShowObject(true);
    else
        object->HideObject(true);
}

void SetFraction(CObjectEntry* object, float fraction)
{
    if (object != nullptr)
        g_scene_manager.SetObjectKeyFrameByObjPtr(object, HUDController::kKeyStart, HUDController::kKeyEnd, fraction,
                                                  true);
}

template <typename... Args>
CObjectEntry* Find(const char* format, Args... args)
{
    char path[HUDController::kPathSize];
    const int n = std::snprintf(path, sizeof path, format, args...);
    if (n < 0 || static_cast<size_t>(n) >= sizeof path)
        DebugTTYPrint(tty::kGame, "HUD: object path \"%s\" cut to %u bytes\n", path,
                      static_cast<unsigned>(sizeof path - 1));
    return g_scene_manager.GetObject(Hash(path));
}

// Texture objects are driven by their hash, so an object of another kind is
// left alone.
void SetTexture(const CObjectEntry* object, uint32_t texture, uint32_t group)
{
    if (object != nullptr)
        g_scene_manager.SetNewTexture(object->m_key, texture, group);
}

// Markers are placed and hidden through their parent group, so a marker that was not found yields
// a null group, which the helpers skip.
CGroupObject* ParentOf(CObjectEntry* object) { return object != nullptr ? object->m_pParentPtr : nullptr; }

bool FinishLineAllowed()
{
    if (RaceHandler::GetGameType() != kGameType_Mission)
        return true;
    const RaceMission& mission = RaceHandler::GetRaceMission();
    for (uint32_t rule : kNoFinishLineRules)
        if (mission.bIsRuleInstalled(rule))
            return false;
    return true;
}

bool HasNavigation()
{
    return Navigation::s_pNavigation != nullptr;
}

} // namespace

Racer* HUDController::FollowedHuman() const
{
    Racer* human = nullptr;
    for (uint32_t slot = 0; slot < kMaxRacers; ++slot)
        if (Racer* racer = RacerInSlot(slot); racer != nullptr && racer->IsControlType_Human())
            human = racer;
    return human;
}

ProgressBarRacer& HUDController::MarkerOf(uint32_t slot, const Racer& racer)
{
    // Human markers are indexed by racer ID and the others by slot. A human whose ID is outside
    // the array uses the entry of its slot.
    if (racer.IsControlType_Human() && racer.m_uRacerID < kMaxRacers)
        return m_aHumanMarkers[racer.m_uRacerID];
    return m_aAiMarkers[slot];
}

float HUDController::WindowFraction(float distance) const
{
    // Without a human, navigation data or a window size there is nothing to measure against, so
    // the object sits in the middle.
    if (FollowedHuman() == nullptr || !HasNavigation() || m_ftFixedDistance == 0.0f)
        return 0.5f;
    const float d = Navigation::GetTrackDistTo(m_ftCurrentHumanTrackDist, distance);
    // With a window of 500, a distance 250 ahead gives 0.75 and one 500 behind gives 0. The result
    // is deliberately not clamped: callers recognise objects outside the window by values of 0 or
    // less and 1 or more.
    return 0.5f * (1.0f + d / m_ftFixedDistance);
}

void HUDController::PlaceTick(PositionMarkers& tick, float distance, float fraction)
{
    tick.ftCurrentTrackDist = tick.ftPreviousTrackDist = distance;
    tick.m_bActive = true;
    SetFraction(Entry(tick.m_pGroup), fraction);
    Show(Entry(tick.m_pGroup), true);
}

void HUDController::ShowFinishLineIfAllowed()
{
    // Only records whether the line may appear; PerformProgressBarUpdate shows it once it is near
    // enough.
    m_FinishLineMarker.m_bActive = FinishLineAllowed();
}

void HUDController::InitaliseProgressBar()
{
    const bool split = IsSplitScreen();
    const char* prefix = split ? "2P_" : "";
    g_scene_manager.ShowObject(split ? kBarSplit : kBarSingle, true);
    g_scene_manager.HideObject(split ? kBarSingle : kBarSplit, true);
    g_scene_manager.PlayObjectAnimByHash(split ? kBarSplit : kBarSingle, kBarAnimStart, kBarAnimEnd, LINEAR_PLAYBACK,
                                         true);
    m_pEndFlag = g_scene_manager.GetObject(split ? kEndFlagSplit : kEndFlagSingle);

    for (uint32_t i = 0; i < kMaxRacers; ++i) {
        const uint32_t n = i + 1;
        ProgressBarRacer& ai = m_aAiMarkers[i];
        // Starting from a default entry clears the racer pointer and the animation flags left by
        // an earlier race.
        ai = ProgressBarRacer{};
        ai.m_pHeadObject = Find("MAPIMAGE\\%sPROGRESS_BAR_HEAD_RIVAL_%u", prefix, n);
        ai.m_pMarkerObject = Find("MAPIMAGE\\%sPROGRESS_BAR_MARKER_RIVAL_%u", prefix, n);
        ai.m_MarkerTextureHash = kAiMarkerTexture;
        ProgressBarRacer& human = m_aHumanMarkers[i];
        human = ProgressBarRacer{};
        // The head objects are named unevenly: in single view the first is PROGRESS_BAR_HEAD_1 and
        // the second PROGRESS_BAR_HEAD_2P, while split screen uses the P suffix throughout.
        if (split)
            human.m_pHeadObject = Find("MAPIMAGE\\2P_PROGRESS_BAR_HEAD_%uP", n);
        else if (i == 0)
            human.m_pHeadObject = Find("MAPIMAGE\\PROGRESS_BAR_HEAD_%u", n);
        else
            human.m_pHeadObject = Find("MAPIMAGE\\PROGRESS_BAR_HEAD_%uP", n);
        human.m_pMarkerObject = Find("MAPIMAGE\\%sPROGRESS_BAR_MARKER_%uP", prefix, n);
        human.m_pText = Find("MAPIMAGE\\%sPROGRESS_BAR_MARKER_%uP_TEXT", prefix, n);
        human.m_MarkerTextureHash = kHumanMarkerTexture;
        for (ProgressBarRacer* marker : {&ai, &human}) {
            marker->m_pGroupObject = ParentOf(marker->m_pMarkerObject);
            // Every group starts hidden, and the loop over the slots below shows only those that
            // have a racer.
            Show(Entry(marker->m_pGroupObject), false);
        }
        WeaponMarker& rocket = m_aRocketMarkers[i];
        rocket = WeaponMarker{};
        rocket.m_Marker.m_pMarker = Find(split ? "MAPIMAGE\\MANUAL_ROCKET_2P_%u" : "MAPIMAGE\\MANUAL_ROCKET_%u", n);
        Show(rocket.m_Marker.m_pMarker, false);
        rocket.m_Marker.m_pGroup = ParentOf(rocket.m_Marker.m_pMarker);
    }

    for (uint32_t t = 0; t < kNumLapMarkers; ++t) {
        PositionMarkers& tick = m_aLapMarkers[t];
        tick = PositionMarkers{};
        tick.m_pMarker = Find(split ? "MAPIMAGE\\2P_LAP_MARKER_%u" : "MAPIMAGE\\1P_LAP_MARKER_%u", t + 1);
        tick.m_pGroup = ParentOf(tick.m_pMarker);
        Show(Entry(tick.m_pGroup), false);
    }
    m_FinishLineMarker = PositionMarkers{};
    m_FinishLineMarker.m_pMarker = g_scene_manager.GetObject(kFinishLine);
    m_FinishLineMarker.m_pGroup = ParentOf(m_FinishLineMarker.m_pMarker);
    ShowFinishLineIfAllowed();

    if (!split) {
        Show(m_pEndFlag, false);
        m_ftFixedDistance = 500.0f;
        ResetProgressMarkers();
    } else {
        m_ftStartTrackDist = 0.0f;
        m_ftEndTrackDist = m_fTrackLengthMeters;
        Show(m_pEndFlag, true);
        const uint32_t laps = RaceHandler::GetNumLaps() < kMaxSplitLaps ? RaceHandler::GetNumLaps() : kMaxSplitLaps;
        // Three laps put ticks at 1/3 and 2/3 of the bar; a single lap gets none. Their stored
        // distance is unused here because split-screen ticks never move.
        for (uint32_t k = 1; k < laps && k <= kNumLapMarkers; ++k)
            PlaceTick(m_aLapMarkers[k - 1], 0.0f, static_cast<float>(k) / static_cast<float>(laps));
    }

    for (uint32_t slot = 0; slot < kMaxRacers; ++slot) {
        Racer* racer = RacerInSlot(slot);
        if (racer == nullptr)
            continue;
        ProgressBarRacer& marker = MarkerOf(slot, *racer);
        marker.m_pRacer = racer;
        m_aRocketMarkers[slot].m_pOwnerRacer = racer;
        Show(Entry(marker.m_pGroupObject), true);
        SetTexture(marker.m_pHeadObject, GetRacerHeadTextureHash(racer), kHeadTextureGroup);
    }
    // Called directly because UpdateProgressBar does nothing until the race is under way, and the
    // markers need a position before that.
    PerformProgressBarUpdate();
    m_bProgressBarInitialised = true;
}

void HUDController::ResetProgressMarkers()
{
    const Racer* human = FollowedHuman();
    // Without a human the window is centred on the racer in slot 0.
    const Racer* followed = human != nullptr ? human : RacerInSlot(0);
    const float player = followed != nullptr ? RaceDistance(*followed) : 0.0f;
    m_ftCurrentHumanTrackDist = m_ftPreviousHumanTrackDist = player;
    for (PositionMarkers& tick : m_aLapMarkers)
        tick.m_bActive = false;
    // A third of 500 is about 167, and 0.5 * (1 ± 1/3) gives 1/3 and 2/3. With the edge ticks at
    // -500 and +500, neighbouring ticks are about 333 apart.
    const float third = m_ftFixedDistance / 3.0f;
    PlaceTick(m_aLapMarkers[0], player - third, 1.0f / 3.0f);
    PlaceTick(m_aLapMarkers[1], player + third, 2.0f / 3.0f);
    Show(m_FinishLineMarker.m_pMarker, false);
    ShowFinishLineIfAllowed();
    // Each edge takes the first tick that is still inactive, so all of them have to be deactivated
    // before any is placed. The third tick lands on the near edge and the fourth on the far one.
    for (float edge : {0.0f, 1.0f}) {
        for (PositionMarkers& tick : m_aLapMarkers) {
            if (tick.m_bActive)
                continue;
            PlaceTick(tick, player + (edge == 0.0f ? -m_ftFixedDistance : m_ftFixedDistance), edge);
            break;
        }
    }
}

void HUDController::UpdateProgressBar()
{
    if (m_bRaceUnderway)
        PerformProgressBarUpdate();
}

void HUDController::PerformProgressBarUpdate()
{
    const Racer* human = FollowedHuman();
    if (IsSplitScreen()) {
        for (uint32_t slot = 0; slot < kMaxRacers; ++slot) {
            const Racer* racer = RacerInSlot(slot);
            const RacerInfo* info = racer != nullptr ? InfoOf(*racer) : nullptr;
            // Split screen measures progress with the relative track distance, which is later
            // divided by the race length. Single view stores the current track distance, which
            // WindowFraction compares with the player's.
            m_fRacerTrackProgress[slot] = info != nullptr ? info->GetCurrentRelativeTrackDistance() : 0.0f;
        }
    } else {
        for (uint32_t slot = 0; slot < kMaxRacers; ++slot) {
            const Racer* racer = RacerInSlot(slot);
            m_fRacerTrackProgress[slot] = racer != nullptr ? RaceDistance(*racer) : 0.0f;
        }
        const Racer* followed = human != nullptr ? human : RacerInSlot(0);
        m_ftPreviousHumanTrackDist = m_ftCurrentHumanTrackDist;
        // Must be set before the first WindowFraction call below, which measures from this value.
        m_ftCurrentHumanTrackDist = followed != nullptr ? RaceDistance(*followed) : 0.0f;
        const float player = m_ftCurrentHumanTrackDist;
        const float window = m_ftFixedDistance;
        for (PositionMarkers& tick : m_aLapMarkers) {
            if (!tick.m_bActive)
                continue;
            // As the player drives on, ticks drift towards 0 and are reused at the far edge. With
            // the player at 1000, a tick at 490 has fraction -0.01 and moves to 1500 at fraction
            // 1. Driving backwards does the reverse.
            const float f = WindowFraction(tick.ftCurrentTrackDist);
            if (f >= 1.0f)
                PlaceTick(tick, player - window, 0.0f);
            else if (f <= 0.0f)
                PlaceTick(tick, player + window, 1.0f);
            else
                SetFraction(Entry(tick.m_pGroup), f);
        }
        Circuit* circuit = RaceManager::s_pInstance != nullptr ? RaceManager::s_pInstance->GetCircuit() : nullptr;
        if (m_FinishLineMarker.m_pMarker != nullptr && m_FinishLineMarker.m_bActive && circuit != nullptr &&
            human != nullptr) {
            // Here the distance runs from the line to the player, the opposite way to
            // WindowFraction, hence the minus sign below: d = -250 puts the line at 0.75 and d =
            // 250 at 0.25.
            const float d = Navigation::GetTrackDistTo(circuit->m_afCheckpoints[0], FirstHumanTrackDist());
            const bool near = std::fabs(d) <= window;
            if (near)
                SetFraction(Entry(m_FinishLineMarker.m_pGroup), Clamp01(0.5f * (1.0f - d / window)));
            Show(Entry(m_FinishLineMarker.m_pGroup), near);
            // ResetProgressMarkers hides the marker object itself and not its group, so both have
            // to be switched.
            Show(m_FinishLineMarker.m_pMarker, near);
        }
        m_ftStartTrackDist = player - window;
        m_ftEndTrackDist = player + window;
    }

    for (uint32_t slot = 0; slot < kMaxRacers; ++slot) {
        // Runs for empty slots too, so that a rocket marker is hidden once its owner or rocket is
        // gone.
        UpdateWeaponMarkers(static_cast<int>(slot));
        if (Racer* racer = RacerInSlot(slot); racer != nullptr)
            UpdateRacerMarker(slot, *racer, human);
    }
}

float HUDController::FirstHumanTrackDist() const
{
    for (uint32_t slot = 0; slot < kMaxRacers; ++slot)
        if (const Racer* racer = RacerInSlot(slot); racer != nullptr && racer->IsControlType_Human())
            return racer->GetTrackDist();
    return 0.0f;
}

void HUDController::UpdateRacerMarker(uint32_t slot, Racer& racer, const Racer* human)
{
    ProgressBarRacer& marker = MarkerOf(slot, racer);
    CObjectEntry* group = Entry(marker.m_pGroupObject);
    // A racer who is out loses the marker, and the early return leaves its texture and animation
    // state as they were.
    if (racer.IsFinished() || RaceHandler::GetReasonForFinishing(racer.m_uRacerID) == eFinish_Eliminated) {
        Show(group, false);
        return;
    }
    const eRevengeMode_t mode = racer.m_pRevengeManager != nullptr ? racer.m_pRevengeManager->m_eRevengeMode
                                                                   : kRevengeOff;
    // Tests a range of the enum, so it depends on the modes between kRevengeCutscene and
    // kRevengeEnding staying in order.
    const bool revenge = mode >= kRevengeCutscene && mode <= kRevengeEnding;
    // The flag lets the texture and animation change only when the mode starts or ends; otherwise
    // the animation would restart on every update.
    if (revenge && !marker.m_bRevengeActive) {
        marker.m_bRevengeActive = true;
        SetTexture(marker.m_pMarkerObject, kRevengeMarkerTexture, kHeadTextureGroup);
        g_scene_manager.PlayObjectAnimByObjPtr(marker.m_pHeadObject, kRevengeAnimA, kRevengeAnimA, kRevengeAnimB,
                                               LINEAR_PLAYBACK, -1, true);
    } else if (!revenge && marker.m_bRevengeActive) {
        marker.m_bRevengeActive = false;
        // Human and rival markers have different textures, so the one stored at set-up is put
        // back.
        SetTexture(marker.m_pMarkerObject, marker.m_MarkerTextureHash, kHeadTextureGroup);
        if (marker.m_pHeadObject != nullptr)
            g_scene_manager.SetObjectKeyFrameByObjPtr(marker.m_pHeadObject, kHeadIdleKey, kHeadIdleKey, 1.0f, true);
    }
    const bool spinning = (racer.m_uInvulnerabilityFlags & kSpinBits) != 0;
    if (spinning && !marker.m_bPlayingSpinAnim)
        g_scene_manager.PlayObjectAnimByObjPtr(marker.m_pHeadObject, kHeadIdleKey, kHeadIdleKey, kSpinAnimEnd,
                                               LINEAR_PLAYBACK, 1, true);
    marker.m_bPlayingSpinAnim = spinning;

    float f;
    if (IsSplitScreen()) {
        // With 1500 of 6000 covered the marker stands at 0.25. A race length of 0 would divide by
        // zero, so it gives 0.
        f = m_fTrackLengthMeters > 0.0f ? Clamp01(m_fRacerTrackProgress[slot] / m_fTrackLengthMeters) : 0.0f;
    } else {
        f = WindowFraction(m_fRacerTrackProgress[slot]);
        // A racer beyond either end is first parked at 1. A rival 800 behind has fraction -0.3 and
        // becomes 1 here; the position check below then moves it to 0.
        f = f <= 0.0f || f >= 1.0f ? 1.0f : f;
    }
    if (human != nullptr && &racer != human) {
        const RacerInfo* mine = InfoOf(racer);
        const RacerInfo* theirs = InfoOf(*human);
        // A larger position number means a lower place in the race. If either racer has no info,
        // the fraction is left as it is.
        const bool behind = mine != nullptr && theirs != nullptr && mine->m_uCurrentPosition > theirs->m_uCurrentPosition;
        if (behind && std::fabs(Navigation::GetTrackDistTo(RaceDistance(*human), RaceDistance(racer))) > m_ftFixedDistance)
            f = 0.0f;
    }
    if (group != nullptr)
        g_scene_manager.SetObjectKeyFrameByObjPtr(group, kKeyStart, kKeyEnd, f, false);
}

void HUDController::UpdateWeaponMarkers(int slotIndex)
{
    if (slotIndex < 0 || static_cast<uint32_t>(slotIndex) >= kMaxRacers)
        return;
    WeaponMarker& rocket = m_aRocketMarkers[slotIndex];
    CObjectEntry* group = Entry(rocket.m_Marker.m_pGroup);
    if (group == nullptr)
        return;
    const Racer* owner = RacerInSlot(static_cast<uint32_t>(slotIndex));
    const Item* item = owner != nullptr ? owner->m_pManualRocketItem : nullptr;
    // Clearing the state here makes the owner's next rocket count as a first frame again.
    if (item == nullptr) {
        rocket.m_iLap = 0;
        rocket.m_Marker.m_bActive = false;
        rocket.m_Marker.ftCurrentTrackDist = rocket.m_Marker.ftPreviousTrackDist = 0.0f;
        Show(group, false);
        return;
    }
    const bool firstFrame = !rocket.m_Marker.m_bActive;
    if (firstFrame) {
        rocket.m_Marker.m_bActive = true;
        const RacerInfo* info = InfoOf(*owner);
        // The rocket starts with the laps its owner has completed, so lap 1 gives 0. The cast
        // comes before the subtraction so that lap 0 gives -1 instead of wrapping round.
        rocket.m_iLap = info != nullptr ? static_cast<int32_t>(info->m_uCurrentLap) - 1 : 0;
    }
    Show(group, true);
    const ControlItemServices& items = ControlItemServices::Get();
    const NavRacingLineTracker* tracker = items.GetNavTracker(*item);
    const float lap = HasNavigation() ? Navigation::s_pNavigation->m_fTotalTrackDist : 0.0f;
    auto distanceAt = [&](int32_t laps) {
        return (tracker != nullptr ? tracker->GetTrackDist() : 0.0f) + static_cast<float>(laps) * lap;
    };
    float distance = distanceAt(rocket.m_iLap);
    // On a 2000 lap, a forward rocket going from 1990 to 10 appears to move by -1980, so the lap
    // count rises and the distance becomes 2010. A backwards one going from 2010 to 1990 first
    // reads 3990, and the count drops to give 1990. The first frame has no earlier distance to
    // compare with.
    if (!firstFrame) {
        const float moved = distance - rocket.m_Marker.ftPreviousTrackDist;
        const bool backwards = items.IsLaunchedBackwards(*item);
        if (backwards && moved > kLapJump)
            distance = distanceAt(--rocket.m_iLap);
        else if (!backwards && moved < -kLapJump)
            distance = distanceAt(++rocket.m_iLap);
    }
    rocket.m_Marker.ftCurrentTrackDist = distance;
    if (IsSplitScreen()) {
        g_scene_manager.SetObjectKeyFrameByObjPtr(
            group, kKeyStart, kKeyEnd, m_fTrackLengthMeters > 0.0f ? Clamp01(distance / m_fTrackLengthMeters) : 0.0f,
            false);
    } else {
        float f = WindowFraction(distance);
        if (f >= 1.0f || f <= 0.0f) {
            // The group was shown above, so it is hidden again only while outside the window and
            // reappears by itself when the rocket comes back in.
            Show(group, false);
            f = 1.0f;
        }
        g_scene_manager.SetObjectKeyFrameByObjPtr(group, kKeyStart, kKeyEnd, f, false);
    }
    // Stored after the lap correction; otherwise the next frame would see the same jump and count
    // the lap twice.
    rocket.m_Marker.ftPreviousTrackDist = distance;
}

void HUDController::ProgressBarRespotRacer(Racer* racer)
{
    // A respot can move the player far in one step, so the ticks are laid out afresh instead of
    // being recycled one by one. Split-screen ticks are fixed and need no change.
    if (!IsSplitScreen() && racer != nullptr && racer->IsControlType_Human() && m_bProgressBarInitialised)
        ResetProgressMarkers();
}
