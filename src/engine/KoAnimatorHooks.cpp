/*
 * Keeps one animator hook set, replaced whole and read by reference.
 */
#include "engine/KoAnimatorHooks.h"

namespace {

KoAnimatorHooks s_hooks;

} // namespace

void SetAnimatorHooks(const KoAnimatorHooks& hooks) { s_hooks = hooks; }

const KoAnimatorHooks& GetAnimatorHooks() { return s_hooks; }
