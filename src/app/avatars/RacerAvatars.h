#pragma once

// Gives the racers their avatar heads from the avatar layer; removed, the
// racers have none.
void InstallRacerAvatars();
void RemoveRacerAvatars();
