/*
 * Holds the active channel mask, which starts at the default channels.
 */
#include "platform/DebugChannels.h"

uint32_t g_activeTTYOutputTypes = tty::kDefaultMask;
