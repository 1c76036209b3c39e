#pragma once

#include "foundation/maths/KoVector3.h"

// A straight road along +Z seen from above: the point `across` metres to the
// right of its centre line (world -X), `dist` metres along it.
inline KoVector3 At(float across, float dist) { return KoVector3(-across, 0.0f, dist); }
// Its left-to-right direction.
inline const KoVector3 kRightward(-1.0f, 0.0f, 0.0f);
