/*
 * Keeps the one set of hooks, which each SetNetAvatarHooks call replaces whole.
 */
#include "online/NetAvatarHooks.h"

namespace {

NetAvatarHooks s_netAvatarHooks;

} // namespace

void SetNetAvatarHooks(const NetAvatarHooks& hooks) { s_netAvatarHooks = hooks; }

const NetAvatarHooks& GetNetAvatarHooks() { return s_netAvatarHooks; }
