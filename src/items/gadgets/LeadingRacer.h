#pragma once

class Racer;

// The racer a chasing item goes for: the best-placed racer still racing
// that is not `you`; when every other racer has finished, the one a place
// ahead of `you` (a place behind when `you` leads). Null outside a race.
Racer* GetLeadingRacerThatIsntYou(const Racer* you);
