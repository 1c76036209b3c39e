#pragma once

#include <cstdint>

#include "foundation/maths/KoMatrix44.h"

struct KoBranch;

// The pending branches of the instance walks (recursive visibility
// overrides, the camera-facing collection and update), with the parent
// matrix of each beside it for the update. One stack shared by all: the walks
// never nest, and each leaves it empty.
inline constexpr uint32_t kNodeStackDepth = 128;
extern uint16_t gNodeStack[kNodeStackDepth];
extern KoMatrix44 gMatrixStack[kNodeStackDepth];
extern uint32_t gNodeStackTop;

// Pushes a branch (with its parent matrix). When the stack is full the walk
// must stop: the stack is emptied, a line logged and false returned.
bool PushNode(uint16_t branch);
bool PushNode(uint16_t branch, const KoMatrix44& parent);

// Pushes the branches below `branch`: every level's subtree of a level of
// detail, else the first child. False when the stack overflowed.
bool PushChildren(const KoBranch& branch);
bool PushChildren(const KoBranch& branch, const KoMatrix44& parent);
