/*
 * Enters one handler per chunk id; this must run before files are linked, because the loader
 * neither relocates nor links a chunk that has no handler.
 */
#include "resources/formats/GameChunkHandlers.h"

#include "resources/formats/DataRegistries.h"
#include "resources/formats/ForestManager.h"

void RegisterGameChunkHandlers(KViffLoader& loader)
{
    loader.RegisterChunkHandler<ForestLoader>(ChunkId("FORE"));
    loader.RegisterChunkHandler<CollisionDataLoader>(ChunkId("COLI"));
    loader.RegisterChunkHandler<BinaryDataLoader>(ChunkId("BDAT"));
    loader.RegisterChunkHandler<LogicDataLoader>(ChunkId("LOGC"));
    loader.RegisterChunkHandler<TrailDataLoader>(ChunkId("TRAL"));
}
