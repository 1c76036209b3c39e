#pragma once

#include <cstdint>

namespace Viff::NavData {

enum class NavImageResult {
    Swapped,    // version 8, checked whole and swapped to host order
    HeaderOnly, // another version: only the header swapped, for its name and version
    Refused,    // left exactly as it was
};

// Prepares a "TRAK" payload for registration. A version-8 blob is checked
// whole before anything is written: every count and array against `size`,
// arrays that do not overlap, every ref at a record of its kind (links at
// records inside the waypoints' link arrays), racing-line segment indices,
// terminated names, m_bRemapped 0, a positive finite lap, finite,
// non-negative link and segment lengths, racing lines of some length,
// every float the file gives a finite number, unit waypoint and link
// vectors, grid slots and traffic spawn points turned by unit vectors and
// standing on the navigation mesh, an extent that holds the mesh, and spatial
// groups that hold the links naming them. Then each record is swapped
// once from its field table, and the run-time words the game keeps its own
// values in start cleared. Refs stay byte offsets until Navigation::FixupPointers.
// On refusal *reason says why.
NavImageResult PrepareNavigationImage(char* data, uint32_t size, const char** reason);

} // namespace Viff::NavData
