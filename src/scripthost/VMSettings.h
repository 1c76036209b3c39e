#pragma once

// The Settings natives (group 27) over the settings store: scripts read and
// write named values, array values and game-setup parameters. The rows over
// the application's debug displays are installed by the application.
void InstallSettingsNatives();
