#pragma once

// The natives over the application object and the platform, which only the
// application may reach: soft reset, the start-up load, platform queries,
// the watermark and the last-update flag (Application group), the game
// language chosen from the console's settings (ResourceManager group) and
// the debug displays (Settings group). Installed at start-up beside the rest
// of their groups.
void InstallApplicationPlatformNatives();
