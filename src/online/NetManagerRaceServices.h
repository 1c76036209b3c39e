#pragma once

// Gives the race the network manager's overlays and its match's answers, and
// the set-ups the match's seed for a network race; at application start-up.
void InstallNetManagerRaceServices();
