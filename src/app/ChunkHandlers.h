#pragma once

class KViffLoader;

// Registers with `loader` the handler of every chunk kind the game reads
// from its chunked data files: the resources' (forests, collision, logic,
// data blocks, trails), the track's (navigation, lighting samples,
// visibility) and the cameras' (lens flares). The application registers
// them at start-up; the track tool registers the same ones to check a track
// file as the game links it.
void RegisterChunkHandlers(KViffLoader& loader);
