#pragma once

#include <cstdint>

#include "framework/determinism/Determinism.h"

// The gameplay events an online race applied in lock step, by type, over
// the run: every console of a race applies the same ones, so the tallies of
// its consoles agree. Printed at exit on the network channel.
class NetEventTally {
public:
    void Count(Determinism::EventType type);
    uint32_t Applied(Determinism::EventType type) const;
    void PrintIfAny() const;

private:
    uint32_t m_uApplied[Determinism::EVENT_TYPE_MAX] = {};
};

extern NetEventTally g_NetEventTally;
