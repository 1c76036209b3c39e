#pragma once

// The ResourceManager natives (group 1): scripts load and release data
// files through the resource manager, wait for loads and read the game
// language. Choosing the language from the console's settings is installed
// by the application, which alone reaches the platform.
void InstallResourceManagerNatives();
