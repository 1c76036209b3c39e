#pragma once

// The item layer's answers to what the race, the racers, the collision
// world and the control states ask of items (RaceItemServices,
// RacerItemServices, ControlItemServices), and the collision event's class
// with the event factory. The application installs them at start-up and
// removes them at shutdown.
void InstallItemGameServices();
void RemoveItemGameServices();
