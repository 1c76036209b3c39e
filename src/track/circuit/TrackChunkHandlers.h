#pragma once

class KViffLoader;

// Registers the track's chunk handlers with `loader`: TRAK navigation data,
// SH01 lighting samples and PVD4 visibility data. The application calls it right after the
// resources' own handlers.
void RegisterTrackChunkHandlers(KViffLoader& loader);
