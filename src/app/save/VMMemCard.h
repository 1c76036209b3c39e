#pragma once

// The MemoryCards natives (group 19): the save scripts' face of the save
// system g_KoMemCard and the copies of the save data in and out of its
// image. Installed at start-up beside the other groups; installing starts
// the group afresh, before the save scripts' package is named. Its rows
// include the console's reset and power controls the save screens use.
void InstallMemCardNatives();

// An automatic load is still due: true from start-up until a script clears it.
extern bool g_fAutoLoadFlag;
