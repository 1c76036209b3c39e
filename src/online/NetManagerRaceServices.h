#pragma once

// Gives the race the network manager's overlays; at application start-up.
void InstallNetManagerRaceServices();
