#include "track/TrackChunkHandlers.h"

#include "resources/ChunkHeader.h"
#include "resources/KViffLoader.h"
#include "track/NavigationDataManager.h"

void RegisterTrackChunkHandlers(KViffLoader& loader) { loader.RegisterChunkHandler<NavigationDataLoader>(ChunkId("TRAK")); }
