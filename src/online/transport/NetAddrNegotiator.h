#pragma once

// Addresses on this console come from the online service's connection, so
// there is nothing to negotiate; the match keeps one for its socket.
class NetAddrNegotiator {
public:
    void Reset() {}
};
