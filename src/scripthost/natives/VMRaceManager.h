#pragma once

// The RaceManager natives (group 9) that describe a race, wait for it, read
// its racers and leave it: the front-end race scripts' side of the race
// manager. Racer handles name a racer by its address and are honoured only
// while they name one of the current race's racers or traffic cars.
void InstallRaceManagerNatives();
