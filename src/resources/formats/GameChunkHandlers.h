#pragma once

class KViffLoader;

// Registers the game's chunk handlers with `loader`, in the game's order:
// FORE forests, COLI collision data, BDAT raw data, LOGC logic data, TRAL
// trails. The track's own handlers (TRAK navigation, SH01 lighting samples,
// PVD4 visibility) and the cameras' lens flares (LF 1, LF 2) are registered
// by their own subsystems, which the application calls next.
void RegisterGameChunkHandlers(KViffLoader& loader);
