#pragma once

#include <cstdint>

class KoEmitterInstance;

// Orders an emitter's particles for drawing, nearest first along the
// current camera's viewing direction.
class ParticleSorter {
public:
    struct SortEntry {
        uint32_t id; // ring slot
        float camDotPos;
    };

    // Writes the ring slots of the particles at least 2 units ahead of the
    // camera into `indices` (one entry per particle), nearest first, equal
    // distances in ring order; returns how many. Without a camera, 0.
    static int GetSortedIndices(KoEmitterInstance* pEmitter, int offset, unsigned int numParticles,
                                unsigned short* indices);
};
