/*
 * Keeps one process-wide hook table, which each set call overwrites as a whole.
 */
#include "engine/animation/KoAnimatorHooks.h"

namespace {

KoAnimatorHooks s_animatorHooks;

} // namespace

void SetAnimatorHooks(const KoAnimatorHooks& hooks) { s_animatorHooks = hooks; }

const KoAnimatorHooks& GetAnimatorHooks() { return s_animatorHooks; }
