/*
 * Decides which race remarks the announcer makes. CreateComments registers the comment table with
 * the audio interface; after that, per-frame updates and race events pick a hash and hand it to
 * Trigger, which passes it on only if PassesGate agrees. Static lockout timers space the remarks
 * out: UpdateCommentaryTime counts them up, and a remark sets its own timer back to 0. Events also
 * add to a fading activity score that chooses between the calm, busy and wild remarks. Init should
 * run before each race, as all of this state is shared.
 */
#include "audio/game/CommentaryManager.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <iterator>

#include "audio/al0/XoAL0_Hash.h"
#include "audio/al0/XoAL0_HeapManager.h"
#include "audio/al0/XoAL0_Output.h"
#include "audio/al2/commentary/XoAL2_Comment.h"
#include "audio/al2/commentary/XoAL2_CommentManager.h"
#include "audio/al2/XoAL2_Noise.h"
#include "audio/game/CM_CommentTable.h"
#include "audio/interface/XoAudioInterface.h"
#include "foundation/random/MTRandom.h"

// The lap last announced, so that UpdateLapChangeComment acts once per lap although it is called
// on every update.
uint32_t CommentaryManager::iPreviousLap = 0;
// This and the timers below hold the time since their last remark, not the time left: a remark is
// allowed once its timer has grown to the limit.
float CommentaryManager::fInitialStartLockoutTime = 0.0f;
float CommentaryManager::fRaceCommentLockoutTime = 0.0f;
float CommentaryManager::fAnnouncementLockout = 0.0f;
float CommentaryManager::fOvertakeLockout = 0.0f;
float CommentaryManager::fSpreadLockout = 0.0f;
float CommentaryManager::fActivityLockout = 0.0f;
float CommentaryManager::fTrackLockout = 0.0f;
float CommentaryManager::fAttackLockout = 0.0f;
float CommentaryManager::fImpactLockout = 0.0f;
bool CommentaryManager::m_InitialPositionNowSet = false;
bool CommentaryManager::bRaceStartCommentTriggered = false;
// Raised by overtakes, attacks, collisions and the like, even when no remark is made, and worn
// down in UpdateCommentaryTime.
float CommentaryManager::fRaceActivity = 0.0f;
float CommentaryManager::fRaceActivityLerp = 0.0f;

namespace {

using State = AudioGameState;

constexpr float kStartLockout = 7.0f;
constexpr float kRaceCommentLockout = 10.0f;
constexpr float kAnnouncementLockout = 19.0f;
constexpr float kEventLockout = 45.0f;
constexpr float kTargetLockout = 46.0f;
constexpr float kSpreadLockout = 121.0f;
constexpr float kActivityLockout = 91.0f;
constexpr float kActivityLerp = 0.1f;
// Near the action: at most this far ahead of, or behind, a followed racer.
constexpr float kAheadOfView = 250.0f;
constexpr float kBehindView = 80.0f;
constexpr float kWeaponTooClose = 50.0f;

constexpr uint32_t kLapComments[] = {0xD95D80CDu, 0x0B102B5Cu, 0xD07C64A9u}; // laps 2, 3, 4
constexpr uint32_t kFinalLapComment = 0xEF87189Cu;
constexpr uint32_t kFinalLapSound = 0x28AD1D27u;
constexpr uint32_t kRaceFinishedSound = 0xD92A3B4Eu;
constexpr uint32_t kNewLapSound = 0x4AB51112u;
constexpr uint32_t kLastAtStartNear = 0x4F3E9C56u;
constexpr uint32_t kLastAtStartMiddle = 0x9CFC8C90u;
constexpr uint32_t kLastAtStartFar = 0x724C299Bu;
constexpr uint32_t kFieldClose = 0xF1EC3C73u;
constexpr uint32_t kFieldSpread = 0x310BD2E9u;
constexpr uint32_t kActivityCalm = 0x61BA8529u;
constexpr uint32_t kActivityBusy = 0x112B8778u;
constexpr uint32_t kActivityWild = 0x5B947C0Cu;
// The event prefix of the Cumbio tracks, whose introductions are named with
// a D as their second letter.
constexpr char kCumbioPrefix[] = "CU";
// The size of the prefix array in UpdateCameraFlythruComments, passed along as the room the race
// may fill.
constexpr uint32_t kMaxTrackRows = 27;

// Stops at the first value at or past the limit, so a timer can end a little beyond it: 45.99 plus
// 0.03 stays at 46.02.
void CountUp(float& timer, float dt, float limit)
{
    if (timer < limit)
        timer += dt;
}

} // namespace

// Walks the table to its end record, which must be there or the loop runs off the array. A comment
// that cannot be allocated is logged and left out, and the rest are still created.
void CreateComments()
{
    for (const CM_CommentInfo* info = CM_CommentTable; info->m_Hash != kCM_CommentTableEnd; ++info) {
        auto* comment = new (1, XoAllocationPool_A, alignof(XoAL2_Comment)) XoAL2_Comment(info->m_Hash, 1);
        if (comment == nullptr) {
            XoOutput("XoA: CreateComments - no memory for comment 0x%08X\n", info->m_Hash);
            continue;
        }
        // When the entry cannot be allocated the comment is still registered, only without an
        // entry.
        if (auto* entry = XoAL0_NewArray<XoAL2_Comment_Entry>(1, XoAllocationPool_A, 4); entry != nullptr) {
            *entry = {info->m_Hash, 0.0f};
            comment->AddEntry(entry);
        }
        comment->SetProbability(info->m_Probability);
        comment->SetMinTimeBetweenTriggers(info->m_MinRepeatTime);
        comment->SetAddPause(info->m_bPause);
        XoAudioInterface::AddComment(comment);
    }
}

// The race needs a race game type or the race scoring rule, and each of the other conditions can
// veto it. A tutorial rule refuses even in a plain race, and a network race falls silent while it
// waits for its last finishers.
bool CommentaryManager::PassesGate()
{
    const State& race = GetAudioGameState();
    const uint32_t type = race.GetGameType();
    return !race.IsCommentaryOff() &&
           (type == State::kGameTypeRace || type == State::kGameTypeNetRace ||
            race.IsMissionRuleInstalled(State::kScoreTypeRace)) &&
           !race.IsMissionRuleInstalled(State::kScoreTypeTutorial) && !race.IsRaceCommentaryOff() &&
           !(type == State::kGameTypeNetRace && race.IsWaitingForNetFinishers());
}

// Gives no result, so a caller cannot tell a refused comment from one passed on; several reset
// their lockout either way.
void CommentaryManager::Trigger(uint32_t commentHash, uint32_t relevanceMs)
{
    if (PassesGate())
        XoAudioInterface::TriggerComment(commentHash, relevanceMs);
}

// One time in four the comment is the kind's common one, otherwise the racer's own. A kind whose
// common hash is 0 falls through to the racer's own, and a racer that does not exist gives 0.
uint32_t CommentaryManager::CommonOrOwn(uint32_t racerId, eComType kind)
{
    const float draw = RandDraw.getRandMT_float();
    const uint32_t common = draw < 0.25f ? kComType_CommonHash[kind] : 0;
    if (common != 0)
        return common;
    const State& race = GetAudioGameState();
    return race.RacerExists(racerId) ? race.GetCommentaryHash(racerId, kind) : 0;
}

// True means the caller should drop its event. A racer that does not exist does not count as
// finished, so while the race runs the caller goes on and must cope with an unknown id. The line
// is a format string and needs one %i for the id.
bool CommentaryManager::FinishedOrNotRacing(uint32_t racerId, const char* line)
{
    const State& race = GetAudioGameState();
    if ((race.RacerExists(racerId) && race.IsRaceComplete(racerId)) || !race.IsRacing()) {
        XoOutput(line, static_cast<int32_t>(racerId));
        return true;
    }
    return false;
}

// Checks the racer against every view's followed racer, and one match is enough. With the followed
// racer at distance 1000, racers from 920 to 1250 count as near.
bool CommentaryManager::NearTheAction(uint32_t racerId)
{
    const State& race = GetAudioGameState();
    if (!race.RacerExists(racerId))
        return false;
    const float distance = race.GetRaceDistance(racerId);
    for (uint32_t view = 0; view < race.GetNumViews(); ++view) {
        const int32_t followed = race.GetViewRacer(view);
        // The sign test must come before the cast, which would turn kNoRacer into a huge id.
        if (followed < 0 || !race.RacerExists(static_cast<uint32_t>(followed)))
            continue;
        if (static_cast<uint32_t>(followed) == racerId)
            return true;
        const float other = race.GetRaceDistance(static_cast<uint32_t>(followed));
        if (distance - other <= kAheadOfView && other - distance <= kBehindView)
            return true;
    }
    return false;
}

void CommentaryManager::Init()
{
    iPreviousLap = 0;
    // Without a followed racer in the first view only the lap is reset; timers, flags and activity
    // keep their values.
    if (GetAudioGameState().GetViewRacer(0) == State::kNoRacer)
        return;
    fInitialStartLockoutTime = fRaceCommentLockoutTime = fAnnouncementLockout = 0.0f;
    fOvertakeLockout = fSpreadLockout = fActivityLockout = fTrackLockout = fAttackLockout = 0.0f;
    m_InitialPositionNowSet = bRaceStartCommentTriggered = false;
    fRaceActivity = 0.0f;
    // This is 0 until Init gets here, and activity does not fade before that.
    fRaceActivityLerp = kActivityLerp;
}

void CommentaryManager::UpdateCommentaryTime(float dt)
{
    const State& race = GetAudioGameState();
    // Looks ahead by dt, so the leader is named in the same update in which the timer reaches 7
    // and the other events open up.
    if (fInitialStartLockoutTime + dt >= kStartLockout && !m_InitialPositionNowSet && race.GetNumRacers() > 1) {
        if (const int32_t leader = race.GetRacerInPosition(0);
            leader >= 0 && race.RacerExists(static_cast<uint32_t>(leader)))
            Trigger(race.GetCommentaryHash(static_cast<uint32_t>(leader), eComType_InTheLead), 3000);
        // Set even when no leader was found, so there is a single attempt per race.
        m_InitialPositionNowSet = true;
    }
    // The limits 8 and 11 lie above the 7 and 10 these timers are tested against, so the strict
    // test against 10 can pass.
    CountUp(fInitialStartLockoutTime, dt, 8.0f);
    CountUp(fRaceCommentLockoutTime, dt, 11.0f);
    CountUp(fAnnouncementLockout, dt, kAnnouncementLockout);
    CountUp(fOvertakeLockout, dt, kTargetLockout);
    CountUp(fSpreadLockout, dt, kSpreadLockout);
    CountUp(fActivityLockout, dt, kActivityLockout);
    CountUp(fTrackLockout, dt, kTargetLockout);
    CountUp(fAttackLockout, dt, kTargetLockout);
    CountUp(fImpactLockout, dt, kTargetLockout);
    // Takes off a fixed share per call, whatever dt is: at 0.1, 5.0 becomes 4.5 and then 4.05.
    if (fRaceActivity > 0.0f)
        fRaceActivity -= fRaceActivity * fRaceActivityLerp;
}

void CommentaryManager::RacerPositionUpdate(uint32_t racerId, bool gained, uint32_t newPosition)
{
    if (fInitialStartLockoutTime < kStartLockout || FinishedOrNotRacing(racerId, "RacerPositionUpdate id:%i\n"))
        return;
    const uint32_t racers = GetAudioGameState().GetNumActiveRacers();
    // Fields of four or fewer get neither overtaking remarks nor activity from them.
    if (racers <= 4)
        return;
    if (fOvertakeLockout >= kEventLockout) {
        // Positions count from 0, so in a field of 8 a gain to 0 is the lead and a loss to 7 is
        // last place; other moves use the plain kinds.
        eComType kind = gained ? eComType_GainPosition : eComType_LosePosition;
        if (gained && newPosition == 0)
            kind = eComType_InTheLead;
        else if (!gained && newPosition == racers - 1)
            kind = eComType_LastPosition;
        Trigger(CommonOrOwn(racerId, kind), 2500);
        fOvertakeLockout = 0.0f;
    }
    // Outside the lockout test, so overtakes that go unmentioned still make the race count as
    // busier.
    fRaceActivity += 1.0f;
}

void CommentaryManager::UpdateRaceEvents(uint32_t racerId)
{
    State& race = GetAudioGameState();
    if (racerId >= race.GetNumActiveRacers() || fInitialStartLockoutTime < kStartLockout)
        return;
    // Runs before the racing test, so a lap change is still handled when the race has stopped
    // running.
    UpdateLapChangeComment(racerId);
    if (!race.IsRacing())
        return;
    if (fRaceCommentLockoutTime > kRaceCommentLockout) {
        const uint32_t racers = race.GetNumActiveRacers();
        // Both timers start from 0 in Init and grow together, which leaves a window from about 10
        // to 19 after the start. The remark is for small fields, about the racer in last place,
        // and the flag limits it to one.
        if (fAnnouncementLockout < kAnnouncementLockout && !bRaceStartCommentTriggered && racers <= 4 &&
            race.RacerExists(racerId) && race.GetPosition(racerId) == racers - 1) {
            const float distance = race.GetRaceDistance(racerId);
            Trigger(distance < 250.0f ? kLastAtStartNear : (distance < 500.0f ? kLastAtStartMiddle : kLastAtStartFar),
                    10000);
            bRaceStartCommentTriggered = true;
        }
        UpdateRaceComments(racerId);
    }
    if (race.RacerExists(racerId) && race.HasLargeCollision(racerId)) {
        // Added on each update that reports a large collision, so a long one weighs more than a
        // brief one.
        fRaceActivity += 0.25f;
        if (fImpactLockout >= kEventLockout && NearTheAction(racerId)) {
            fImpactLockout = 0.0f;
            Trigger(CommonOrOwn(racerId, eComType_Collision), 2500);
        }
    }
}

void CommentaryManager::UpdateLapChangeComment(uint32_t racerId)
{
    const State& race = GetAudioGameState();
    // Only the first human racer's laps are announced: a computer racer
    // returns before the search for it.
    if (!race.IsHuman(racerId))
        return;
    const int32_t human = race.GetFirstHumanRacer();
    if (human < 0 || race.GetNumViews() != 1 || static_cast<uint32_t>(human) != racerId || !race.RacerExists(racerId))
        return;
    const uint32_t lap = race.GetLap(racerId);
    const uint32_t laps = race.GetNumLaps();
    // Lap 1 is never announced and is not stored either. In a race of 3 laps, lap 2 gets its own
    // remark, lap 3 the final-lap one, and lap 4 means the race is finished.
    if (lap == iPreviousLap || lap == 1)
        return;
    uint32_t comment = 0;
    uint32_t sound = kNewLapSound;
    if (lap > laps) {
        sound = kRaceFinishedSound;
    } else if (lap == laps) {
        comment = kFinalLapComment;
        sound = kFinalLapSound;
    } else if (lap >= 2 && lap - 2 < std::size(kLapComments)) {
        comment = kLapComments[lap - 2];
    }
    // Stored before the gate is asked, so a lap whose remark is refused is not tried again on the
    // next update.
    iPreviousLap = lap;
    if (race.GetGameType() != State::kGameTypeTimeTrial)
        if (XoAL2_Noise* noise = XoAudioInterface::GetNoiseFromEventID(sound); noise != nullptr)
            noise->Start();
    // The finish has no remark to make room for, and the race's end has
    // just queued the results that clearing would throw away.
    if (PassesGate() && lap <= laps) {
        // Clearing first lets the lap remark go ahead of older ones that are still waiting.
        XoAudioInterface::ClearAllPendingComments();
        XoAudioInterface::TriggerComment(comment, 12000);
    }
}

// Called for each racer, but only racer 0 goes on, so the whole field is judged once per round
// instead of once per racer.
void CommentaryManager::UpdateRaceComments(uint32_t racerId)
{
    const State& race = GetAudioGameState();
    const uint32_t racers = race.GetNumRacers();
    if (!race.IsRacing() || racerId != 0 || racers <= 4)
        return;
    if (fSpreadLockout >= kSpreadLockout) {
        // Gives 0 for a missing racer or one still on lap 0, so a last racer yet to begin a lap
        // widens the spread to the leader's whole distance.
        const auto distanceAt = [&race](uint32_t position) {
            const int32_t id = race.GetRacerInPosition(position);
            if (id < 0 || !race.RacerExists(static_cast<uint32_t>(id)) || race.GetLap(static_cast<uint32_t>(id)) == 0)
                return 0.0f;
            return race.GetRaceDistance(static_cast<uint32_t>(id));
        };
        const float spread = distanceAt(0) - distanceAt(racers - 1);
        if (spread <= 300.0f)
            Trigger(kFieldClose, 5000);
        else if (spread > 1000.0f)
            Trigger(kFieldSpread, 5000);
        // Restarted even when the spread lies between the two limits. With the leader at 5200 and
        // the last at 4800 the gap of 400 earns no remark, and the next check waits a full
        // lockout.
        fSpreadLockout = 0.0f;
    }
    if (fActivityLockout >= kActivityLockout) {
        Trigger(fRaceActivity < 2.0f ? kActivityCalm : (fRaceActivity < 5.0f ? kActivityBusy : kActivityWild), 5000);
        fActivityLockout = 0.0f;
    }
}

// Each track prefix names a two-part introduction: HAR gives INT1_HA and INT2_HAR. The second part
// is looked up only when the first exists. The comments are adjusted directly in the manager, then
// sent through the usual gate.
void CommentaryManager::UpdateCameraFlythruComments()
{
    const State& race = GetAudioGameState();
    XoAL2_CommentManager* comments = XoAudioInterface::m_CommentManager;
    if (race.IsCommentaryOff() || comments == nullptr)
        return;
    const char* prefixes[kMaxTrackRows];
    const uint32_t rows = race.GetTrackEventPrefixes(prefixes, kMaxTrackRows);
    for (uint32_t row = 0; row < rows; ++row) {
        const char* prefix = prefixes[row];
        // Three letters are read below, so a shorter prefix is skipped.
        if (prefix == nullptr || std::strlen(prefix) < 3)
            continue;
        char letters[3] = {prefix[0], prefix[1], prefix[2]};
        // A prefix such as CUX therefore asks for INT1_CD and INT2_CDX.
        if (letters[0] == kCumbioPrefix[0] && letters[1] == kCumbioPrefix[1])
            letters[1] = 'D';
        char name[16];
        std::snprintf(name, sizeof(name), "INT1_%c%c", letters[0], letters[1]);
        XoAL2_Comment* first = comments->GetComment(XoAL0_Hash_String(name));
        if (first == nullptr)
            continue;
        // One new id shared by both parts marks them as a single sentence, and the first loses its
        // pause so the second follows on.
        const uint16_t sentence = XoAL2_Comment::GetNewSentenceId();
        first->SetSentenceId(sentence);
        first->SetAddPause(false);
        Trigger(first->GetHash(), 20000);
        std::snprintf(name, sizeof(name), "INT2_%c%c%c", letters[0], letters[1], letters[2]);
        if (XoAL2_Comment* second = comments->GetComment(XoAL0_Hash_String(name)); second != nullptr) {
            second->SetSentenceId(sentence);
            Trigger(second->GetHash(), 20000);
        }
    }
}

// The line comes from the vehicle's own voice, so it does not pass through Trigger; the conditions
// here are the only ones this method applies.
void CommentaryManager::UpdateCharactorIntro(int32_t localPlayer)
{
    State& race = GetAudioGameState();
    if (race.IsCommentaryOff() || race.GetGameType() == State::kGameTypeTimeTrial || race.GetNumRacers() <= 1)
        return;
    if (const int32_t racer = race.GetLocalRacer(localPlayer); racer >= 0 && race.RacerExists(static_cast<uint32_t>(racer)))
        race.TriggerVoice(static_cast<uint32_t>(racer), State::Voice::Start);
}

// Makes no comment and changes nothing; it only reports whether the race is running.
bool CommentaryManager::UpdateRevengeActivationComments(uint32_t /*unused*/) { return GetAudioGameState().IsRacing(); }

// Has no lockout and no distance test, so each pickup by a racer still racing asks for a comment.
void CommentaryManager::TriggerRevengePickup(uint32_t racerId)
{
    if (!FinishedOrNotRacing(racerId, "TriggerRevengePickup id:%i\n"))
        Trigger(CommonOrOwn(racerId, eComType_ValtorAcquired), 3000);
}

void CommentaryManager::TriggerRevengeUsed(uint32_t racerId)
{
    if (FinishedOrNotRacing(racerId, "TriggerRevengeUsed id:%i\n"))
        return;
    Trigger(CommonOrOwn(racerId, eComType_ValtorUsed), 5000);
    fRaceActivity += 1.0f;
}

// The caller chooses the comment, so neither the common one nor the racer's own is drawn.
void CommentaryManager::TriggerRevengeUsedSecondary(uint32_t racerId, uint32_t commentHash)
{
    if (FinishedOrNotRacing(racerId, "TriggerRevengeUsed id:%i\n"))
        return;
    Trigger(commentHash, 5000);
    fRaceActivity += 1.0f;
}

void CommentaryManager::TriggerWrongWay(uint32_t racerId)
{
    if (FinishedOrNotRacing(racerId, "TriggerWrongWay id:%i\n"))
        return;
    // Counted before the distance and lockout tests, so a wrong turn far from the cameras still
    // adds activity.
    fRaceActivity += 0.5f;
    if (!NearTheAction(racerId) || fTrackLockout < kTargetLockout)
        return;
    Trigger(CommonOrOwn(racerId, eComType_WrongWay), 5000);
    // With commentary off the timer is left full, so switching it back on does not begin with a
    // wait.
    if (!GetAudioGameState().IsCommentaryOff())
        fTrackLockout = 0.0f;
}

void CommentaryManager::TriggerHitByRevenge(uint32_t racerId)
{
    if (FinishedOrNotRacing(racerId, "TriggerHitByRevenge id:%i\n"))
        return;
    fRaceActivity += 1.0f;
    // NearTheAction is false for a missing racer, which also guards the lookup. The racer's own
    // comment is used directly, without the common draw.
    if (NearTheAction(racerId))
        Trigger(GetAudioGameState().GetCommentaryHash(racerId, eComType_ValtorHit), 5000);
}

// Hits and misses share one lockout, and TriggerRacerTargeted uses it too, so a remark from one
// holds back the others. Activity rises before any test, even for a racer who has finished.
void CommentaryManager::TriggerAttack(uint32_t racerId, eComType kind)
{
    fRaceActivity += 1.0f;
    if (FinishedOrNotRacing(racerId, "TriggerRevengeUsed id:%i\n") || !(fAttackLockout > kTargetLockout))
        return;
    Trigger(CommonOrOwn(racerId, kind), 5000);
    if (!GetAudioGameState().IsCommentaryOff())
        fAttackLockout = 0.0f;
}

void CommentaryManager::TriggerRacerAttackHit(uint32_t racerId) { TriggerAttack(racerId, eComType_Attack); }

void CommentaryManager::TriggerRacerAttackMiss(uint32_t racerId) { TriggerAttack(racerId, eComType_AttackFail); }

void CommentaryManager::TriggerRacerTargeted(uint32_t racerId, const KoVector3& weaponPosition)
{
    fRaceActivity += 1.0f;
    if (FinishedOrNotRacing(racerId, "TriggerRacerTargeted id:%i\n"))
        return;
    const State& race = GetAudioGameState();
    if (!NearTheAction(racerId) || !(fAttackLockout > kTargetLockout))
        return;
    const int32_t viewed = race.GetViewRacer(0);
    // With nobody followed the largest value stands in, so the position test below refuses no one.
    const uint32_t followedPosition = viewed >= 0 && race.RacerExists(static_cast<uint32_t>(viewed))
                                          ? race.GetPosition(static_cast<uint32_t>(viewed))
                                          : 0xFFFFFFFFu;
    const KoVector3 apart = race.GetRacerPosition(racerId) - weaponPosition;
    if (std::sqrt(apart.GetLengthSquared().v) < kWeaponTooClose) {
        XoOutput("Don't trigger comment - as the weapon is too close\n");
        return;
    }
    // A larger position is further back. With the followed racer at 2, a target at 4 is dropped,
    // while targets at 0 to 2 go on.
    if (race.GetPosition(racerId) > followedPosition)
        return;
    const uint32_t hash = CommonOrOwn(racerId, eComType_CollisionAlert);
    // The followed racer gets past this test every time, any other target about half the time. The
    // hash is drawn first, so a refused alert has still used random numbers.
    if (viewed != static_cast<int32_t>(racerId) && !(RandDraw.getRandMT_float() < 0.5f))
        return;
    Trigger(hash, 1000);
    if (!race.IsCommentaryOff())
        fAttackLockout = 0.0f;
}

// Goes through the podium in order and stops at the first human: with a human second, places 0 and
// 1 are spoken for and third is not. If the podium has no human, the best-placed human behind it
// gets a single result.
void CommentaryManager::TriggerRaceFinalPositions()
{
    State& race = GetAudioGameState();
    const uint32_t racers = race.GetNumActiveRacers();
    if (race.IsCommentaryOff() || racers <= 1)
        return;
    constexpr struct {
        State::Voice voice;
        eComType kind;
    } kPodium[] = {{State::Voice::Positive, eComType_ResultFirst},
                   {State::Voice::Negative, eComType_ResultSecond},
                   {State::Voice::Negative, eComType_ResultThird}};
    uint32_t racer = 0;
    bool completed = false;
    for (uint32_t place = 0; place < std::size(kPodium) && place < racers; ++place) {
        // Must come first, as racer and completed are meaningful only after a finisher was found.
        if (!race.GetFinisher(place, racer, completed) || !race.RacerExists(racer))
            continue;
        race.TriggerVoice(racer, kPodium[place].voice);
        Trigger(race.GetCommentaryHash(racer, kPodium[place].kind), 25000);
        if (race.IsHuman(racer))
            return;
    }
    for (uint32_t place = std::size(kPodium); place < racers; ++place) {
        if (!race.GetFinisher(place, racer, completed) || !race.RacerExists(racer) || !race.IsHuman(racer))
            continue;
        race.TriggerVoice(racer, State::Voice::Negative);
        // Places 3 to 7 with a completed race count as an ordinary result; a later place, or a
        // race not completed, gets the failed-to-finish comment.
        const eComType kind = place <= 7 && completed ? eComType_ResultOther : eComType_ResultFailedToFinish;
        Trigger(race.GetCommentaryHash(racer, kind), 35000);
        return;
    }
}

// The gate is asked before anything is cleared, so a refused HUD comment leaves the waiting ones
// in place.
void CommentaryManager::TriggerHUDComment(uint32_t commentHash, uint32_t relevanceMs, bool clearPending)
{
    if (!PassesGate())
        return;
    if (clearPending)
        XoAudioInterface::ClearAllPendingComments();
    XoAudioInterface::TriggerComment(commentHash, relevanceMs);
}
