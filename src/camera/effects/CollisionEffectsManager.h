#pragma once

class EmCollisionResult;
class Racer;
struct EmCollisionPoint;
struct SurfaceType;

// Turns a racer's contact with a surface into the world effect of the
// surface's collision particle group.
class CollisionEffectsManager {
public:
    static CollisionEffectsManager& Instance();

    // The surface remembers which world-effect type plays its group; a
    // group that no type plays is looked for again at the next contact.
    void RegisterRacerCollision(const Racer* racer, SurfaceType* surface, const EmCollisionResult* result,
                                const EmCollisionPoint* point);
};
