#pragma once

// The KoRenderForest and KoRenderTree natives (groups 26 and 25): scripts
// list a loaded forest's tree groups, find a tree by its root branch's name
// and read a tree's branch names. Names are handed out in place: they stay
// valid while the forest is loaded.
void InstallRenderForestNatives();
