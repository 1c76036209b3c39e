#include "progress/ProgressHooks.h"

namespace {

ProgressHooks s_hooks;

} // namespace

void SetProgressHooks(const ProgressHooks& hooks)
{
    s_hooks = hooks;
}

const ProgressHooks& GetProgressHooks()
{
    return s_hooks;
}
