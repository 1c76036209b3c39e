/*
 * Counts open scopes per thread, so leaving a nested one keeps the outer in force.
 */
#include "platform/os/HostMemoryScope.h"

namespace host_memory {

namespace {

thread_local int t_depth = 0;

} // namespace

HostScope::HostScope() { ++t_depth; }

HostScope::~HostScope() { --t_depth; }

bool InHostScope() { return t_depth > 0; }

} // namespace host_memory
