/*
 * Pairs three chunk identifiers with the loader classes that handle them, so that the given
 * KViffLoader knows each kind of track chunk.
 */
#include "track/circuit/TrackChunkHandlers.h"

#include "resources/formats/ChunkHeader.h"
#include "resources/formats/KViffLoader.h"
#include "track/nav/NavigationDataManager.h"
#include "track/vis/SHData_ViffLoader.h"
#include "track/vis/VisDataLoader.h"

void RegisterTrackChunkHandlers(KViffLoader& loader)
{
    loader.RegisterChunkHandler<NavigationDataLoader>(ChunkId("TRAK"));
    loader.RegisterChunkHandler<SHData_ViffLoader>(ChunkId("SH01"));
    loader.RegisterChunkHandler<VisDataLoader>(ChunkId("PVD4"));
}
