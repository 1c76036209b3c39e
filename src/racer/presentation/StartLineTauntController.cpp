/*
 * Stands the leading racers on the track's podium markers and times the sequence that follows.
 * InitPodium resets the clock and the places, reads the results from RacerRaceServices and hands
 * racers to AssignPodiumSlot, which moves a racer and records it in PodiumRacers; that record then
 * decides who is told of a podium place. UpdatePodium adds logic time to the same clock, so
 * InitPodium must come first.
 */
#include "racer/presentation/StartLineTauntController.h"

#include "framework/GameTime.h"
#include "framework/MessageManager.h"
#include "racer/Racer.h"
#include "racer/RacerControlBase.h"
#include "racer/services/RacerProgressServices.h"
#include "racer/services/RacerRaceServices.h"
#include "track/nav/NavData.h"

using Viff::NavData::Navigation;
using Viff::NavData::NavTrackMarker;

StartLineTauntController* StartLineTauntController::s_pInstance = nullptr;

StartLineTauntController* StartLineTauntController::GetInstance()
{
    if (s_pInstance == nullptr)
        s_pInstance = new StartLineTauntController;
    return s_pInstance;
}

void StartLineTauntController::CleanupInstance()
{
    // Deleting null does nothing, and clearing the pointer lets a later GetInstance build a fresh
    // controller.
    delete s_pInstance;
    s_pInstance = nullptr;
}

void StartLineTauntController::InitPodium()
{
    RacerRaceServices& race = RacerRaceServices::Get();
    bInPodium = true;
    m_uFocusGroup = 0;
    fPodiumSequenceTime = 0.0f;
    fPodiumTimeoutTime = kPodiumTime;
    uNumRacers = race.GetNumActiveRacers();
    for (uint32_t i = 0; i < uNumRacers; ++i)
        if (Racer* racer = race.GetRacer(i); racer != nullptr && racer->m_pControl != nullptr)
            MessageManager::Send(MSG_RACE_PODIUM, nullptr, racer->m_pControl, 1, 0);
    // Emptied first, so a place left without a finisher or a marker does not keep a racer from an
    // earlier podium.
    for (StartLine_TauntGroup& place : PodiumRacers)
        place = StartLine_TauntGroup();

    const bool missionNotRace = race.GetGameType() == RacerRaceServices::kGameMission &&
                                !RacerProgressServices::Get().HasMissionRule(RacerProgressServices::MissionRule::ScoreRace);
    if (missionNotRace) {
        if (Racer* first = race.GetRacer(0); first != nullptr)
            AssignPodiumSlot(first, 1);
        if (PodiumRacers[0].lpRacer != nullptr)
            PodiumRacers[0].lpRacer->SetOnPodium(0);
        return;
    }
    for (uint32_t place = 1; place <= kPodiumPlaces; ++place) {
        Racer* racer = race.IsTournament()    ? race.GetLeaderboardRacer(place - 1)
                       : place - 1 < uNumRacers ? race.GetFinisherRacer(place - 1)
                                                : nullptr;
        if (racer != nullptr)
            AssignPodiumSlot(racer, place);
    }
    // Read from the slots rather than the results, so a racer whose place had no marker is not
    // told. Places count from 0 here: the winner gets 0.
    for (uint32_t place = 0; place < kPodiumPlaces; ++place)
        if (Racer* racer = PodiumRacers[place].lpRacer)
            racer->SetOnPodium(static_cast<uint8_t>(place));
}

bool StartLineTauntController::UpdatePodium()
{
    uNumRacers = RacerRaceServices::Get().GetNumActiveRacers();
    fPodiumSequenceTime += GameTime::ms_fLogicTime.v;
    return fPodiumSequenceTime <= fPodiumTimeoutTime;
}

void StartLineTauntController::AssignPodiumSlot(Racer* racer, uint32_t place)
{
    const Navigation* nav = Navigation::s_pNavigation;
    if (nav == nullptr || racer == nullptr || place < 1 || place > kPodiumPlaces)
        return;
    const NavTrackMarker* marker = nav->FindTrackMarker(NavTrackMarker::PODIUM, static_cast<int>(place));
    if (marker == nullptr)
        marker = nav->FindTrackMarker(NavTrackMarker::GRIDPOSITION, static_cast<int>(place));
    if (marker == nullptr)
        return;
    KoVector3 position = marker->m_vPos.Get();
    KoVector3 up = marker->m_vUp.Get();
    Racer::FindGroundUnderMarker(*marker, &up, position);
    // The marker's heading laid square to the ground.
    KoVector3 direction = marker->m_vDir.Get();
    up.SafeNormalise();
    // Taking out the part along up needs a unit-length up. With up (0, 1, 0), a heading of (0,
    // 0.6, 0.8) becomes (0, 0, 0.8) and then (0, 0, 1).
    direction -= up * direction.DotProduct(up);
    direction.SafeNormalise();
    racer->ResetPosition(position, direction, up);
    PodiumRacers[place - 1].lpRacer = racer;
}
