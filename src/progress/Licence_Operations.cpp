// Profile operations: identity, statistics, events, ownership, use and wins.
#include <cstring>

#include "framework/GameTime.h"
#include "platform/ConsoleArithmetic.h"
#include "progress/Licence.h"
#include "progress/LicenceRanges.h"
#include "progress/ProgressOnlineHooks.h"
#include "progress/SaturatingAdd.h"
#include "progress/achievements/AchievementManager.h"

using namespace licence_ranges;

namespace {

// Every record of the range with the hash.
template <typename Range, typename Change>
void ForEachWith(Range records, uint32_t hash, Change change)
{
    // The range is passed by value, so it has to be a view of the profile's own records for the
    // change to last. The loop does not stop at the first match, and an unknown hash changes
    // nothing.
    for (auto& record : records)
        if (record.m_uHash == hash)
            change(record);
}

// Every shopping family, when asking whether anything is left to buy.
constexpr uint32_t kAllShopping = 15;

// Shared by the five ownership setters. Clearing wins over giving: with owned false and given
// true, the Given bit is set and then removed with Owned.
template <typename Range>
void SetOwned(const Licence& licence, Range records, uint32_t hash, bool owned, bool given)
{
    ForEachWith(records, hash, [&](BaseOwnedObject& r) {
        if (given)
            r.m_uFlags |= kOwned_Given;
        if (owned)
            r.m_uFlags |= kOwned_Owned;
        else
            r.m_uFlags &= ~(kOwned_Owned | kOwned_Given);
    });
    // A purchase tells the achievements, its first datum set when nothing
    // is left to buy.
    if (owned && !given) {
        // Asked after the flags have changed, so the purchase being made is included. The pointer
        // passed on is to a local and is good only during the call.
        bool allBought = licence.GetLicenceAreAllItemsPurchased(kAllShopping);
        g_achievementManager.AchievementNotification(ePurchasedItem, allBought ? &allBought : nullptr, nullptr,
                                                     nullptr);
    }
}

// A hash without a record answers false, the same as a record not owned.
template <typename Range>
bool Owned(Range records, uint32_t hash)
{
    const auto* record = Find(records, hash);
    return record != nullptr && (record->m_uFlags & kOwned_Owned) != 0;
}

// The hash of the record used most often, the first on a tie; 0 when none
// has been used.
template <typename Range>
uint32_t Favourite(Range records)
{
    uint32_t hash = 0, most = 0;
    for (const auto& record : records) {
        // Strictly greater, starting from 0: counts of 3, 5 and 5 pick the second record, and a
        // record never used cannot win.
        if (record.m_uTimesUsed > most) {
            most = record.m_uTimesUsed;
            hash = record.m_uHash;
        }
    }
    return hash;
}

// Drift and wheelie records are kept in logic frames, not seconds: with a frame of 1/64 second, 2
// seconds become 128. The base logic time must not be zero.
uint32_t SecondsToLogicFrames(float seconds)
{
    return FloatToU32(seconds / GameTime::GetBaseLogicTime().GetAsFloat());
}

} // namespace

void Licence::SetLicenceName(const char* name)
{
    char(&to)[LicenceStruct::kNameChars] = m_LicenceData.m_LicenceName;
    // A null name is stored as an empty one; a name too long is cut to leave room for the
    // terminator.
    std::strncpy(to, name != nullptr ? name : "", sizeof to - 1);
    to[sizeof to - 1] = '\0';
    // Passes on the stored copy, so the online side gets the name as cut, not as the caller gave
    // it.
    ProgressOnlineNameChanged(this, to);
}

void Licence::SetLicenceNationality(uint32_t nationality)
{
    m_LicenceData.m_hNationality = nationality;
    ProgressOnlineNationalityChanged(this, nationality);
}

void Licence::SetLicenceMiiCreateId(const uint8_t* id)
{
    // Copies the field's full size as raw bytes, so `id` must point to at least that many.
    std::memcpy(m_LicenceData.m_iMiiCreateId, id, sizeof m_LicenceData.m_iMiiCreateId);
}

void Licence::UpdateLongestJump(float length)
{
    // Compared as floats but stored as a whole number, so a jump of 12.4 passes a stored 12 and
    // its fraction is lost.
    if (length > static_cast<float>(m_LicenceData.m_iLongestJump))
        m_LicenceData.m_iLongestJump = FloatToU32(length);
}

void Licence::UpdateLongestDrift(float seconds)
{
    // Converted before the comparison, so two drifts that come to the same number of frames are
    // equal and the record stays.
    const uint32_t frames = SecondsToLogicFrames(seconds);
    if (frames > m_LicenceData.m_iLongestDrift)
        m_LicenceData.m_iLongestDrift = frames;
}

void Licence::UpdateLongestWheelie(float seconds)
{
    const uint32_t frames = SecondsToLogicFrames(seconds);
    if (frames > m_LicenceData.m_iLongestWheelie)
        m_LicenceData.m_iLongestWheelie = frames;
}

// Takes the new total, not an amount to add. A rise is also added to the cash, a fall lowers the
// total only: from total 100 and cash 20, setting 150 gives cash 70, and setting 120 after that
// leaves it at 70.
void Licence::SetLicenceVexaMiles(uint32_t total)
{
    if (total > m_LicenceData.m_iVexaMiles)
        m_LicenceData.m_iVexaMilesCash =
            SaturatingAdd(m_LicenceData.m_iVexaMilesCash, total - m_LicenceData.m_iVexaMiles);
    // Has to follow the cash step, which needs the old total to work out the rise.
    m_LicenceData.m_iVexaMiles = total;
}

// Kinds 1, 2 and 3 count as race, time trial and mission, the rest as other events. A won race
// adds one each to races, solo events, solo wins and games played.
void Licence::SetLicenceSingleEventPlayed(int32_t kind, bool won)
{
    LicenceStruct& d = m_LicenceData;
    switch (kind) {
    case 1:
        CountOne(d.m_iRacesPlayed);
        break;
    case 2:
        CountOne(d.m_iTimeTrialsPlayed);
        break;
    case 3:
        CountOne(d.m_iMissionsPlayed);
        break;
    default:
        CountOne(d.m_iOtherEventsPlayed);
        break;
    }
    CountOne(d.m_iSoloEvents);
    if (won)
        CountOne(d.m_iSoloWins);
    CountOne(d.m_iGamesPlayed);
    // Sent after the counters have moved, so whoever reads the profile in answer sees this event
    // included.
    g_achievementManager.AchievementNotification(eGameComplete, nullptr, nullptr, nullptr);
}

// The kinds do not map as in the solo version: 3 counts as another event, not a mission, and 5
// adds to both other events and races.
void Licence::SetLicenceGroupEventPlayed(int32_t kind, bool won)
{
    LicenceStruct& d = m_LicenceData;
    switch (kind) {
    case 1:
        CountOne(d.m_iRacesPlayed);
        break;
    case 3:
        CountOne(d.m_iOtherEventsPlayed);
        break;
    case 5:
        CountOne(d.m_iOtherEventsPlayed);
        CountOne(d.m_iRacesPlayed);
        break;
    // A kind not listed, such as 2, adds to no counter of its own but still counts as a group
    // event and a game.
    default:
        break;
    }
    // A race of a group game counts as a race, not as a group event.
    if (kind != 5) {
        CountOne(d.m_iGroupEvents);
        if (won)
            CountOne(d.m_iGroupWins);
    }
    CountOne(d.m_iGamesPlayed);
    g_achievementManager.AchievementNotification(eGameComplete, nullptr, nullptr, nullptr);
}

void Licence::SetLicenceDriverOwned(uint32_t hash, bool owned, bool given)
{
    SetOwned(*this, Drivers(*this), hash, owned, given);
}
// Changes go through RegularTracks while GetLicenceStageOwned looks in AllTracks; mind the
// difference when altering either.
void Licence::SetLicenceStageOwned(uint32_t hash, bool owned, bool given)
{
    SetOwned(*this, RegularTracks(*this), hash, owned, given);
}
void Licence::SetLicenceMusicOwned(uint32_t hash, bool owned, bool given)
{
    SetOwned(*this, Music(*this), hash, owned, given);
}
void Licence::SetLicenceMovieOwned(uint32_t hash, bool owned, bool given)
{
    SetOwned(*this, Movies(*this), hash, owned, given);
}
void Licence::SetLicencePictureOwned(uint32_t hash, bool owned, bool given)
{
    SetOwned(*this, Pictures(*this), hash, owned, given);
}

bool Licence::GetLicenceDriverOwned(uint32_t hash) const { return Owned(Drivers(*this), hash); }
bool Licence::GetLicenceStageOwned(uint32_t hash) const { return Owned(AllTracks(*this), hash); }
bool Licence::GetLicenceMusicOwned(uint32_t hash) const { return Owned(Music(*this), hash); }
bool Licence::GetLicenceMovieOwned(uint32_t hash) const { return Owned(Movies(*this), hash); }
bool Licence::GetLicencePictureOwned(uint32_t hash) const { return Owned(Pictures(*this), hash); }

// Sets the flag that AllRacersUsed tests and raises the count that GetLicenceFavouriteRacer
// compares.
void Licence::SetRacerUsed(uint32_t hash)
{
    ForEachWith(Drivers(*this), hash, [](PlayerInfo& r) {
        r.m_uFlags |= kOwned_Used;
        CountOne(r.m_uTimesUsed);
    });
}

// Sets the flag only, for AllTracksUsed and GetNumTracksUsed. The count behind the favourite track
// is raised by SetLicenceTrackUsed, so a caller wanting both makes both calls.
void Licence::SetTrackUsed(uint32_t hash)
{
    ForEachWith(RegularTracks(*this), hash, [](TrackInfo& r) { r.m_uFlags |= kOwned_Used; });
}

void Licence::SetMusicUsed(uint32_t hash)
{
    ForEachWith(Music(*this), hash, [](BaseOwnedObject& r) { r.m_uFlags |= kOwned_Used; });
}

void Licence::SetLicenceTrackUsed(uint32_t hash)
{
    ForEachWith(RegularTracks(*this), hash, [](TrackInfo& r) { CountOne(r.m_uTimesUsed); });
}

// A flag, not a count: further wins with the same driver change nothing.
void Licence::SetLicenceRacerWon(uint32_t hash)
{
    ForEachWith(Drivers(*this), hash, [](PlayerInfo& r) { r.m_uFlags |= kOwned_RaceWon; });
}

bool Licence::AllTracksUsed() const
{
    const auto tracks = RegularTracks(*this);
    // With no tracks both sides are 0 and the answer is true.
    return CountWith(tracks, kOwned_Used) == tracks.size();
}

bool Licence::AllRacersUsed() const
{
    for (const PlayerInfo& r : Drivers(*this))
        if ((r.m_uFlags & (kOwned_Used | kOwned_Extra)) == 0)
            return false;
    return true;
}

uint32_t Licence::GetNumTracksUsed() const { return CountWith(RegularTracks(*this), kOwned_Used); }
uint32_t Licence::GetNumMusicUsed() const { return CountWith(Music(*this), kOwned_Used); }

uint32_t Licence::GetLicenceRacerUsed(uint32_t hash) const
{
    const PlayerInfo* record = Find(Drivers(*this), hash);
    // 0 stands both for an unknown driver and for one never used.
    return record != nullptr ? record->m_uTimesUsed : 0;
}

uint32_t Licence::GetLicenceFavouriteRacer() const { return Favourite(Drivers(*this)); }
uint32_t Licence::GetLicenceFavouriteTrack() const { return Favourite(RegularTracks(*this)); }

uint32_t Licence::GetLicenceRacersThatHaveWon() const { return CountWith(Drivers(*this), kOwned_RaceWon, kOwned_Extra); }

// Marks the driver, then tells whether every regular driver is now marked: with 8 of them, marking
// the eighth returns true, and so does each call after it. An unknown hash marks nothing but still
// gets the current answer.
bool Licence::UpdateRacerZentrixMoveUsed(uint32_t hash)
{
    for (PlayerInfo& r : Drivers(*this)) {
        if (r.m_uHash == hash && (r.m_uFlags & kOwned_Extra) == 0) {
            r.m_uFlags |= kOwned_SpecialMoveUsed;
            break;
        }
    }
    // m_uNumRacers leaves bonus drivers out, so the count it is compared with has to do the same.
    return GetLicenceNumRacerZentrixMovesUsed() == ms_Shared.m_uNumRacers;
}

uint32_t Licence::GetLicenceNumRacerZentrixMovesUsed() const
{
    return CountWith(Drivers(*this), kOwned_SpecialMoveUsed, kOwned_Extra);
}
