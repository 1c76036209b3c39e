#pragma once

// Gives the race the network manager's overlays and its match's answers, and
// the set-ups the match's seed for a network race; at application start-up.
void InstallNetManagerRaceServices();

// Whether this console takes part in a match it does not host: the host
// sends the race's door events for every console.
bool IsNetworkMatchClient();
