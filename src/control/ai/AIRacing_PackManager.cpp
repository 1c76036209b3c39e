/*
 * Keeps the racers of a race in one static array ordered by distance covered, so that an index
 * into it is a place, and uses those places to move the performance trackers and choose the AI's
 * profiles. New racers go in at the tail until the next update, which sorts first because the
 * photo-finish draw, the trackers and the profile choice all read the index as a place. The game
 * style supplies the tables for these steps. Queries and weapon hits use the same array between
 * updates and see the order of the last sort.
 */
#include "control/ai/AIRacing_PackManager.h"

#include <algorithm>
#include <cmath>

#include "control/ai/AIProfileManager.h"
#include "control/ai/AIProfiles.h"
#include "control/Control.h"
#include "control/ControlGameServices.h"
#include "engine/debug/KoDebugPrint.h"
#include "foundation/DebugTTY.h"
#include "foundation/VornHash.h"
#include "foundation/random/MTRandom.h"
#include "framework/GameTime.h"
#include "racer/Racer.h"
#include "resources/setup/RacerSetup.h"

AIRacing_PackMember AIRacing_PackManager::ms_aPackMembers[kMaxMembers];
int32_t AIRacing_PackManager::ms_iRacers = 0;
AIProfile_GameStyle* AIRacing_PackManager::ms_pGameStyle = nullptr;
bool AIRacing_PackManager::ms_bCheckedForPhotoFinish = false;
float AIRacing_PackManager::ms_fProgress = 0.0f;
bool AIRacing_PackManager::ms_bShowDebugInfo = false;

namespace {

// A tracker's race length scale: a rate of 1 fills it in m_fTimeToMax
// seconds on a race this long.
constexpr float kReferenceRaceLength = 22290.0f;

// Indexed by place from 0, so index 2 reads the Pos3 field. The entries must stay in place order,
// as the same index is used for the rate tables below.
const float AIProfile_Performance::*const kTargets[AIRacing_PackManager::kPlaces] = {
    &AIProfile_Performance::m_fTargetPerf_Pos1, &AIProfile_Performance::m_fTargetPerf_Pos2,
    &AIProfile_Performance::m_fTargetPerf_Pos3, &AIProfile_Performance::m_fTargetPerf_Pos4,
    &AIProfile_Performance::m_fTargetPerf_Pos5, &AIProfile_Performance::m_fTargetPerf_Pos6,
    &AIProfile_Performance::m_fTargetPerf_Pos7, &AIProfile_Performance::m_fTargetPerf_Pos8};
const float AIProfile_Performance::*const kGrowthRates[AIRacing_PackManager::kPlaces] = {
    &AIProfile_Performance::m_fGrowthRate_Pos1, &AIProfile_Performance::m_fGrowthRate_Pos2,
    &AIProfile_Performance::m_fGrowthRate_Pos3, &AIProfile_Performance::m_fGrowthRate_Pos4,
    &AIProfile_Performance::m_fGrowthRate_Pos5, &AIProfile_Performance::m_fGrowthRate_Pos6,
    &AIProfile_Performance::m_fGrowthRate_Pos7, &AIProfile_Performance::m_fGrowthRate_Pos8};
const float AIProfile_Performance::*const kFallRates[AIRacing_PackManager::kPlaces] = {
    &AIProfile_Performance::m_fFallRate_Pos1, &AIProfile_Performance::m_fFallRate_Pos2,
    &AIProfile_Performance::m_fFallRate_Pos3, &AIProfile_Performance::m_fFallRate_Pos4,
    &AIProfile_Performance::m_fFallRate_Pos5, &AIProfile_Performance::m_fFallRate_Pos6,
    &AIProfile_Performance::m_fFallRate_Pos7, &AIProfile_Performance::m_fFallRate_Pos8};

float RaceDistanceOf(const Racer* racer)
{
    return ControlGameServices::Get().GetCurrentTrackDistance(racer->m_uRacerID);
}

// Every racer the pack holds was put there by a control state, so its
// controller is a Control.
Control* ControlOf(const Racer* racer) { return static_cast<Control*>(racer->m_pControl); }

const char* NameOf(const AIProfile_Base* profile) { return profile != nullptr ? profile->m_szName : "(none)"; }

} // namespace

// Scans every slot, not just the first ms_iRacers. A null racer would match an empty slot, which
// is why callers rule out null first.
int AIRacing_PackManager::Find(const Racer* racer)
{
    for (int i = 0; i < kMaxMembers; ++i)
        if (ms_aPackMembers[i].m_pRacer == racer)
            return i;
    return -1;
}

// A null racer, a full list or a racer already listed is ignored. The tracker starts at the
// initial position of the style's performance table, of the first performance profile while no
// style is set, or at 0 without either.
void AIRacing_PackManager::AddRacer(Racer* racer)
{
    if (racer == nullptr || ms_iRacers >= kMaxMembers || Find(racer) >= 0)
        return;
    const AIProfile_Performance* performance =
        ms_pGameStyle != nullptr
            ? ms_pGameStyle->m_pPerformance
            : static_cast<AIProfile_Performance*>(AIProfileManager::FindByIndex(AIProfileManager::ms_pPerformance, 0));
    AIRacing_PackMember& member = ms_aPackMembers[ms_iRacers++];
    member.m_pRacer = racer;
    // Zero means due, so an AI racer gets its profiles at the next profile update.
    member.m_fUpdateProfileTimeout = 0.0f;
    member.m_fPerformanceTracker = performance != nullptr ? performance->m_fInitialPosition : 0.0f;
}

// Moves each later entry up one slot, which keeps the remaining order. The loop also covers the
// empty tail, so the slot behind the last racer ends up null and no racer is listed twice.
void AIRacing_PackManager::RemoveRacer(Racer* racer)
{
    const int at = racer != nullptr ? Find(racer) : -1;
    if (at < 0)
        return;
    // The photo-finish flags stay with their slots.
    for (int i = at; i + 1 < kMaxMembers; ++i) {
        ms_aPackMembers[i].m_pRacer = ms_aPackMembers[i + 1].m_pRacer;
        ms_aPackMembers[i].m_fUpdateProfileTimeout = ms_aPackMembers[i + 1].m_fUpdateProfileTimeout;
        ms_aPackMembers[i].m_fPerformanceTracker = ms_aPackMembers[i + 1].m_fPerformanceTracker;
    }
    AIRacing_PackMember& last = ms_aPackMembers[kMaxMembers - 1];
    last.m_pRacer = nullptr;
    last.m_fUpdateProfileTimeout = 0.0f;
    last.m_fPerformanceTracker = 0.0f;
    --ms_iRacers;
}

void AIRacing_PackManager::Clear()
{
    for (AIRacing_PackMember& member : ms_aPackMembers)
        member = AIRacing_PackMember{};
    ms_iRacers = 0;
    ms_bCheckedForPhotoFinish = false;
    ms_fProgress = 0.0f;
}

// Null is accepted and makes OnUpdate stop after the sort. Racers already listed keep their
// tracker values; the new style's initial position only seeds later AddRacer calls.
void AIRacing_PackManager::SetGameStyle(AIProfile_GameStyle* style)
{
    ms_pGameStyle = style;
    DebugTTYPrint(tty::kGame, "State_SetupRace::OnUpdate() - Setting Pack manager style to %s\n", NameOf(style));
}

void AIRacing_PackManager::Sort()
{
    // Racers level on distance keep the order of their ids, so the list (and
    // every profile chosen from it) never depends on how the sort breaks ties:
    // the order is total, and this insertion sort finds the one arrangement
    // any sort would. Each distance is read once, not at every comparison,
    // and the short list needs no buffer.
    float distances[kMaxMembers];
    for (int i = 0; i < ms_iRacers; ++i)
        distances[i] = RaceDistanceOf(ms_aPackMembers[i].m_pRacer);
    for (int i = 1; i < ms_iRacers; ++i) {
        const AIRacing_PackMember member = ms_aPackMembers[i];
        const float distance = distances[i];
        const uint32_t id = member.m_pRacer->m_uRacerID;
        int j = i;
        for (; j > 0; --j) {
            const float ahead = distances[j - 1];
            // Stops at the first entry that belongs in front: a greater distance, or the same
            // distance and a lower id. Distances 100, 250, 250 with ids 3, 7, 5 end up as ids 5,
            // 7, 3.
            if (ahead != distance ? ahead > distance : ms_aPackMembers[j - 1].m_pRacer->m_uRacerID < id)
                break;
            ms_aPackMembers[j] = ms_aPackMembers[j - 1];
            distances[j] = ahead;
        }
        ms_aPackMembers[j] = member;
        distances[j] = distance;
    }
}

void AIRacing_PackManager::OnUpdate()
{
    if (ms_iRacers <= 0)
        return;
    // Runs even without a style, so that the position queries still get a sorted list.
    Sort();
    // Without a game style the race has not been set up: nothing to choose by.
    if (ms_pGameStyle == nullptr)
        return;
    UpdatePhotoFinish();
    if (ms_pGameStyle->m_pPerformance == nullptr)
        return;
    const float dt = GameTime::ms_fLastFrameTime;
    UpdateTrackers(dt);
    UpdateProfiles(dt);
    if (ms_bShowDebugInfo)
        PrintDebugInfo();
}

// Makes a single photo-finish draw between calls to Clear, for the best-placed human and the
// best-placed AI racer. Until the conditions hold it tries again at each update; after the draw,
// updates only clear the flag of a picked racer that has finished.
void AIRacing_PackManager::UpdatePhotoFinish()
{
    ControlGameServices& race = ControlGameServices::Get();
    if (ms_bCheckedForPhotoFinish) {
        for (int i = 0; i < ms_iRacers; ++i) {
            AIRacing_PackMember& member = ms_aPackMembers[i];
            if (member.m_bPhotoFinish && race.GetIsFinished(member.m_pRacer->m_uRacerID)) {
                member.m_bPhotoFinish = false;
                break;
            }
        }
        return;
    }
    int human = -1, ai = -1;
    for (int i = 0; i < ms_iRacers; ++i) {
        const Racer* racer = ms_aPackMembers[i].m_pRacer;
        if (human < 0 && racer->IsControlType_Human())
            human = i;
        if (ai < 0 && racer->IsControlType_AI())
            ai = i;
    }
    // Both must be in the first three places: indexes 0 to 2 pass, index 3 is fourth and ends this
    // attempt.
    if (human < 0 || ai < 0 || human + 1 > 3 || ai + 1 > 3)
        return;
    const AIProfile_GameStyle& style = *ms_pGameStyle;
    const float humanDist = ms_aPackMembers[human].m_pRacer->GetRaceDist();
    const float aiDist = ms_aPackMembers[ai].m_pRacer->GetRaceDist();
    // With a race length of 20000 and a photo-finish distance of 500, the human must be past
    // 19500. The range test is negated so that a gap that is not a number fails too.
    if (humanDist <= race.GetTotalRaceLength() - style.m_fPhotoFinishRaceDist ||
        !(std::fabs(aiDist - humanDist) < style.m_fPhotoFinishRaceRange))
        return;
    if (RandGame.getRandMT_float() < style.m_fPhotoFinishChance)
        ms_aPackMembers[ai].m_bPhotoFinish = true;
    // Set whether or not the draw succeeded; otherwise the chance would be rolled again at each
    // update and add up.
    ms_bCheckedForPhotoFinish = true;
}

// Each tracker changes by rate / span * dt. With m_fTimeToMax at 60 and a race of 11145, half the
// reference length, the span is 30 s, so a rate of 1 adds 0.05 in 1.5 s. Shorter races thus move
// the trackers faster.
void AIRacing_PackManager::UpdateTrackers(float dt)
{
    const AIProfile_Performance& perf = *ms_pGameStyle->m_pPerformance;
    const float span = perf.m_fTimeToMax * ControlGameServices::Get().GetTotalRaceLength() / kReferenceRaceLength;
    // A table without a time to fill or a race without a length would make
    // the step infinite: the trackers hold.
    if (!(span > 0.0f))
        return;
    for (int i = 0; i < ms_iRacers; ++i) {
        AIRacing_PackMember& member = ms_aPackMembers[i];
        const Racer& racer = *member.m_pRacer;
        float& tracker = member.m_fPerformanceTracker;
        float target = perf.m_fInitialPosition, rate = 0.0f;
        // Places past the eighth have no table entry: their base rate stays 0 and only the bonuses
        // below move the tracker.
        if (i < kPlaces) {
            target = perf.*kTargets[i];
            // The rate is added with its own sign, so a fall rate has to be negative to bring the
            // tracker down. The step is not cut off at the target; passing it switches to the
            // other rate at the next update.
            rate = tracker < target ? perf.*kGrowthRates[i] : perf.*kFallRates[i];
        }
        if (racer.GetIsBoosting())
            rate += perf.m_fGrowthRate_Boost;
        if (racer.m_eDriftState != kNoDrift)
            rate += perf.m_fGrowthRate_Drift;
        if (racer.m_bIsInWheely)
            rate += perf.m_fGrowthRate_Wheely;
        if (racer.m_bIsInEndo)
            rate += perf.m_fGrowthRate_Endo;
        if (racer.m_bIsInStunt)
            rate += perf.m_fGrowthRate_Stunt;
        tracker = std::clamp(tracker + rate / span * dt, 0.0f, 1.0f);
    }
}

// Walks the list in place order with k as the profile slot. A photo finish takes precedence over a
// tournament leader, and both over the plain place tables. The next choice comes after a random
// time between the behaviour's limits: 4 and 10 with a draw of 0.5 give 7 s.
void AIRacing_PackManager::UpdateProfiles(float dt)
{
    ControlGameServices& race = ControlGameServices::Get();
    const AIProfile_GameStyle& style = *ms_pGameStyle;
    const bool singleHuman = race.GetNumHumanRacers() <= 1;
    int k = 0;
    for (int i = 0; i < ms_iRacers; ++i) {
        AIRacing_PackMember& member = ms_aPackMembers[i];
        Racer& racer = *member.m_pRacer;
        Control& control = *ControlOf(&racer);
        // The floor lands on exactly 0, which the equality test below relies on.
        member.m_fUpdateProfileTimeout = std::max(member.m_fUpdateProfileTimeout - dt, 0.0f);
        const bool human = racer.IsControlType_Human();
        if (human) {
            control.SetProfileBehaviour(Hash("DezoZer"));
        } else if (racer.IsControlType_AI() && member.m_fUpdateProfileTimeout == 0.0f) {
            const int slot = std::min(k, kPlaces - 1);
            AIProfile_Behaviour* behaviour = style.m_aBehaviour[slot];
            AIProfile_Aggression* aggression = style.m_aAggression[slot];
            const RacerSetup* setup = racer.GetRacerSetup();
            // Reached only when the timeout has run out, so a racer just picked keeps its old
            // profiles until then.
            if (member.m_bPhotoFinish) {
                behaviour = style.m_pPhotoFinishBehaviour;
                aggression = style.m_pPhotoFinishAggression;
            } else if (setup != nullptr && race.IsTournamentLeader(setup->m_uUniqueObjectNameHash)) {
                behaviour = style.m_aGPLeadersBehaviour[slot];
                aggression = style.m_aGPLeadersAggression[slot];
            }
            control.SetProfileBehaviour(behaviour);
            control.SetProfileAggression(aggression);
            // A style without a behaviour here leaves nothing to time the
            // next choice by: choose again in a second.
            member.m_fUpdateProfileTimeout =
                behaviour != nullptr
                    ? behaviour->m_fChangeProfileTimeMin +
                          (behaviour->m_fChangeProfileTimeMax - behaviour->m_fChangeProfileTimeMin) *
                              RandGame.getRandMT_float()
                    : 1.0f;
        }
        // A lone human takes up no slot: with that human in front, the AI racer in second place
        // gets slot 0. With two humans in the race both count, and the same AI racer gets slot 1.
        if (!(human && singleHuman))
            ++k;
    }
}

void AIRacing_PackManager::PrintDebugInfo()
{
    for (int i = 0; i < ms_iRacers; ++i) {
        const Racer& racer = *ms_aPackMembers[i].m_pRacer;
        const Control& control = *ControlOf(&racer);
        const RacerSetup* setup = racer.GetRacerSetup();
        KoDebugPrint(10, 10 + i, "%d: %s %s %s", i + 1, NameOf(control.GetProfileBehaviour()),
                     NameOf(control.GetProfileAggression()), setup != nullptr ? setup->m_sName : "");
    }
}

// Trackers of 0.4 and 0.8 give 0.6. The count check keeps a list without humans from dividing by
// zero.
float AIRacing_PackManager::GetHumanPerformance()
{
    float sum = 0.0f;
    int humans = 0;
    for (int i = 0; i < ms_iRacers; ++i)
        if (ms_aPackMembers[i].m_pRacer->IsControlType_Human()) {
            sum += ms_aPackMembers[i].m_fPerformanceTracker;
            ++humans;
        }
    return humans > 0 ? std::clamp(sum / static_cast<float>(humans), 0.0f, 1.0f) : 0.0f;
}

namespace {

// Only members that pass the test are counted, so in the order human, AI, AI the second AI racer
// is the one at index 2. The first match counts as 1, so an n of 0 or less returns null.
template <class Is>
Racer* NthMember(int n, Is is)
{
    int seen = 0;
    for (int i = 0; i < AIRacing_PackManager::ms_iRacers; ++i) {
        Racer* racer = AIRacing_PackManager::ms_aPackMembers[i].m_pRacer;
        if (is(racer) && ++seen == n)
            return racer;
    }
    return nullptr;
}

// The inverse of NthMember. The kind is tested before the pointer, so a human looked up among the
// AI gives 0, as does a racer that is not listed.
template <class Is>
int PlaceAmong(const Racer* racer, Is is)
{
    int seen = 0;
    for (int i = 0; i < AIRacing_PackManager::ms_iRacers; ++i) {
        const Racer* member = AIRacing_PackManager::ms_aPackMembers[i].m_pRacer;
        if (!is(member))
            continue;
        ++seen;
        if (member == racer)
            return seen;
    }
    return 0;
}

bool IsAI(const Racer* racer) { return racer->IsControlType_AI(); }
bool IsHuman(const Racer* racer) { return racer->IsControlType_Human(); }

} // namespace

Racer* AIRacing_PackManager::GetAIRacerByPosition(int n) { return NthMember(n, IsAI); }

Racer* AIRacing_PackManager::GetHumanRacerByPosition(int n) { return NthMember(n, IsHuman); }

int AIRacing_PackManager::GetAIRacersPositionAmoungAI(const Racer* racer) { return PlaceAmong(racer, IsAI); }

int AIRacing_PackManager::GetHumanRacersPositionAmoungHumans(const Racer* racer) { return PlaceAmong(racer, IsHuman); }

int AIRacing_PackManager::GetHumanRacerCount()
{
    int humans = 0;
    for (int i = 0; i < ms_iRacers; ++i)
        humans += ms_aPackMembers[i].m_pRacer->IsControlType_Human() ? 1 : 0;
    return humans;
}

// Changes the tracker at once, outside the timed steps. The next update carries on from the new
// value at the rates of the racer's place, so the bonus is not kept apart from the rest.
void AIRacing_PackManager::NotifySuccessfulWeaponHit(const Racer* racer)
{
    const int at = racer != nullptr ? Find(racer) : -1;
    if (at < 0 || at >= ms_iRacers || ms_pGameStyle == nullptr || ms_pGameStyle->m_pPerformance == nullptr)
        return;
    float& tracker = ms_aPackMembers[at].m_fPerformanceTracker;
    tracker = std::clamp(tracker + ms_pGameStyle->m_pPerformance->m_fWeaponHitBonus, 0.0f, 1.0f);
}
