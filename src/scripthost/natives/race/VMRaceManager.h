#pragma once

#include <cstdint>

// The RaceManager natives (group 9) that describe a race, wait for it, read
// its racers and leave it: the front-end race scripts' side of the race
// manager. Racer handles name a racer by its address and are honoured only
// while they name one of the current race's racers or traffic cars.
void InstallRaceManagerNatives();
// Its rows that read the race's player information and results and leave
// the race (VMRaceManager_Results.cpp); InstallRaceManagerNatives installs
// them.
void InstallRaceResultsNatives();
// Its rows that set up, load and read the racers' ghosts
// (VMRaceManager_Ghosts.cpp); InstallRaceManagerNatives installs them.
void InstallRaceGhostNatives();
// The byte count of the leaderboards' ghost clip when `clip` is its
// address, else 0: a leaderboard ghost is set up only from that clip. The
// online layer, which holds it, sets the query at start-up; unset, no
// leaderboard ghost is set up.
using LeaderboardClipSizeQuery = uint32_t (*)(const void* clip);
void SetLeaderboardClipSizeQuery(LeaderboardClipSizeQuery query);

// The game renderer set up for the current race: counts the racers that
// start under a human's control as the local humans and sets the renderer
// for that many views, or for the camera manager's views when
// `useCameraViews` (the application's debug functionality).
void SetupRaceRenderer(bool useCameraViews);
