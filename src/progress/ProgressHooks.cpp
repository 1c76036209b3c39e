/*
 * Keeps one copy of the hooks, replaced whole by each set.
 */
#include "progress/ProgressHooks.h"

namespace {

ProgressHooks s_progressHooks;

} // namespace

void SetProgressHooks(const ProgressHooks& hooks)
{
    s_progressHooks = hooks;
}

const ProgressHooks& GetProgressHooks()
{
    return s_progressHooks;
}
