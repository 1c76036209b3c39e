#pragma once

class KViffLoader;

// Registers the game's chunk handlers with `loader`, in the game's order:
// FORE forests, COLI collision data, BDAT raw data, LOGC logic data, TRAL
// trails. The track's own handlers (TRAK navigation) are registered by the
// track subsystem, which the application calls next; visibility (PVD4),
// lens flares (LF 1, LF 2) and lighting samples (SH01) join when their
// subsystems land.
void RegisterGameChunkHandlers(KViffLoader& loader);
