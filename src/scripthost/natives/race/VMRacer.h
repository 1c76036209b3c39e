#pragma once

// The Racer natives (group 15): the race and tutorial scripts' reach into
// the racers of the running race (their vehicle, start position, controls
// and controller configuration, gadget and a snapshot of their driving for
// the tutorials). Racers come by handle or by id, and only racers of the
// current race are acted on.
void InstallRacerNatives();
