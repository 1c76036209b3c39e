#pragma once

// The item layer's answers to what the race, the racers, the collision
// world, the track and the control states ask of items (RaceItemServices,
// RacerItemServices, TrackItemServices, ControlItemServices), and the
// collision and trigger events' classes with the event factory. The application installs them at start-up and
// removes them at shutdown.
void InstallItemGameServices();
void RemoveItemGameServices();

class TrackItemServices;
// The item layer's answers to the circuit (ItemTrackServices.cpp).
TrackItemServices& ItemTrackServicesInstance();
