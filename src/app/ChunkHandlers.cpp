/*
 * Passes the one loader to the resource, track and camera registration functions in turn.
 */
#include "app/ChunkHandlers.h"

#include "camera/effects/LensFlare.h"
#include "resources/formats/GameChunkHandlers.h"
#include "track/circuit/TrackChunkHandlers.h"

void RegisterChunkHandlers(KViffLoader& loader)
{
    RegisterGameChunkHandlers(loader);
    RegisterTrackChunkHandlers(loader);
    RegisterCameraChunkHandlers(loader);
}
