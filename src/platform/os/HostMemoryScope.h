#pragma once

// While a host library that is not part of the game runs on this thread (the
// graphics driver and its shader compiler), global new serves it from the C
// library instead of the game's heaps, so that drawing never changes what the
// game's heaps hold; delete returns each block to where it came from.
namespace host_memory {

class HostScope {
public:
    HostScope();
    ~HostScope();
    HostScope(const HostScope&) = delete;
    HostScope& operator=(const HostScope&) = delete;
};

bool InHostScope();

} // namespace host_memory
