#pragma once

class KViffLoader;

// Registers the track's chunk handlers with `loader`: TRAK navigation data
// and SH01 lighting samples. The application calls it right after the
// resources' own handlers.
void RegisterTrackChunkHandlers(KViffLoader& loader);
