#pragma once

// The CollidableBody natives (group 11): scripts query and command a body
// (a racer, the circuit or any collidable body) by an info or action hash.
// Argument 0 must be a handle of one of those kinds and argument 1 the
// hash; anything else does nothing and returns 0.
void InstallCollidableBodyNatives();
