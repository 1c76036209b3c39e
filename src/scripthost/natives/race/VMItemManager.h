#pragma once

// The ItemManager natives (group 17): the track and mission scripts place
// the items of the track's locator groups, switch groups on and off and
// trigger single items.
void InstallItemManagerNatives();
