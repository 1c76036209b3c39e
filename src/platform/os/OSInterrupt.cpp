/*
 * Both calls swap one flag and return its old value, so nested pairs unwind in reverse order.
 */
#include "platform/os/OSInterrupt.h"

namespace {

bool s_enabled = true;

} // namespace

bool OSDisableInterrupts()
{
    const bool previous = s_enabled;
    s_enabled = false;
    return previous;
}

bool OSRestoreInterrupts(bool enabled)
{
    const bool previous = s_enabled;
    s_enabled = enabled;
    return previous;
}
