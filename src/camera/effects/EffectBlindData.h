#pragma once

#include <cstdint>

#include "engine/forest/KoBlindData.h"

struct KoRenderTree;

// The artists' tuning values that effect art carries on named branches: a
// name-to-integer or name-to-float table in the branch's blind data. Null
// when the tree has no such branch or the branch no such table.
const KoNameUint32Pairs* FindBranchUintTable(const KoRenderTree& tree, uint32_t branchHash);
const KoNameFloatPairs* FindBranchFloatTable(const KoRenderTree& tree, uint32_t branchHash);
