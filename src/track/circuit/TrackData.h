#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>

#include "resources/setup/TrackSetup.h"

// A track's data of one kind among the loaded data: the record named
// "track.<kind>", else the one named "<track name>.<kind>" (a name that does
// not fit is not looked up). `find` looks a name up in the kind's registry.
template <typename Find>
auto FindTrackData(const char* kind, const char* trackName, Find find) -> decltype(find(""))
{
    char name[TrackSetup::kNameSize + 32];
    std::snprintf(name, sizeof name, "track.%s", kind);
    if (auto* found = find(name))
        return found;
    const int n = std::snprintf(name, sizeof name, "%s.%s", trackName != nullptr ? trackName : "", kind);
    if (n < 0 || static_cast<size_t>(n) >= sizeof name)
        return nullptr;
    return find(name);
}

// What a circuit cannot set up without, among the data linked so far: the
// track's render forest, its collision mesh in the layout the game reads and
// its navigation data of the version the game reads, each found as
// FindTrackData finds it, and visibility volumes (when the track has them)
// that reach into the navigation's extent. Null when all is there; else why not, as
// a clause ("it has no render forest (track.Forest)"). The track tool asks
// the same of a track file it links as the game links it.
const char* FindTrackDataFault(const char* trackName);
