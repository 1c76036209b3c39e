/*
 * Ties three chunk ids to the loader types that read them, so the loader can choose by id; PVD4
 * brings the visibility data.
 */
#include "track/TrackChunkHandlers.h"

#include "resources/ChunkHeader.h"
#include "resources/KViffLoader.h"
#include "track/NavigationDataManager.h"
#include "track/SHData_ViffLoader.h"
#include "track/VisDataLoader.h"

void RegisterTrackChunkHandlers(KViffLoader& loader)
{
    loader.RegisterChunkHandler<NavigationDataLoader>(ChunkId("TRAK"));
    loader.RegisterChunkHandler<SHData_ViffLoader>(ChunkId("SH01"));
    loader.RegisterChunkHandler<VisDataLoader>(ChunkId("PVD4"));
}
