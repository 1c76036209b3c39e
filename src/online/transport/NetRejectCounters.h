#pragma once

#include <cstdint>

// What the network library's decoders refused, by kind, for the whole
// program: every reader of the wire counts here instead of trusting what
// another console sent.
struct NetRejectCounters {
    uint32_t forged = 0;        // a field outside its legal range
    uint32_t truncated = 0;     // cut short by the end of its payload
    uint32_t overCount = 0;     // more than a fixed table holds
    uint32_t unknownSender = 0; // from an address or peer not in the match
    uint32_t wrongSender = 0;   // from a match peer that may not send it
    // Dropped, not refused: what a console of the match sends in good faith
    // arrives too late or too early to use when consoles run at different
    // paces.
    uint32_t stale = 0;    // older than what was already accepted: a repeat, a past turn
    uint32_t unlisted = 0; // from a console of the match not yet, or no longer, among the peers

    uint32_t Refused() const { return forged + truncated + overCount + unknownSender + wrongSender; }
    // A line on the network channel for what the decoders refused, one for
    // what they dropped as early or late and one for the datagrams the
    // transport refused, each when anything was.
    void PrintIfAny() const;
};

extern NetRejectCounters g_NetRejectCounters;
