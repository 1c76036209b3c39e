#pragma once

// The racer layer's answers to what the track and the collision world ask
// of racers (NavGameServices and the one CollisionGameServices). Questions
// about the race and the items pass on through RacerRaceServices and
// RacerItemServices. The application installs them at start-up and removes
// them at shutdown.
void InstallRacerGameServices();
void RemoveRacerGameServices();
