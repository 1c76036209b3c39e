#pragma once

#include "engine/tree/KoPrimCollector.h"

// A collector that takes nothing: chained behind the current one, it drops
// whatever reaches it.
class KoNonPrimCollector : public IPrimCollector {
public:
    KoNonPrimCollector() : IPrimCollector(0) {}

    bool AcceptPrimitive(KoRenderPrimitive* const, const KoMatrix44* const) override { return false; }
    bool AcceptPrimitive(KoEmitterInstance* const, const KoMatrix44* const) override { return false; }
    bool AcceptCallback(KoRenderCallback&, const KoMatrix44* const) override { return false; }
};
