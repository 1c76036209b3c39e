#pragma once

#include <cstddef>

// The list rows of the mission and cup sheets name tracks, racers and
// gadgets, space-separated. A row may instead hold one token standing for a
// whole list, replaced before the set-up sees it:
//   "ALL_TRACKS"  the "Name" row of every column of the track table's
//                 sheets "Easy", "Medium" and "Hard", in that order;
//   "ALL_RACERS"  the "HashName" row of every column of the racer table's
//                 sheet "Settings";
//   "GC_..."      the "List" row of that column of the mission table's
//                 sheet "ListTokens";
//   the gadget tokens ("ALL_GADGETS" and the offensive, defensive and
//                 speed subsets), fixed lists, for missions only.
namespace MissionListTokens {

// Room for a list and its terminating NUL.
constexpr size_t kListSize = 1024;

// Writes the list `value` stands for (or `value` itself when it is no
// token) into `out`. A list that does not fit is cut after its last whole
// name that does, with a log line. A token whose sheet is missing gives an
// empty list.
void Expand(const char* value, bool gadgets, char (&out)[kListSize]);

} // namespace MissionListTokens
