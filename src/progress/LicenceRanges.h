#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

#include "progress/Licence.h"

// The records a profile operation searches: the first so many of an array,
// as many as the shared counts say are in use (never more than the array).
namespace licence_ranges {

template <typename Record, std::size_t N>
std::span<Record> First(Record (&records)[N], uint32_t count)
{
    return std::span<Record>(records, count < N ? count : N);
}

template <typename Licence_>
auto Drivers(Licence_& l) { return First(l.m_LicenceData.m_RacerInfo, Licence::GetSharedCounts().m_uNumTotalRacers); }
template <typename Licence_>
auto RegularTracks(Licence_& l) { return First(l.m_LicenceData.m_TrackInfo, Licence::GetSharedCounts().m_uNumTracks); }
template <typename Licence_>
auto AllTracks(Licence_& l) { return First(l.m_LicenceData.m_TrackInfo, Licence::GetSharedCounts().m_uNumTotalTracks); }
template <typename Licence_>
auto Music(Licence_& l) { return First(l.m_LicenceData.m_MusicInfo, Licence::GetSharedCounts().m_uNumMusicItems); }
template <typename Licence_>
auto Movies(Licence_& l) { return First(l.m_LicenceData.m_MovieInfo, Licence::GetSharedCounts().m_uNumMovieItems); }
template <typename Licence_>
auto Pictures(Licence_& l)
{
    return First(l.m_LicenceData.m_PictureInfo, Licence::GetSharedCounts().m_uNumPictureItems);
}

// The first record whose name-hash member holds the hash, or null.
template <typename Range, typename Member>
auto FindBy(Range records, Member member, uint32_t hash) -> decltype(records.data())
{
    for (auto& record : records)
        if (record.*member == hash)
            return &record;
    return nullptr;
}

// The first owned-object record with the hash, or null.
template <typename Range>
auto Find(Range records, uint32_t hash)
{
    return FindBy(records, &BaseOwnedObject::m_uHash, hash);
}

template <typename Range>
uint32_t CountWith(Range records, uint32_t flags, uint32_t without = 0)
{
    uint32_t n = 0;
    for (const auto& record : records)
        n += (record.m_uFlags & flags) == flags && (record.m_uFlags & without) == 0 ? 1 : 0;
    return n;
}

// Owned, neither given nor extra.
template <typename Range>
uint32_t CountPurchased(Range records)
{
    return CountWith(records, kOwned_Owned, kOwned_Given | kOwned_Extra);
}

} // namespace licence_ranges
