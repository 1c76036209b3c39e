#pragma once

class KViffLoader;

// Registers the game's chunk handlers with `loader`, in the game's order:
// FORE forests, COLI collision data, BDAT raw data, LOGC logic data, TRAL
// trails. The track's own handlers (TRAK navigation, SH01 lighting samples,
// PVD4 visibility) are registered by the track subsystem, which the
// application calls next; lens flares (LF 1, LF 2) join when their
// subsystem lands.
void RegisterGameChunkHandlers(KViffLoader& loader);
