#pragma once

class CollidableBody;
class Racer;

// The collidable body of a racer that a script handle names, for callers
// that hold the racer by pointer without its class (null for null).
CollidableBody* BodyOfRacer(Racer* racer);
